#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include "codec/codec_interface.h"

namespace {

using namespace codec_interface;

constexpr int kInWidth = 1280, kInHeight = 720, kOutWidth = 480, kOutHeight = 640;
constexpr int kFrameRate = 25, kBitrate = 1048576;
constexpr char kFilter[] = "transpose=3,crop=720:960:0:160";

// One second of camera pictures: a gradient with a bright square that moves, NV12.
const std::vector<std::vector<uint8_t>>& Pictures() {
    static const std::vector<std::vector<uint8_t>> pictures = [] {
        std::vector<std::vector<uint8_t>> out;
        for (int i = 0; i < kFrameRate; ++i) {
            std::vector<uint8_t> p(size_t(kInWidth) * kInHeight * 3 / 2);
            for (int y = 0; y < kInHeight; ++y)
                for (int x = 0; x < kInWidth; ++x) {
                    const bool square = x / 64 == (i * 2) % 20 && y / 64 == i % 11;
                    p[size_t(y) * kInWidth + x] = square ? 235 : uint8_t(16 + (x + y + i * 8) % 200);
                }
            for (size_t j = size_t(kInWidth) * kInHeight; j < p.size(); ++j) p[j] = uint8_t(96 + (j + i) % 64);
            out.push_back(std::move(p));
        }
        return out;
    }();
    return pictures;
}

void CodecLayer(benchmark::State& state) {
    auto encoder = ICodecInterface::Create(kCodecH264Encoder);
    CVideoEncodeParam param;
    param.inPixelFormat = kPixelNV12;
    param.outWidth = kOutWidth;
    param.outHeight = kOutHeight;
    param.bitrate = kBitrate;
    param.frameRate = param.keyInterval = kFrameRate;
    param.inWidth = kInWidth;
    param.inHeight = kInHeight;
    std::snprintf(param.filter, sizeof param.filter, "%s", kFilter);
    param.cropWidth = 720;
    param.cropHeight = 960;
    if (encoder->init(kCodecH264Encoder, &param) != 0) return state.SkipWithError("the encoder does not open");
    const auto& pictures = Pictures();
    CEncodeOutParam out;
    size_t i = 0, bytes = 0;
    for (auto _ : state) {
        const auto& p = pictures[i++ % pictures.size()];
        if (encoder->encode(p.data(), int(p.size()), &out) < 1) return state.SkipWithError("no packet");
        bytes += out.bytes.size();
    }
    state.counters["bytes_per_frame"] = double(bytes) / double(state.iterations());
}

// The same work written straight against libavfilter and libavcodec.
void BareLibraries(benchmark::State& state) {
    AVFilterGraph* graph = avfilter_graph_alloc();
    graph->nb_threads = 1;
    AVFilterContext *src = nullptr, *sink = nullptr;
    const std::string args =
        "video_size=1280x720:pix_fmt=" + std::to_string(int(AV_PIX_FMT_NV12)) + ":time_base=1/25:pixel_aspect=1/1";
    avfilter_graph_create_filter(&src, avfilter_get_by_name("buffer"), "in", args.c_str(), nullptr, graph);
    avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph);
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = src;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    const std::string text = std::string(kFilter) + ",scale=480:640,format=yuv420p";
    const bool graphOk = avfilter_graph_parse_ptr(graph, text.c_str(), &inputs, &outputs, nullptr) >= 0 &&
                         avfilter_graph_config(graph, nullptr) >= 0;
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);

    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = kOutWidth;
    ctx->height = kOutHeight;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = {1, kFrameRate};
    ctx->framerate = {kFrameRate, 1};
    ctx->bit_rate = kBitrate;
    ctx->gop_size = kFrameRate;
    ctx->max_b_frames = 0;
    av_opt_set(ctx->priv_data, "preset", "veryfast", 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    AVFrame* in = av_frame_alloc();
    AVFrame* filtered = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (!graphOk || avcodec_open2(ctx, codec, nullptr) < 0) {
        state.SkipWithError("the bare encoder does not open");
    } else {
        const auto& pictures = Pictures();
        size_t i = 0, bytes = 0;
        for (auto _ : state) {
            const auto& p = pictures[i % pictures.size()];
            av_frame_unref(in);
            in->format = AV_PIX_FMT_NV12;
            in->width = kInWidth;
            in->height = kInHeight;
            in->pts = int64_t(i++);
            av_image_fill_arrays(in->data, in->linesize, p.data(), AV_PIX_FMT_NV12, kInWidth, kInHeight, 1);
            if (av_buffersrc_add_frame_flags(src, in, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
                state.SkipWithError("the filter refused a picture");
                break;
            }
            while (av_buffersink_get_frame(sink, filtered) >= 0) {
                avcodec_send_frame(ctx, filtered);
                av_frame_unref(filtered);
                while (avcodec_receive_packet(ctx, packet) >= 0) {
                    bytes += size_t(packet->size);
                    av_packet_unref(packet);
                }
            }
        }
        state.counters["bytes_per_frame"] = double(bytes) / double(state.iterations());
    }
    av_packet_free(&packet);
    av_frame_free(&filtered);
    av_frame_free(&in);
    avcodec_free_context(&ctx);
    avfilter_graph_free(&graph);
}

BENCHMARK(CodecLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BareLibraries)->Unit(benchmark::kMillisecond);

}  // namespace
