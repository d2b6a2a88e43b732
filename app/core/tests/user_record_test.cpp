#include "core/model/user_record.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <regex>

#include "core/util/util_time.h"

namespace {

Json::Value Parse(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors;
  return root;
}

TEST(ParseLoginData, FillsTheRecordFromTheReply) {
  UserRecord record;
  record.password = "typed";
  ParseLoginData(record, Parse(R"({"code":200,"data":{
      "password":"e10adc3949ba59abbe56e057f20f883e","token":"tok","id":9007199254740993,
      "uuid":"u-1","phoneNumber":"13800138000","nickName":"小明","avatar":"https://a/b.png",
      "loginIp":"1.2.3.4","status":"1","isVoice":1,"isMic":"x","isCamera":"2abc","isFull":"-3",
      "channelCode":"sk"}})"));
  EXPECT_EQ(record.md5pwd, "e10adc3949ba59abbe56e057f20f883e");
  EXPECT_EQ(record.password, "typed");
  EXPECT_EQ(record.token, "tok");
  EXPECT_EQ(record.id, 9007199254740993LL);
  EXPECT_EQ(record.uuid, "u-1");
  EXPECT_EQ(record.phoneNumber, "13800138000");
  EXPECT_EQ(record.nickName, "小明");
  EXPECT_EQ(record.avatar, "https://a/b.png");
  EXPECT_EQ(record.loginIp, "1.2.3.4");
  EXPECT_EQ(record.status, 1);
  EXPECT_EQ(record.sex, 0);  // missing
  EXPECT_EQ(record.isVoice, 1);
  EXPECT_EQ(record.isMic, 0);
  EXPECT_EQ(record.isCamera, 2);
  EXPECT_EQ(record.isFull, -3);
  EXPECT_EQ(record.channelCode, "sk");
  EXPECT_TRUE(std::regex_match(record.loginDate, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << record.loginDate;
  EXPECT_LE(std::llabs(SecondsSince(record.loginDate)), 2);
}

TEST(ParseLoginData, OddRepliesGiveEmptyFields) {
  const char* replies[] = {
      R"({"code":200})",
      R"({"data":null})",
      R"({"data":[1,2]})",
      R"([1])",
      R"({"data":{"token":{"a":1},"id":"12x","nickName":[1],"status":true,"phoneNumber":null}})",
  };
  for (const char* reply : replies) {
    UserRecord record;
    record.token = "old";
    ParseLoginData(record, Parse(reply));
    EXPECT_EQ(record.token, "") << reply;
    EXPECT_EQ(record.id, 0) << reply;
    EXPECT_EQ(record.nickName, "") << reply;
    EXPECT_EQ(record.phoneNumber, "") << reply;
    EXPECT_EQ(record.status, 0) << reply;
    EXPECT_FALSE(record.loginDate.empty()) << reply;
  }
  UserRecord record;
  ParseLoginData(record, Parse(R"({"data":{"id":"42"}})"));
  EXPECT_EQ(record.id, 42);
}

TEST(LoginDate, FormatsLocalTime) {
  std::time_t now = std::time(nullptr);
  EXPECT_LE(std::llabs(SecondsSince(FormatLoginDate(now))), 1);
  EXPECT_EQ(FormatLoginDate(static_cast<std::time_t>(-1)), "0000-00-00 00:00:00");
}

}  // namespace
