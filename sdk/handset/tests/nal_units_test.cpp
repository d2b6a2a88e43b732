#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nal_units.h"
#include "test_streams.h"

namespace {

// Each prefix of the key picture's head is read from a buffer of exactly its length, so a
// read past the packet shows under the address sanitizer.
TEST(NalUnits, KeyPicturesAndTheirSizeAreReadWithinThePacket) {
    const struct {
        const char* encoder;
        int format;
    } streams[] = {{"libx264", 264}, {"libx265", 265}};
    for (const auto& s : streams) {
        SCOPED_TRACE(s.encoder);
        const auto packets = codec_test::EncodeVideo(s.encoder, 360, 200, 2);
        ASSERT_EQ(packets.size(), 2u);
        const std::string& key = packets[0];
        auto begins = [&](const std::string& p) {
            return handset::BeginsWithParameterSet(s.format, reinterpret_cast<const uint8_t*>(p.data()), p.size());
        };
        EXPECT_TRUE(begins(key));
        EXPECT_FALSE(begins(packets[1]));
        EXPECT_FALSE(handset::BeginsWithParameterSet(s.format == 264 ? 265 : 264,
                                                     reinterpret_cast<const uint8_t*>(key.data()), key.size()));
        const auto size = handset::AnnouncedSize(s.format, reinterpret_cast<const uint8_t*>(key.data()), key.size());
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, 360);
        EXPECT_EQ(size->height, 200);
        for (size_t length = 0; length <= std::min<size_t>(key.size(), 300); ++length) {
            const std::vector<uint8_t> copy(key.begin(), key.begin() + long(length));
            handset::BeginsWithParameterSet(s.format, copy.data(), length);
            const auto cut = handset::AnnouncedSize(s.format, copy.data(), length);
            if (cut) {
                EXPECT_EQ(cut->width, 360) << length;
            }
        }
        EXPECT_FALSE(handset::AnnouncedSize(s.format, nullptr, 0));
    }
}

}  // namespace
