#include "devservice/phone_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace devservice::phone {

const AVCodec* EncoderContext::Allocate(const char* encoder_name) {
    Reset();
    // The encoders' statistics lines would drown the service's own output.
    static const bool quiet = (av_log_set_level(AV_LOG_ERROR), true);
    (void)quiet;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder_name);
    if (!codec) return nullptr;
    ctx = avcodec_alloc_context3(codec);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!ctx || !frame || !packet) {
        Reset();
        return nullptr;
    }
    return codec;
}

void EncoderContext::Reset() {
    avcodec_free_context(&ctx);
    av_frame_free(&frame);
    av_packet_free(&packet);
}

std::vector<std::string> EncoderContext::SendAndDrain() {
    std::vector<std::string> out;
    if (!ctx || avcodec_send_frame(ctx, frame) < 0) return out;
    while (avcodec_receive_packet(ctx, packet) == 0) {
        out.emplace_back(reinterpret_cast<const char*>(packet->data), static_cast<size_t>(packet->size));
        av_packet_unref(packet);
    }
    return out;
}

}  // namespace devservice::phone
