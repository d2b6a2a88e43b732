#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "codec/codec_interface.h"
#include "codec/tests/test_streams.h"

using codec_interface::CSeqParameterSet;
using codec_interface::ICodecInterface;

namespace {

struct Codec {
    const char* encoder;
    int spsType;
    bool (*parse)(const uint8_t*, int, CSeqParameterSet*);
};
const Codec kH264{"libx264", 7, &ICodecInterface::H264DecodeSeqParameterSet};
const Codec kH265{"libx265", 33, &ICodecInterface::H265DecodeSeqParameterSet};

int NalType(const Codec& c, uint8_t header) { return c.spsType == 7 ? header & 0x1F : header >> 1 & 0x3F; }

// The sequence parameter set of the stream's first packet, start code to the packet's end
// (the units after it included: the reader must stop at the next start code).
std::string SpsOf(const Codec& c, const std::string& packet, size_t* unitEnd) {
    for (const auto& nal : codec_test::SplitNals(packet)) {
        if (NalType(c, uint8_t(packet[nal.payload])) != c.spsType) continue;
        *unitEnd = nal.end - nal.start;
        return packet.substr(nal.start);
    }
    return {};
}

// Parsed from a heap copy of exactly that many bytes, so a read past them is caught.
bool ParseExact(const Codec& c, const std::string& bytes, size_t length, CSeqParameterSet* out) {
    auto copy = std::make_unique<uint8_t[]>(length);
    std::memcpy(copy.get(), bytes.data(), length);
    return c.parse(copy.get(), static_cast<int>(length), out);
}

// An Exp-Golomb code, as '0' and '1'.
std::string UeBits(uint64_t value) {
    std::string binary;
    for (uint64_t v = value + 1; v; v >>= 1) binary.insert(binary.begin(), char('0' + (v & 1)));
    return std::string(binary.size() - 1, '0') + binary;
}

// A NAL header followed by the payload written as a string of '0' and '1', with the stop bit.
std::string FromBits(const std::string& header, const std::string& bits) {
    std::string out = header;
    const std::string padded = bits + "1";
    for (size_t i = 0; i < padded.size(); i += 8)
        out += char(std::stoi((padded.substr(i, 8) + "00000000").substr(0, 8), nullptr, 2));
    return out;
}

}  // namespace

TEST(SeqParameterSet, SizesOfEncodedStreams) {
    struct Size { int w, h; };
    // 1080 wide and 1080 high are not multiples of the coding block: both come out cropped.
    const Size sizes[] = {{720, 1280}, {1080, 1920}, {1920, 1080}, {144, 256}, {406, 720}, {64, 64}, {2560, 1440}};
    for (const Codec& c : {kH264, kH265}) {
        for (const Size s : sizes) {
            SCOPED_TRACE(std::string(c.encoder) + " " + std::to_string(s.w) + "x" + std::to_string(s.h));
            const auto packets = codec_test::EncodeVideo(c.encoder, s.w, s.h, 1);
            ASSERT_FALSE(packets.empty());
            size_t unit = 0;
            const std::string sps = SpsOf(c, packets[0], &unit);
            ASSERT_FALSE(sps.empty());
            CSeqParameterSet r;
            ASSERT_TRUE(ParseExact(c, sps, sps.size(), &r));
            EXPECT_EQ(r.width, s.w);
            EXPECT_EQ(r.height, s.h);
            EXPECT_EQ(r.chromaFormat, 1);
            EXPECT_EQ(r.bitDepth, 8);
            // Without its start code too.
            const size_t code = sps[2] == 1 ? 3 : 4;
            CSeqParameterSet bare;
            ASSERT_TRUE(ParseExact(c, sps.substr(code), sps.size() - code, &bare));
            EXPECT_EQ(bare.width, s.w);
            EXPECT_EQ(bare.height, s.h);

            // Cut anywhere: refused, or (once the cut is past the size fields) the same size;
            // never a read beyond the cut.
            int refused = 0;
            for (size_t n = 0; n < unit; ++n) {
                CSeqParameterSet t;
                if (!ParseExact(c, sps, n, &t)) {
                    ++refused;
                    continue;
                }
                EXPECT_EQ(t.width, s.w) << n;
                EXPECT_EQ(t.height, s.h) << n;
            }
            EXPECT_GE(refused, 8);
        }
    }
}

