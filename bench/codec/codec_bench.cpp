#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <cmath>

#include "../bare_h264.h"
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
// `paced`: one picture every 33 ms, as a 30 fps stream comes (the pause is not timed), so the
// caches and the core are as the decode thread finds them between pictures.
void Bare(benchmark::State& state, int width, int height, bool paced = false) {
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
        if (paced) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
            state.ResumeTiming();
        }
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

// One way of decoding a packet to full-size BGRA for the alternated comparison: the codec layer
// or bare libavcodec + libyuv, each with one thread or set up as the phone library sets up the
// layer for this stream (four slice threads, the stream coming in four slices a picture).
class FullDecoder {
public:
    FullDecoder(bool layer, int threads) {
        if (layer) {
            layer_ = ICodecInterface::Create(kCodecH264Decoder);
            const CVideoCodecParam param{kPixelBGRA, 0, 0, 1, threads};
            ok_ = layer_ && layer_->init(kCodecH264Decoder, &param) == 0;
            return;
        }
        bare_ = std::make_unique<BareH264ToBgra>(kWidth, kHeight, threads);
        ok_ = bare_->ok();
    }
    bool ok() const { return ok_; }
    bool Decode(const std::string& packet) {
        if (!layer_) return bare_->Decode(packet);
        CVideoDecodeOutParam out;
        return layer_->decode(reinterpret_cast<const uint8_t*>(packet.data()), int(packet.size()), &out) == 1 &&
               ICodecInterface::ImageCopyToBuffer(bgra_.data(), int(bgra_.size()), &out, 0) == int(bgra_.size());
    }

private:
    std::shared_ptr<ICodecInterface> layer_;
    std::vector<uint8_t> bgra_ = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4);
    std::unique_ptr<BareH264ToBgra> bare_;
    bool ok_ = false;
};

// The codec layer and bare libavcodec + libyuv on the same packets in turns (the order
// rotating, so a machine's load falls on all alike; the argument: frames a way decodes at its
// turn), with one thread and with the phone's four slice threads: per-frame medians and the
// layer's ratio to the bare loop set up alike.
void BM_LayerAgainstBareAlternated(benchmark::State& state) {
    const auto& packets = Packets();
    FullDecoder ways[] = {{true, 1}, {false, 1}, {true, 4}, {false, 4}};
    const char* names[] = {"layer_1t", "bare_1t", "layer_4t", "bare_4t"};
    constexpr int kWays = 4;
    for (const auto& way : ways) {
        if (packets.empty() || !way.ok()) {
            state.SkipWithError("no stream or no decoder");
            return;
        }
    }
    // Frames each way decodes at its turn (see the phone's alternated bench).
    const int64_t run = state.range(0);
    std::vector<double> took[kWays];
    size_t done[kWays] = {};
    size_t runs = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < kWays; ++k) {
            const size_t way = (runs + k) % kWays;
            for (int64_t i = 0; i < run; ++i) {
                const std::string& packet = packets[done[way]++ % packets.size()];
                const auto begin = std::chrono::steady_clock::now();
                if (!ways[way].Decode(packet)) {
                    state.SkipWithError("a packet gave no picture");
                    return;
                }
                took[way].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
            }
        }
        ++runs;
    }
    double median[kWays];
    for (int way = 0; way < kWays; ++way) {
        std::sort(took[way].begin(), took[way].end());
        median[way] = took[way].empty() ? 0 : took[way][took[way].size() / 2];
        state.counters[std::string(names[way]) + "_ms"] = median[way];
    }
    state.counters["ratio_1t"] = median[1] > 0 ? median[0] / median[1] : 0;
    state.counters["ratio_4t"] = median[3] > 0 ? median[2] / median[3] : 0;
}

