#include "codec/audio_decoder.h"
#include "codec/audio_encoder.h"
#include "codec/codec_interface.h"
#include "codec/video_decoder.h"
#include "codec/video_encoder.h"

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
    case kCodecPictureDecoder:
        return std::make_shared<VideoDecoder>(AV_CODEC_ID_MJPEG, false);
    case kCodecAudioDecoder: return std::make_shared<AudioDecoder>();
    case kCodecH264Encoder:
        return std::make_shared<VideoEncoder>();
    case kCodecAudioEncoder:
        return std::make_shared<AudioEncoder>();
    default:
        return nullptr;
    }
}

}  // namespace codec_interface