TEST(SeqParameterSet, RefusesOtherUnitsAndNonsense) {
    const auto h264 = codec_test::EncodeVideo("libx264", 320, 240, 1);
    const auto h265 = codec_test::EncodeVideo("libx265", 320, 240, 1);
    ASSERT_FALSE(h264.empty());
    ASSERT_FALSE(h265.empty());
    size_t unit = 0;
    const std::string sps264 = SpsOf(kH264, h264[0], &unit);
    const std::string sps265 = SpsOf(kH265, h265[0], &unit);
    CSeqParameterSet r;
    // Each reader takes only its own kind of parameter set.
    EXPECT_FALSE(ParseExact(kH265, sps264, sps264.size(), &r));
    EXPECT_FALSE(ParseExact(kH264, sps265, sps265.size(), &r));
    // A picture parameter set or a slice is not a sequence parameter set.
    for (const auto& nal : codec_test::SplitNals(h264[0]))
        if (NalType(kH264, uint8_t(h264[0][nal.payload])) != 7) {
            EXPECT_FALSE(ParseExact(kH264, h264[0].substr(nal.start), h264[0].size() - nal.start, &r));
        }

    // Exp-Golomb codes with too many leading zeros, and a size that overflows.
    const std::string zeros264("\x00\x00\x00\x01\x67\x42\x00\x1e\x00\x00\x03\x00\x00\x03\x00\x00\x03\x00", 18);
    EXPECT_FALSE(ParseExact(kH264, zeros264, zeros264.size(), &r));
    // Baseline, ids and counts 0, then a width of about two million macroblocks.
    const std::string bits = "11111" "0" + std::string(20, '0') + "1" + std::string(20, '0') + "1" "1" "1" "0";
    const std::string huge = FromBits(std::string("\x67\x42\x00\x1e", 4), bits);
    EXPECT_FALSE(ParseExact(kH264, huge, huge.size(), &r));
    // A High-profile set whose bit depth is an Exp-Golomb code near 2^31: refused, not added to.
    const std::string deep("\x47\x7a\x74\x00\x03\x29\x00\x00\x03\x00\x00\x03\x2d\x5d\x0d", 15);
    EXPECT_FALSE(ParseExact(kH264, deep, deep.size(), &r));
    // A High-profile 320x240 set with a scaling list whose first step is 100 (in range), or
    // 200 or 2^31 - 1 (damaged); a step of k is the Exp-Golomb code 2k - 1.
    const auto scaled = [](uint64_t step) {
        return FromBits(std::string("\x67\x64\x00\x1e", 4),
                        "1"
                        "010"
                        "1"
                        "1"
                        "0"
                        "1"
                        "1" +
                            UeBits(2 * step - 1) + std::string(15, '1') + "0000000" +
                            "1"
                            "1"
                            "1"
                            "1"
                            "0" +
                            UeBits(19) + UeBits(14) +
                            "1"
                            "1"
                            "0"
                            "0");
    };
    const std::string inRange = scaled(100);
    ASSERT_TRUE(ParseExact(kH264, inRange, inRange.size(), &r));
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 240);
    for (const uint64_t step : {uint64_t{200}, uint64_t{0x7FFFFFFF}}) {
        const std::string damaged = scaled(step);
        EXPECT_FALSE(ParseExact(kH264, damaged, damaged.size(), &r)) << step;
    }
    EXPECT_FALSE(ICodecInterface::H264DecodeSeqParameterSet(nullptr, 10, &r));
    EXPECT_FALSE(ICodecInterface::H265DecodeSeqParameterSet(reinterpret_cast<const uint8_t*>("\x42"), 0, &r));
}