// One decoded picture of the stream (the tenth, past the key picture), kept as I420.
struct Picture {
    std::vector<uint8_t> y, u, v;
};
const Picture& DecodedPicture() {
    static const Picture picture = [] {
        Picture p;
        const auto& packets = Packets();
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        if (avcodec_open2(ctx, codec, nullptr) == 0) {
            for (size_t i = 0; i < packets.size() && i < 10; ++i) {
                av_new_packet(pkt, int(packets[i].size()));
                std::memcpy(pkt->data, packets[i].data(), packets[i].size());
                avcodec_send_packet(ctx, pkt);
                av_packet_unref(pkt);
                if (avcodec_receive_frame(ctx, frame) != 0) continue;
                p.y.resize(size_t(kWidth) * kHeight);
                p.u.resize(size_t(kWidth / 2) * (kHeight / 2));
                p.v.resize(p.u.size());
                libyuv::I420Copy(frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1], frame->data[2],
                                 frame->linesize[2], p.y.data(), kWidth, p.u.data(), kWidth / 2, p.v.data(), kWidth / 2,
                                 kWidth, kHeight);
                av_frame_unref(frame);
            }
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
        return p;
    }();
    return picture;
}

enum ScaleWay {
    kYuvBilinear,
    kYuvBox,
    kYuvLinear,
    kSwsFastBilinear,
    kSwsBilinear,
    kSwsArea,
    kArgbBilinear,
    kConvertOnly,
    kLayerRows,
    kLayerThreeBands
};

