#include <gtest/gtest.h>

#include "ui/core/attribute_parse.h"
#include "ui/resource/image_info.h"

namespace {

TEST(AttributeParse, NumbersAreReadTolerantly) {
    struct Case {
        const wchar_t* text;
        std::optional<int> expected;
    } cases[] = {
        {L"12", 12}, {L" -7 ", -7}, {L"+3", 3}, {L"12px", 12}, {L"abc", std::nullopt},
        {L"", std::nullopt}, {L"-", std::nullopt}, {L"99999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::ParseInt(c.text), c.expected) << std::wstring(c.text).size();
    EXPECT_DOUBLE_EQ(*ui::ParseDouble(L"0.25"), 0.25);
    EXPECT_FALSE(ui::ParseDouble(L"nan").has_value());
    EXPECT_EQ(ui::ParseBool(L"TRUE"), true);
    EXPECT_EQ(ui::ParseBool(L"0"), false);
    EXPECT_FALSE(ui::ParseBool(L"maybe").has_value());
}

TEST(AttributeParse, RectsSizesAndColours) {
    EXPECT_EQ(ui::ParseRect(L"1,2,3,4"), ui::UiRect(1, 2, 3, 4));
    EXPECT_FALSE(ui::ParseRect(L"1,2,3").has_value());
    EXPECT_FALSE(ui::ParseRect(L"1,x,3,4").has_value());
    EXPECT_EQ(ui::ParseSize(L"200, 388"), (ui::UiSize{200, 388}));
    EXPECT_EQ(ui::ParseHexColor(L"#FF3399FF"), 0xFF3399FFu);
    EXPECT_EQ(ui::ParseHexColor(L"#336699"), 0xFF336699u);  // no alpha: opaque
    EXPECT_FALSE(ui::ParseHexColor(L"white").has_value());
    EXPECT_FALSE(ui::ParseHexColor(L"#12345678A").has_value());
    EXPECT_FALSE(ui::ParseHexColor(L"#GG0000").has_value());
}

TEST(AttributeParse, AttributeListsKeepWhatWasReadBeforeAFault) {
    auto list = ui::ParseAttributeList(L" width=\"80\" text='a b'  font=\"system_14\" broken=\"x");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (std::pair<std::wstring, std::wstring>{L"width", L"80"}));
    EXPECT_EQ(list[1].second, L"a b");
    EXPECT_EQ(list[2].first, L"font");
    EXPECT_TRUE(ui::ParseAttributeList(L"=\"1\"").empty());
}

TEST(ImageInfo, DescriptorsAndHeaderSizes) {
    auto image = ui::ImageAttribute::Parse(L"file='../public/bk/bk_shadow.png' corner='28,12,28,28' fade='200'");
    EXPECT_EQ(image.file, L"../public/bk/bk_shadow.png");
    EXPECT_EQ(image.corner, ui::UiRect(28, 12, 28, 28));
    EXPECT_EQ(image.fade, 200);
    EXPECT_EQ(ui::ImageAttribute::Parse(L" common/loading.gif ").file, L"common/loading.gif");

    EXPECT_TRUE(ui::IsHttpImagePath(L"HTTPS://x/y.png"));
    EXPECT_FALSE(ui::IsHttpImagePath(L"common/http.png"));

    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\x2c\0\0\0\x10", 24);
    EXPECT_EQ(ui::ReadImageSize(png), (ui::UiSize{300, 16}));
    std::string gif("GIF89a\x0a\0\x0c\0", 10);
    EXPECT_EQ(ui::ReadImageSize(gif), (ui::UiSize{10, 12}));
    // JPEG: SOI, an APP0 segment, then SOF0 with height 0x20 and width 0x40.
    std::string jpeg("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x0B\x08\x00\x20\x00\x40\x01", 18);
    EXPECT_EQ(ui::ReadImageSize(jpeg), (ui::UiSize{64, 32}));
    std::string bmp(26, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[18] = 5;
    bmp[22] = static_cast<char>(0xF9);  // -7: a top-down bitmap 7 rows high
    bmp[23] = bmp[24] = bmp[25] = static_cast<char>(0xFF);
    EXPECT_EQ(ui::ReadImageSize(bmp), (ui::UiSize{5, 7}));
    EXPECT_FALSE(ui::ReadImageSize("not a picture").has_value());
    EXPECT_FALSE(ui::ReadImageSize(std::string("\xFF\xD8\xFF\xC0\x00", 5)).has_value());
}

}  // namespace
