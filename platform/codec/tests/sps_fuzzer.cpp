// Both sequence parameter set readers over arbitrary bytes: they must never read outside
// the buffer, and whatever they accept must be a size a picture can have.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "codec/codec_interface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so a read one byte past the end is caught.
    auto copy = std::make_unique<uint8_t[]>(size ? size : 1);
    if (size) std::memcpy(copy.get(), data, size);
    const int length = static_cast<int>(size);
    using codec_interface::ICodecInterface;
    for (auto parse : {&ICodecInterface::H264DecodeSeqParameterSet, &ICodecInterface::H265DecodeSeqParameterSet}) {
        codec_interface::CSeqParameterSet sps;
        if (parse(copy.get(), length, &sps) && (sps.width <= 0 || sps.height <= 0 || sps.width > 16384 ||
                                                sps.height > 16384))
            std::abort();
    }
    return 0;
}
