#include "base/text_convert.h"

#include <gtest/gtest.h>

TEST(TextConvert, RoundTripsAndReplacesMalformedInput) {
    const std::string text = "云手机 ok \xF0\x9F\x98\x80";
    EXPECT_EQ(Utf8ToWide(text), std::wstring(L"云手机 ok \U0001F600"));
    EXPECT_EQ(WideToUtf8(Utf8ToWide(text)), text);

    struct Case { std::string in; std::wstring out; };
    const Case cases[] = {
        {"a\xC3", L"a\uFFFD"},                 // truncated at the end
        {"\xC0\xAF", L"\uFFFD\uFFFD"},          // overlong lead byte
        {"\xE0\x80\xAF", L"\uFFFD"},            // overlong three-byte form
        {"\xED\xA0\x80", L"\uFFFD"},            // encoded surrogate
        {"\xE4\xBD" "a", L"\uFFFD" L"a"},       // broken sequence, next char kept
        {"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToWide(c.in), c.out) << c.in;

    EXPECT_EQ(WideToUtf8(std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)}),
              "\xF0\x9F\x98\x80");
}

TEST(TextConvert, GbkBothWays) {
    const std::string gbk = "\xD4\xC6\xCA\xD6\xBB\xFA";  // 云手机
    EXPECT_EQ(GbkToUtf8(gbk), "云手机");
    EXPECT_EQ(Utf8ToGbk("云手机"), gbk);
    EXPECT_EQ(GbkToUtf8("ab\xD4"), "ab\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToGbk("\xF0\x9F\x98\x80x"), "?x");
}
