#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "codec/codec_interface.h"

namespace handset {

using CodecFactory = std::function<std::shared_ptr<codec_interface::ICodecInterface>(int codecType)>;

// Whether the machine decodes H.264 in hardware: asked once, by decoding a built-in key
// picture with the hardware decoder and looking for a hardware picture; every later
// question gets the first answer.
class HardwareDecodeProbe {
public:
    explicit HardwareDecodeProbe(CodecFactory codecs) : codecs_(std::move(codecs)) {}

    bool Supported();

    // The process's probe, over the platform's codec library.
    static HardwareDecodeProbe& Process();

private:
    bool Run();

    CodecFactory codecs_;
    std::once_flag once_;
    bool supported_ = false;
};

}  // namespace handset
