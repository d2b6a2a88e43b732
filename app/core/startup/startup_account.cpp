#include "core/startup/startup_account.h"

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/store/user_db.h"

std::optional<UserRecord> ChooseStartupAccount(const std::vector<UserRecord>& recentNewestFirst,
                                               const AccountFreeFn& isFree) {
  if (recentNewestFirst.empty()) return std::nullopt;
  if (isFree) {
    for (const UserRecord& user : recentNewestFirst) {
      if (isFree(Utf8ToWide(user.phoneNumber))) return user;
    }
  }
  return recentNewestFirst.front();
}

std::optional<UserRecord> ChooseStartupAccount(UserDB& db, const ConfigManager& config) {
  std::vector<UserRecord> recent;
  if (!db.GetRecentUsers(recent)) return std::nullopt;
  return ChooseStartupAccount(recent, [&config](std::wstring_view mobile) { return config.IsAccountFree(mobile); });
}
