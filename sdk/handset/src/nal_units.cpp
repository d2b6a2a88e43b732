#include "nal_units.h"

#include <climits>

#include "corelink/corelink.h"

namespace handset {

namespace {

// Length of the start code at pos (3 or 4), or 0 when there is none.
size_t StartCodeAt(const uint8_t* data, size_t length, size_t pos) {
    if (pos + 3 <= length && data[pos] == 0 && data[pos + 1] == 0 && data[pos + 2] == 1) return 3;
    if (pos + 4 <= length && data[pos] == 0 && data[pos + 1] == 0 && data[pos + 2] == 0 && data[pos + 3] == 1) return 4;
    return 0;
}

// Where the next start code after pos begins, or length.
size_t NextStartCode(const uint8_t* data, size_t length, size_t pos) {
    for (size_t i = pos; i + 3 <= length; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return (i > pos && data[i - 1] == 0) ? i - 1 : i;
    return length;
}

int NalType(int format, uint8_t header) {
    return format == corelink::QV_VIDEO_FORMAT_H265 ? (header >> 1) & 0x3F : header & 0x1F;
}

constexpr int kH264Sps = 7;
constexpr int kH264Pps = 8;
constexpr int kH265Vps = 32;
constexpr int kH265Sps = 33;

// The first NAL unit's payload (from its header) when it is of the type.
bool FirstNal(int format, const uint8_t* data, size_t length, int type, size_t& begin, size_t& end) {
    const size_t code = StartCodeAt(data, length, 0);
    if (code == 0 || code >= length || NalType(format, data[code]) != type) return false;
    begin = code;
    end = NextStartCode(data, length, begin + 1);
    return true;
}

}  // namespace

bool BeginsWithParameterSet(int format, const uint8_t* data, size_t length) {
    size_t begin = 0, end = 0;
    if (format == corelink::QV_VIDEO_FORMAT_H264) return FirstNal(format, data, length, kH264Sps, begin, end);
    if (format == corelink::QV_VIDEO_FORMAT_H265) return FirstNal(format, data, length, kH265Vps, begin, end);
    return false;
}

std::optional<codec_interface::CVideoSize> AnnouncedSize(int format, const uint8_t* data, size_t length) {
    if (data == nullptr) return std::nullopt;
    size_t begin = 0, end = 0;
    codec_interface::CSeqParameterSet sps;
    bool read = false;
    if (format == corelink::QV_VIDEO_FORMAT_H264) {
        if (!FirstNal(format, data, length, kH264Sps, begin, end) || end - begin > INT_MAX) return std::nullopt;
        read = codec_interface::ICodecInterface::H264DecodeSeqParameterSet(data + begin, int(end - begin), &sps);
    } else if (format == corelink::QV_VIDEO_FORMAT_H265) {
        if (!FirstNal(format, data, length, kH265Vps, begin, end)) return std::nullopt;
        const uint8_t* rest = data + end;
        const size_t restLength = length - end;
        if (!FirstNal(format, rest, restLength, kH265Sps, begin, end) || end - begin > INT_MAX) return std::nullopt;
        read = codec_interface::ICodecInterface::H265DecodeSeqParameterSet(rest + begin, int(end - begin), &sps);
    }
    if (!read || sps.width <= 0 || sps.height <= 0) return std::nullopt;
    return codec_interface::CVideoSize{sps.width, sps.height};
}

std::optional<ByteRange> H264StreamHead(const uint8_t* data, size_t length) {
    if (data == nullptr) return std::nullopt;
    const int format = corelink::QV_VIDEO_FORMAT_H264;
    size_t unit = 0;
    while (unit < length) {
        const size_t code = StartCodeAt(data, length, unit);
        if (code == 0 || unit + code >= length) return std::nullopt;
        const size_t next = NextStartCode(data, length, unit + code);
        if (NalType(format, data[unit + code]) == kH264Sps) {
            const size_t ppsCode = StartCodeAt(data, length, next);
            if (ppsCode == 0 || next + ppsCode >= length || NalType(format, data[next + ppsCode]) != kH264Pps)
                return std::nullopt;
            return ByteRange{unit, NextStartCode(data, length, next + ppsCode)};
        }
        unit = next;
    }
    return std::nullopt;
}

}  // namespace handset
