#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "core/startup/version_info.h"
#include "testsupport/json_text.h"

namespace {

Json::Value Parse(const std::string& text) { return testsupport::ParseJsonOrFail(text); }

TEST(StartupVersion, UpdateOfferedFromNinetyOne) {
  const std::pair<std::int64_t, bool> cases[] = {
      {0, false}, {89, false}, {90, false}, {91, true}, {1000, true},
      {std::numeric_limits<std::int64_t>::min(), false}, {std::numeric_limits<std::int64_t>::max(), true},
  };
  for (const auto& [code, offered] : cases) EXPECT_EQ(ShouldOfferUpdate(code), offered) << code;
}

TEST(StartupVersion, FillsEveryMember) {
  VersionInfo info = ParseVersionInfo(Parse(R"({"code":200,"data":{"id":9007199254740993,"version":"2.0.57",
      "versionCode":91,"channelCode":"sk","fileUrl":"app/Skylet-2.0.57.exe","content":"修复问题\n更快",
      "forceUpdate":1}})"));
  EXPECT_EQ(info.id, 9007199254740993LL);
  EXPECT_EQ(info.version, "2.0.57");
  EXPECT_EQ(info.versionCode, 91);
  EXPECT_EQ(info.channelCode, "sk");
  EXPECT_EQ(info.fileUrl, "app/Skylet-2.0.57.exe");
  EXPECT_EQ(info.content, "修复问题\n更快");
  EXPECT_EQ(info.forceUpdate, 1);
  EXPECT_TRUE(ShouldOfferUpdate(info.versionCode));
}

TEST(StartupVersion, MissingOrUnusableDataGivesEmptyRecord) {
  for (const char* text : {R"({"code":200})", R"({"data":null})", R"({"data":[1,2]})", R"({"data":"x"})",
                           R"({"data":{}})", R"([{"data":{"versionCode":95}}])", R"("data")", "91"}) {
    EXPECT_EQ(ParseVersionInfo(Parse(text)), VersionInfo{}) << text;
  }
}

TEST(StartupVersion, WrongTypedMembersReadAsZeroOrEmpty) {
  VersionInfo info = ParseVersionInfo(Parse(R"({"data":{"id":"12","version":2.5,"versionCode":91.5,
      "channelCode":{"a":1},"fileUrl":["x"],"content":null,"forceUpdate":true}})"));
  EXPECT_EQ(info.id, 12) << "decimal text is a number";
  EXPECT_EQ(info.version, "");
  EXPECT_EQ(info.versionCode, 0);
  EXPECT_EQ(info.channelCode, "");
  EXPECT_EQ(info.fileUrl, "");
  EXPECT_EQ(info.content, "");
  EXPECT_EQ(info.forceUpdate, 0);

  const std::pair<const char*, std::int32_t> codes[] = {
      {R"("91")", 91},          {R"("+91")", 91}, {R"("91a")", 0}, {R"("")", 0},       {R"(" 91")", 0},
      {"1099511627776", 0},     {"-5", -5},       {"91.0", 91},    {R"("99999999999")", 0},
  };
  for (const auto& [value, expected] : codes) {
    EXPECT_EQ(ParseVersionInfo(Parse(std::string(R"({"data":{"versionCode":)") + value + "}}")).versionCode,
              expected)
        << value;
  }
}

}  // namespace
