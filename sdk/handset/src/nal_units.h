#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "codec/codec_interface.h"

// What the phone reads of an Annex B video packet itself: whether it begins with the
// stream's parameter sets, and the picture size they announce. Every read stays inside
// the packet.
namespace handset {

// The packet begins with a start code followed at once by an H.264 sequence parameter set
// (format 264) or an H.265 video parameter set (format 265).
bool BeginsWithParameterSet(int format, const uint8_t* data, size_t length);

// The size the packet's leading parameter sets announce (H.264: the sequence parameter set
// right after the first start code; H.265: the sequence parameter set that follows the
// leading video parameter set). Nothing for any other packet, an unreadable set or a zero
// size.
std::optional<codec_interface::CVideoSize> AnnouncedSize(int format, const uint8_t* data, size_t length);

// Where an H.264 packet's stream head lies: from the start code of its first sequence
// parameter set to the end of the picture parameter set that must follow it at once.
struct ByteRange {
    size_t begin = 0;
    size_t end = 0;
};
std::optional<ByteRange> H264StreamHead(const uint8_t* data, size_t length);

}  // namespace handset
