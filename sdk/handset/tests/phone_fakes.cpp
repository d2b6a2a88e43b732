#include "phone_fakes.h"

#include <map>

#include "test_streams.h"

namespace handset_test {

int FakeVideoCodec::decode(const uint8_t* data, int length, codec_interface::CVideoDecodeOutParam* out) {
    if (data == nullptr || length <= 0) return -1;
    if (lab_.onVideoDecode) lab_.onVideoDecode();
    if (type_ == codec_interface::kCodecH264HardwareDecoder) ++lab_.probeRuns;
    codec_interface::CSeqParameterSet sps;
    if (length > 5 && (data[4] & 0x1F) == 7 && ICodecInterface::H264DecodeSeqParameterSet(data, length, &sps)) {
        streamWidth_ = sps.width;
        streamHeight_ = sps.height;
    }
    const int width = param_.width != 0 ? param_.width : (streamWidth_ != 0 ? streamWidth_ : 144);
    const int height = param_.height != 0 ? param_.height : (streamHeight_ != 0 ? streamHeight_ : 256);
    const size_t luma = size_t(width) * size_t(height);
    planes_.assign(luma + luma / 2, data[length - 1]);
    *out = {};
    out->count = 1;
    out->width = out->planeWidth = width;
    out->height = out->planeHeight = height;
    out->pixelFormat = lab_.hardwarePictures && type_ == codec_interface::kCodecH264HardwareDecoder
                           ? codec_interface::kPixelHardware
                           : codec_interface::kPixelI420;
    out->outPixelFormat = param_.pixelFormat;
    auto& picture = out->pictures[0];
    picture.data[0] = planes_.data();
    picture.data[1] = planes_.data() + luma;
    picture.data[2] = planes_.data() + luma + luma / 4;
    picture.linesize[0] = width;
    picture.linesize[1] = picture.linesize[2] = width / 2;
    lab_.journal.Add("codec decode " + std::to_string(data[length - 1]));
    return 1;
}

std::string KeyPacket(int width, int height, uint8_t number) {
    static std::mutex mu;
    static std::map<std::pair<int, int>, std::string> sets;
    std::string sps;
    {
        std::lock_guard lock(mu);
        auto& cached = sets[{width, height}];
        if (cached.empty()) {
            const std::string first = codec_test::EncodeVideo("libx264", width, height, 1).at(0);
            const auto nal = codec_test::SplitNals(first).at(0);
            cached = first.substr(nal.start, nal.end - nal.start);
        }
        sps = cached;
    }
    return sps + std::string("\0\0\0\1\x65", 5) + char(number);
}

std::string OtherPacket(uint8_t number) { return std::string("\0\0\0\1\x41", 5) + char(number); }

}  // namespace handset_test
