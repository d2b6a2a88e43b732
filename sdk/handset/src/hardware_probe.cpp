#include "hardware_probe.h"

#include "codec/probe_sample.h"
#include "handset_log.h"

namespace handset {

using namespace codec_interface;

bool HardwareDecodeProbe::Supported() {
    std::call_once(once_, [this] { supported_ = Run(); });
    return supported_;
}

bool HardwareDecodeProbe::Run() {
    HANDSET_LOG(skysdk::kLogTrace, "CheckHardwareDecode[%d]", kCodecH264HardwareDecoder);
    auto codec = codecs_(kCodecH264HardwareDecoder);
    if (!codec) return false;
    CVideoCodecParam param;
    param.pixelFormat = kPixelHardware;
    param.lowDelay = 1;
    if (codec->init(kCodecH264HardwareDecoder, &param) != 0) return false;
    CVideoDecodeOutParam out;
    const int result = codec->decode(kProbeSample, int(sizeof(kProbeSample)), &out);
    codec->uninit();
    const bool yes = result >= 0 && out.count >= 1 && out.pixelFormat == kPixelHardware;
    if (yes) HANDSET_LOG(skysdk::kLogTrace, "Support HardwareDecode[%d]", kCodecH264HardwareDecoder);
    return yes;
}

HardwareDecodeProbe& HardwareDecodeProbe::Process() {
    static auto* probe = new HardwareDecodeProbe(&ICodecInterface::Create);
    return *probe;
}

}  // namespace handset
