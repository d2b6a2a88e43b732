#include "core/util/util_string.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

TEST(UrlCoding, EncodeKeepsQuerySyntaxAndEscapesTheRest) {
    EXPECT_EQ(UrlEncode("a b/\xC3\xBC"), "a+b/%C3%BC");
    EXPECT_EQ(UrlEncode("!#$&'()*+,-./:;=?@_~AZaz09"), "!#$&'()*+,-./:;=?@_~AZaz09");
    EXPECT_EQ(UrlEncode(std::string("%\"<>[]\\^`{|}\x7F\x00\xFF", 15)), "%25%22%3C%3E%5B%5D%5C%5E%60%7B%7C%7D%7F%00%FF");
    EXPECT_EQ(UrlEncode(""), "");
}

TEST(UrlCoding, ValueEncoderEscapesWhatWouldAddParameters) {
    EXPECT_EQ(UrlEncodeValue("a b&c=d#e+f?g"), "a+b%26c%3Dd%23e%2Bf%3Fg");
    EXPECT_EQ(UrlEncodeValue("!$'()*,-./:;@_~AZaz09"), "!$'()*,-./:;@_~AZaz09");
    EXPECT_EQ(UrlEncodeValue("x%0Ay"), "x%250Ay");
    EXPECT_EQ(UrlEncodeValue("\xE6\x9D\xA5\xE6\xBA\x90"), "%E6%9D%A5%E6%BA%90");
    // Decoding gives the value back, a blank included.
    const std::string value = "\xE6\x98\xB5 x&y=1?#+%";
    EXPECT_EQ(UrlDecode(UrlEncodeValue(value)), value);
}

TEST(UrlCoding, ComponentEncoderLeavesOnlyUnreservedCharacters) {
    EXPECT_EQ(UrlEncodeComponent("a b&c=d/\xC3\xA9~-._+%"), "a%20b%26c%3Dd%2F%C3%A9~-._%2B%25");
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    const std::string encoded = UrlEncodeComponent(all);
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
              std::string::npos);
    EXPECT_EQ(UrlDecode(encoded), all);
}

TEST(UrlCoding, DecodeKeepsMalformedEscapesLiterally) {
    struct Case { std::string in; std::string out; };
    const Case cases[] = {
        {"a+b%2f%C3%BC", "a b/\xC3\xBC"},
        {"100%", "100%"},          // trailing "%"
        {"%4", "%4"},              // one digit at the end
        {"%zz1", "%zz1"},          // not hex
        {"%4g", "%4g"},
        {"%%41", "%A"},            // the first "%" stays, the second starts an escape
        {"%", "%"},
        {"%00x", std::string("\0x", 2)},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
    // The decoder must stop at the end of the view, never at a zero beyond it.
    const std::string backing = "ab%4142";
    EXPECT_EQ(UrlDecode(std::string_view(backing).substr(0, 4)), "ab%4");
}

TEST(UrlCoding, FileNameFromUrl) {
    EXPECT_EQ(FileNameFromUrl("/p/%E5%9B%BE.png"), L"图.png");
    EXPECT_EQ(FileNameFromUrl("https://h.example/a/b%20c+d.jpg"), L"b c d.jpg");
    EXPECT_EQ(FileNameFromUrl("no-slash.png"), L"");
    EXPECT_EQ(FileNameFromUrl("https://h.example/dir/"), L"");
    EXPECT_EQ(FileNameFromUrl(""), L"");
}

TEST(TextSearch, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(StrIStr("Hello World", "WORLD"), 6u);
    EXPECT_EQ(StrIStr("abc", ""), 0u);
    EXPECT_EQ(StrIStr("abc", "abcd"), std::string_view::npos);
    EXPECT_EQ(StrIStr("aaab", "AAB"), 1u);
    EXPECT_EQ(StrIStr("\xC3\x84", "\xC3\xA4"), std::string_view::npos);  // Ä is not ä
    EXPECT_EQ(StrIStr("[x]", "{X}"), std::string_view::npos);           // only letters fold

    EXPECT_EQ(WcsIStr(L"Straße STRASSE", L"strasse"), 7u);
    EXPECT_EQ(WcsIStr(L"Ä", L"ä"), std::wstring_view::npos);
    EXPECT_EQ(WcsIStr(L"云手机 Phone", L"PHONE"), 4u);
    EXPECT_EQ(WcsIStr(L"", L"a"), std::wstring_view::npos);
}

TEST(Numbers, DigitsToUInt64) {
    EXPECT_EQ(DigitsToUInt64("a1-2b3"), 123u);
    EXPECT_EQ(DigitsToUInt64(""), 0u);
    EXPECT_EQ(DigitsToUInt64("xyz"), 0u);
    EXPECT_EQ(DigitsToUInt64("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(DigitsToUInt64("18446744073709551614"), UINT64_MAX - 1);
    EXPECT_EQ(DigitsToUInt64("18446744073709551616"), UINT64_MAX);  // 2^64
    EXPECT_EQ(DigitsToUInt64("1844674407370955161 9"), UINT64_MAX);
    EXPECT_EQ(DigitsToUInt64("99999999999999999999999"), UINT64_MAX);
}

TEST(Numbers, ParseFirstInt) {
    struct Case { const char* in; std::int32_t out; };
    const Case cases[] = {
        {"x-12y", -12}, {"a12-3", 12}, {"-", 0}, {"", 0}, {"--5", -5}, {"- 5", 5},
        {"v007", 7}, {"2147483647", INT32_MAX}, {"99999999999", INT32_MAX},
        {"-2147483648", INT32_MIN}, {"-99999999999", INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseFirstInt(c.in), c.out) << c.in;
}

TEST(Split, CutsAtEverySeparatorAndDropsEmptyPieces) {
    std::vector<std::string> pieces{"stale"};
    EXPECT_TRUE(SplitString(",a,,b,", ",", pieces));
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitString("a;b,c", ";,", pieces));
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(SplitString("line1\rline2", "\r", pieces));
    EXPECT_EQ(pieces, (std::vector<std::string>{"line1", "line2"}));
    EXPECT_TRUE(SplitString(",,,", ",", pieces));
    EXPECT_TRUE(pieces.empty());

    pieces = {"stale"};
    EXPECT_FALSE(SplitString("", ",", pieces));
    EXPECT_TRUE(pieces.empty());
    pieces = {"stale"};
    EXPECT_FALSE(SplitString("abc", "", pieces));
    EXPECT_TRUE(pieces.empty());
}

TEST(Split, SuffixAfterLastOfSet) {
    EXPECT_EQ(GetSuffixAfter("archive.tar.gz", "."), "gz");
    EXPECT_EQ(GetSuffixAfter("name.", "."), "");
    EXPECT_EQ(GetSuffixAfter("noext", "."), "");
    EXPECT_EQ(GetSuffixAfter("C:\\dir/x\\f.txt", "/\\"), "f.txt");
    EXPECT_EQ(GetSuffixAfter("", "."), "");
    EXPECT_EQ(GetSuffixAfter("a.b", ""), "");
}

TEST(GuidText, FormatAndUniqueness) {
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::set<std::string> seen;
    std::set<char> digits;
    for (int i = 0; i < 200; ++i) {
        const std::string guid = RandomGuidText();
        ASSERT_TRUE(std::regex_match(guid, form)) << guid;
        seen.insert(guid);
        digits.insert(guid.begin(), guid.end());
    }
    // Texts made within the same second must differ, and every hex digit shows up.
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(digits.size(), 17u);  // 16 digits and "-"
}
