#include "codec/rbsp_reader.h"

namespace codec_interface {

bool RbspReader::NextByte(uint8_t* byte) {
    while (ok_) {
        if (pos_ >= length_) break;
        const uint8_t b = data_[pos_];
        if (zeros_ >= 2 && b <= 3) {
            if (b != 3) break;  // a start code: the unit ended
            ++pos_;             // emulation prevention
            zeros_ = 0;
            continue;
        }
        ++pos_;
        zeros_ = b == 0 ? zeros_ + 1 : 0;
        *byte = b;
        return true;
    }
    ok_ = false;
    return false;
}

uint32_t RbspReader::Bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        if (bitsLeft_ == 0) {
            if (!NextByte(&byte_)) return 0;
            bitsLeft_ = 8;
        }
        --bitsLeft_;
        value = value << 1 | ((byte_ >> bitsLeft_) & 1);
    }
    return value;
}

void RbspReader::Skip(int count) {
    while (count > 0 && ok_) {
        const int n = count > 32 ? 32 : count;
        Bits(n);
        count -= n;
    }
}

uint32_t RbspReader::Ue() {
    int zeros = 0;
    while (ok_ && !Flag()) {
        if (++zeros > 31) {
            ok_ = false;
            return 0;
        }
    }
    if (!ok_) return 0;
    if (zeros == 0) return 0;
    const uint64_t value = (uint64_t{1} << zeros) - 1 + Bits(zeros);
    if (value > 0xFFFFFFFEu) {
        ok_ = false;
        return 0;
    }
    return static_cast<uint32_t>(value);
}

int32_t RbspReader::Se() {
    const uint32_t k = Ue();
    const int64_t magnitude = (int64_t{k} + 1) / 2;
    return static_cast<int32_t>(k & 1 ? magnitude : -magnitude);
}

size_t SkipStartCode(const uint8_t* data, size_t length) {
    if (length >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1) return 4;
    if (length >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1) return 3;
    return 0;
}

}  // namespace codec_interface