// The picture at the view's size in BGRA, one way.
void ScaleOnce(ScaleWay way, const Picture& p, std::vector<uint8_t>& scratch, std::vector<uint8_t>& bgra,
               SwsContext** sws) {
    constexpr int w = kScaledWidth, h = kScaledHeight, cw = (w + 1) / 2, ch = (h + 1) / 2;
    if (way == kArgbBilinear || way == kConvertOnly) {
        scratch.resize(size_t(kWidth) * kHeight * 4);
        if (way == kConvertOnly) {
            libyuv::I420ToARGB(p.y.data(), kWidth, p.u.data(), kWidth / 2, p.v.data(), kWidth / 2, bgra.data(), w * 4,
                               w, h);
            return;
        }
        libyuv::I420ToARGB(p.y.data(), kWidth, p.u.data(), kWidth / 2, p.v.data(), kWidth / 2, scratch.data(),
                           kWidth * 4, kWidth, kHeight);
        libyuv::ARGBScale(scratch.data(), kWidth * 4, kWidth, kHeight, bgra.data(), w * 4, w, h,
                          libyuv::kFilterBilinear);
        return;
    }
    if (way == kLayerRows || way == kLayerThreeBands) {
        // The codec layer's rows, as a phone window's view has the picture written in bands:
        // all rows in one call, or the three bands one after another on this thread.
        CVideoDecodeOutParam out;
        out.count = 1;
        out.pixelFormat = kPixelI420;
        out.outPixelFormat = kPixelBGRA;
        out.planeWidth = kWidth;
        out.planeHeight = kHeight;
        out.width = w;
        out.height = h;
        out.pictures[0].data[0] = const_cast<uint8_t*>(p.y.data());
        out.pictures[0].data[1] = const_cast<uint8_t*>(p.u.data());
        out.pictures[0].data[2] = const_cast<uint8_t*>(p.v.data());
        out.pictures[0].linesize[0] = kWidth;
        out.pictures[0].linesize[1] = out.pictures[0].linesize[2] = kWidth / 2;
        const int size = int(bgra.size());
        if (way == kLayerRows) {
            ICodecInterface::ImageCopyRowsToBuffer(bgra.data(), size, &out, 0, 0, h);
            return;
        }
        for (int first = 0; first < h; first += 240)
            ICodecInterface::ImageCopyRowsToBuffer(bgra.data(), size, &out, 0, first, std::min(240, h - first));
        return;
    }
    if (way <= kYuvLinear) {
        const libyuv::FilterMode mode = way == kYuvBox      ? libyuv::kFilterBox
                                        : way == kYuvLinear ? libyuv::kFilterLinear
                                                            : libyuv::kFilterBilinear;
        scratch.resize(size_t(w) * h + 2 * size_t(cw) * ch);
        uint8_t* dy = scratch.data();
        uint8_t* du = dy + size_t(w) * h;
        uint8_t* dv = du + size_t(cw) * ch;
        libyuv::I420Scale(p.y.data(), kWidth, p.u.data(), kWidth / 2, p.v.data(), kWidth / 2, kWidth, kHeight, dy, w,
                          du, cw, dv, cw, w, h, mode);
        libyuv::I420ToARGB(dy, w, du, cw, dv, cw, bgra.data(), w * 4, w, h);
        return;
    }
    const int flags = way == kSwsFastBilinear ? SWS_FAST_BILINEAR : way == kSwsBilinear ? SWS_BILINEAR : SWS_AREA;
    *sws = sws_getCachedContext(*sws, kWidth, kHeight, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA, flags, nullptr,
                                nullptr, nullptr);
    const uint8_t* src[4] = {p.y.data(), p.u.data(), p.v.data(), nullptr};
    const int srcStride[4] = {kWidth, kWidth / 2, kWidth / 2, 0};
    uint8_t* dst[4] = {bgra.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {w * 4, 0, 0, 0};
    sws_scale(*sws, src, srcStride, 0, kHeight, dst, dstStride);
}

// Scaling the decoded picture (720 x 1280) to the view (405 x 720) and converting it, each way,
// with its PSNR (colour channels) against libyuv's box filter: the cost of each and what it keeps.
void BM_ScaleToView(benchmark::State& state) {
    const auto way = static_cast<ScaleWay>(state.range(0));
    const Picture& p = DecodedPicture();
    if (p.y.empty()) {
        state.SkipWithError("no picture");
        return;
    }
    std::vector<uint8_t> scratch, bgra(size_t(kScaledWidth) * kScaledHeight * 4), reference(bgra.size());
    SwsContext* sws = nullptr;
    ScaleOnce(kYuvBox, p, scratch, reference, &sws);
    for (auto _ : state) {
        ScaleOnce(way, p, scratch, bgra, &sws);
        benchmark::DoNotOptimize(bgra.data());
    }
    double squares = 0;
    size_t n = 0;
    for (size_t i = 0; i < bgra.size(); ++i) {
        if (i % 4 == 3) continue;
        const double d = double(bgra[i]) - double(reference[i]);
        squares += d * d;
        ++n;
    }
    const double mse = squares / double(n);
    // The conversion alone keeps a different picture: no figure to compare.
    if (way != kConvertOnly) state.counters["psnr_vs_box_db"] = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
    sws_freeContext(sws);
}

void BM_CodecLayerToBgraFull(benchmark::State& s) { CodecLayer(s, kWidth, kHeight); }
void BM_BareToBgraFull(benchmark::State& s) { Bare(s, kWidth, kHeight); }
void BM_CodecLayerToBgraScaled(benchmark::State& s) { CodecLayer(s, kScaledWidth, kScaledHeight); }
void BM_BareToBgraScaled(benchmark::State& s) { Bare(s, kScaledWidth, kScaledHeight); }
void BM_BareToBgraScaledPaced(benchmark::State& s) { Bare(s, kScaledWidth, kScaledHeight, true); }

// Whole passes over the stream, so both sides decode the same mix of key and other pictures.
// 0 libyuv bilinear (the layer's way), 1 libyuv box, 2 libyuv linear, 3 swscale fast bilinear, 4 swscale
// bilinear, 5 swscale area, 6 converted first and scaled in BGRA, 7 the conversion alone at the view's size,
// 8 the codec layer's rows in one call, 9 the same in three bands of 240 rows on one thread.
BENCHMARK(BM_ScaleToView)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodecLayerToBgraFull)->Iterations(900)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareToBgraFull)->Iterations(900)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_CodecLayerToBgraScaled)->Iterations(900)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareToBgraScaled)->Iterations(900)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareToBgraScaledPaced)->Iterations(150)->Unit(benchmark::kMillisecond)->Repetitions(3);
// Turns of one frame and of one second of the stream (30 frames), 900 frames each way.
BENCHMARK(BM_LayerAgainstBareAlternated)->Arg(1)->Iterations(900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerAgainstBareAlternated)->Arg(30)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
