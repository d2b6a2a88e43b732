#include "codec/audio_decoder.h"
#include "codec/codec_interface.h"
#include "codec/video_decoder.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace codec_interface {

std::shared_ptr<ICodecInterface> ICodecInterface::Create(int codecType) {
    switch (codecType) {
    case kCodecH264Decoder: return std::make_shared<VideoDecoder>(AV_CODEC_ID_H264, false);
    case kCodecH264HardwareDecoder: return std::make_shared<VideoDecoder>(AV_CODEC_ID_H264, true);
    case kCodecH265Decoder: return std::make_shared<VideoDecoder>(AV_CODEC_ID_HEVC, false);
    case kCodecH265HardwareDecoder: return std::make_shared<VideoDecoder>(AV_CODEC_ID_HEVC, true);
    case kCodecAudioDecoder: return std::make_shared<AudioDecoder>();
    default: return nullptr;  // the encoders and the picture decoder are not part of this library yet
    }
}

}  // namespace codec_interface
