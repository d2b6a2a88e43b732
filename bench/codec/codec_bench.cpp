#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "codec/codec_interface.h"
#include "devservice/phone_video.h"

namespace {

using namespace codec_interface;

constexpr int kWidth = 720, kHeight = 1280;
constexpr int kScaledWidth = 405, kScaledHeight = 720;

// Three seconds of the emulated phone's screen as it streams it (libx264, 30 fps, 2 Mbit/s),
// one access unit per packet; the first is a key picture, so the packets can be decoded in
// a loop.
const std::vector<std::string>& Packets() {
    static const std::vector<std::string> packets =
        devservice::phone::EncodeScreenClip(devservice::PhoneVideo{kWidth, kHeight, 30, 2048, 264}, 90);
    return packets;
}

void CodecLayer(benchmark::State& state, int width, int height) {
    const auto& packets = Packets();
    auto decoder = ICodecInterface::Create(kCodecH264Decoder);
    const CVideoCodecParam param{kPixelBGRA, width == kWidth ? 0 : width, width == kWidth ? 0 : height, 1};
    if (packets.empty() || decoder->init(kCodecH264Decoder, &param) != 0) {
        state.SkipWithError("no stream or no decoder");
        return;
    }
    std::vector<uint8_t> bgra(size_t(ICodecInterface::ImageGetBufferSize(kPixelBGRA, width, height)));
    size_t i = 0;
    for (auto _ : state) {
        const std::string& packet = packets[i++ % packets.size()];
        CVideoDecodeOutParam out;
        if (decoder->decode(reinterpret_cast<const uint8_t*>(packet.data()), int(packet.size()), &out) != 1 ||
            ICodecInterface::ImageCopyToBuffer(bgra.data(), int(bgra.size()), &out, 0) != int(bgra.size())) {
            state.SkipWithError("a packet gave no picture");
            return;
        }
        benchmark::DoNotOptimize(bgra.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// libavcodec with its defaults and libyuv called directly: what the layer is measured against.
void Bare(benchmark::State& state, int width, int height) {
    const auto& packets = Packets();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (packets.empty() || avcodec_open2(ctx, codec, nullptr) < 0) {
        state.SkipWithError("no stream or no decoder");
        return;
    }
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    std::vector<uint8_t> scaled(size_t(width) * height + 2 * size_t(cw) * ch);
    std::vector<uint8_t> bgra(size_t(width) * height * 4);
    size_t i = 0;
    for (auto _ : state) {
        const std::string& packet = packets[i++ % packets.size()];
        av_new_packet(pkt, int(packet.size()));
        std::memcpy(pkt->data, packet.data(), packet.size());
        avcodec_send_packet(ctx, pkt);
        av_packet_unref(pkt);
        if (avcodec_receive_frame(ctx, frame) != 0) {
            state.SkipWithError("a packet gave no picture");
            break;
        }
        const uint8_t *y = frame->data[0], *u = frame->data[1], *v = frame->data[2];
        int sy = frame->linesize[0], su = frame->linesize[1], sv = frame->linesize[2];
        if (width != frame->width) {
            uint8_t* dy = scaled.data();
            uint8_t* du = dy + size_t(width) * height;
            uint8_t* dv = du + size_t(cw) * ch;
            libyuv::I420Scale(y, sy, u, su, v, sv, frame->width, frame->height, dy, width, du, cw, dv, cw, width,
                              height, libyuv::kFilterBilinear);
            y = dy, u = du, v = dv, sy = width, su = sv = cw;
        }
        libyuv::I420ToARGB(y, sy, u, su, v, sv, bgra.data(), width * 4, width, height);
        benchmark::DoNotOptimize(bgra.data());
        av_frame_unref(frame);
    }
    state.SetItemsProcessed(state.iterations());
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
}

void BM_CodecLayerToBgraFull(benchmark::State& s) { CodecLayer(s, kWidth, kHeight); }
void BM_BareToBgraFull(benchmark::State& s) { Bare(s, kWidth, kHeight); }
void BM_CodecLayerToBgraScaled(benchmark::State& s) { CodecLayer(s, kScaledWidth, kScaledHeight); }
void BM_BareToBgraScaled(benchmark::State& s) { Bare(s, kScaledWidth, kScaledHeight); }

// Whole passes over the stream, so both sides decode the same mix of key and other pictures.
BENCHMARK(BM_CodecLayerToBgraFull)->Iterations(900)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareToBgraFull)->Iterations(900)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_CodecLayerToBgraScaled)->Iterations(900)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareToBgraScaled)->Iterations(900)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace
