#include "devservice/phone_capture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "devservice/phone_protocol.h"
#include "devservice/phone_server.h"

namespace devservice::phone {

struct CaptureDecoder::Decoder {
    AVCodecContext* ctx = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVFrame* scratch = av_frame_alloc();

    Decoder(AVCodecID id, int channels) {
        const AVCodec* codec = avcodec_find_decoder(id);
        if (!codec || !packet || !frame || !(ctx = avcodec_alloc_context3(codec))) return;
        ctx->thread_count = 1;
        ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
        if (id == AV_CODEC_ID_OPUS) {
            ctx->sample_rate = 48000;
            av_channel_layout_default(&ctx->ch_layout, channels);
        }
        if (avcodec_open2(ctx, codec, nullptr) < 0) avcodec_free_context(&ctx);
    }
    ~Decoder() {
        avcodec_free_context(&ctx);
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_frame_free(&scratch);
    }
    // Sends the bytes; true when a frame came out (the last one is kept in `frame`).
    bool Decode(const std::string& bytes) {
        if (!ctx || !scratch || bytes.empty()) return false;
        av_packet_unref(packet);
        if (av_new_packet(packet, static_cast<int>(bytes.size())) < 0) return false;
        std::copy(bytes.begin(), bytes.end(), packet->data);
        if (avcodec_send_packet(ctx, packet) < 0) return false;
        bool got = false;
        while (avcodec_receive_frame(ctx, scratch) >= 0) {
            av_frame_unref(frame);
            av_frame_move_ref(frame, scratch);
            got = true;
        }
        return got;
    }
};

namespace {

std::string Corners(const AVFrame* f) {
    const int w = f->width, h = f->height, dx = w / 8, dy = h / 8;
    const std::pair<int, int> at[] = {{dx, dy}, {w - 1 - dx, dy}, {dx, h - 1 - dy}, {w - 1 - dx, h - 1 - dy}};
    std::string s;
    for (auto [x, y] : at) s += f->data[0][size_t(y) * f->linesize[0] + x] > 128 ? 'X' : '.';
    return s;
}

template <class Capture>
void Opened(Capture& c, bool open) {
    if (open && !c.open) {
        ++c.openings;
        c.heads_per_opening.push_back(0);
    }
    c.open = open;
}

template <class Capture>
void CountHead(Capture& c) {
    if (c.open)
        ++c.heads_per_opening.back();
    else
        ++c.heads_while_closed;
}

}  // namespace

CaptureDecoder::CaptureDecoder() = default;
CaptureDecoder::~CaptureDecoder() = default;

void CaptureDecoder::CameraOpened(bool open) {
    std::lock_guard l(mu_);
    Opened(report_.camera, open);
}

void CaptureDecoder::MicOpened(bool open) {
    std::lock_guard l(mu_);
    Opened(report_.mic, open);
}

void CaptureDecoder::Take(const PhoneInput& in) {
    std::lock_guard l(mu_);
    if (in.type == msg::kInCameraHeadReq || in.type == msg::kInCameraData) TakeCamera(in);
    if (in.type == msg::kInMicHeadReq || in.type == msg::kInMicData) TakeMic(in);
}

void CaptureDecoder::TakeCamera(const PhoneInput& in) {
    PhoneCameraCapture& c = report_.camera;
    if (in.type == msg::kInCameraHeadReq) {
        CountHead(c);
        c.head_codec = int(in.ints[0]);
        c.head_width = int(in.ints[1]);
        c.head_height = int(in.ints[2]);
        // A head starts the stream again: its parameter sets go first into a new decoder.
        video_ = std::make_unique<Decoder>(c.head_codec == 265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264, 0);
        video_->Decode(in.bytes);
        return;
    }
    if (!c.open) ++c.data_while_closed;
    if (video_ && video_->Decode(in.bytes)) {
        ++c.pictures;
        c.width = video_->frame->width;
        c.height = video_->frame->height;
        c.corners = Corners(video_->frame);
    } else {
        ++c.undecodable;
    }
}

void CaptureDecoder::TakeMic(const PhoneInput& in) {
    PhoneMicCapture& m = report_.mic;
    if (in.type == msg::kInMicHeadReq) {
        CountHead(m);
        m.head_format = int(in.ints[0]);
        m.head_rate = int(in.ints[1]);
        m.head_channels = int(in.ints[2]);
        // Format 1 is Opus, the only one this phone decodes; other formats are counted only.
        audio_.reset();
        if (m.head_format == 1 && m.head_channels >= 1 && m.head_channels <= 2)
            audio_ = std::make_unique<Decoder>(AV_CODEC_ID_OPUS, m.head_channels);
        return;
    }
    if (!m.open) ++m.data_while_closed;
    if (audio_ && audio_->Decode(in.bytes)) {
        ++m.packets;
        m.rate = audio_->frame->sample_rate;
        m.channels = audio_->frame->ch_layout.nb_channels;
        m.samples = audio_->frame->nb_samples;
    } else {
        ++m.undecodable;
    }
}

PhoneCapture CaptureDecoder::report() const {
    std::lock_guard l(mu_);
    return report_;
}

}  // namespace devservice::phone
