#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace Json {
class Value;
}

// The signed-in user. Texts are UTF-8.
struct UserRecord {
  std::int64_t id = 0;
  std::string token;  // sent as Authorization
  std::string uuid;
  std::string nickName;
  std::string phoneNumber;  // the mobile number: the account's key everywhere
  std::string avatar;       // picture address
  std::string loginIp;
  std::string loginDate;  // "%04d-%02d-%02d %02d:%02d:%02d", local time of the sign-in
  std::int32_t status = 0;
  std::int32_t sex = 0;
  std::int32_t isVoice = 0;
  std::int32_t isMic = 0;
  std::int32_t isCamera = 0;
  std::int32_t isFull = 0;
  std::string channelCode;
  std::string password;  // as typed; kept only when the user ticks remember-password
  std::string md5pwd;    // the password digest the service returns

  bool operator==(const UserRecord&) const = default;
};

// Fills `record` from a sign-in reply: the members of root["data"] ("password" goes to
// md5pwd). Missing or unusable members give empty texts and 0; the login date becomes
// the local time now. The record's password field is left as it was.
void ParseLoginData(UserRecord& record, const Json::Value& root);

// A moment as the login-date text, in local time; "0000-00-00 00:00:00" when the moment
// cannot be converted.
std::string FormatLoginDate(std::time_t when);
