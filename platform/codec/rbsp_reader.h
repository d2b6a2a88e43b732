#pragma once

#include <cstddef>
#include <cstdint>

namespace codec_interface {

// Reads the bits of one NAL unit's payload: emulation-prevention bytes (00 00 03) are
// skipped, a start code (00 00 00, 00 00 01, 00 00 02) or the end of the buffer ends the
// unit. A read past the end yields zeros and marks the reader failed, so a parser checks
// ok() once after a run of reads.
class RbspReader {
public:
    RbspReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}

    uint32_t Bits(int count);  // count up to 32
    bool Flag() { return Bits(1) != 0; }
    void Skip(int count);
    // Exp-Golomb codes; values above 2^32 - 2 fail the reader.
    uint32_t Ue();
    int32_t Se();
    bool ok() const { return ok_; }

private:
    bool NextByte(uint8_t* byte);

    const uint8_t* data_;
    size_t length_;
    size_t pos_ = 0;
    int zeros_ = 0;     // zero bytes just read, for emulation prevention
    uint8_t byte_ = 0;  // the byte bits are taken from
    int bitsLeft_ = 0;
    bool ok_ = true;
};

// The offset of the NAL header: after a leading 3- or 4-byte start code, else 0.
size_t SkipStartCode(const uint8_t* data, size_t length);

}  // namespace codec_interface
