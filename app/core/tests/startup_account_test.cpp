#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "config_test_env.h"
#include "testsupport/child_process.h"
#include "core/startup/startup_account.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
constexpr std::time_t kNow = 1'700'000'000;

UserRecord Account(const std::string& mobile) {
  UserRecord user;
  user.phoneNumber = mobile;
  return user;
}

TEST(StartupAccount, ChoiceOverRecentAccounts) {
  const std::vector<UserRecord> three = {Account("13800000003"), Account("13800000002"), Account("13800000001")};
  struct Case {
    std::set<std::wstring> held;
    std::vector<UserRecord> recent;
    std::optional<std::string> chosen;
  };
  const Case cases[] = {
      {{}, three, "13800000003"},
      {{L"13800000003"}, three, "13800000002"},
      {{L"13800000003", L"13800000002"}, three, "13800000001"},
      {{L"13800000002"}, three, "13800000003"},
      {{L"13800000003", L"13800000002", L"13800000001"}, three, "13800000003"},
      {{}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> asked;
    std::optional<UserRecord> chosen = ChooseStartupAccount(c.recent, [&](std::wstring_view mobile) {
      asked.emplace_back(mobile);
      return c.held.count(std::wstring(mobile)) == 0;
    });
    ASSERT_EQ(chosen.has_value(), c.chosen.has_value());
    if (chosen) {
      EXPECT_EQ(chosen->phoneNumber, *c.chosen);
    }
    // Accounts are asked about newest first, and not beyond the first free one.
    for (std::size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i], Utf8ToWide(c.recent[i].phoneNumber));
  }
}

class StartupAccountLocks : public core_test::ConfigTest {
 protected:
  StartupAccountLocks() {
    fs::create_directories(file_.parent_path());
    db_ = std::make_unique<UserDB>(file_, kKey, [] { return kNow; });
    // Signed in one after the other: ...03 is the newest.
    for (int i = 1; i <= 3; ++i) {
      std::string mobile = "1380000000" + std::to_string(i);
      EXPECT_TRUE(db_->SaveUser(i, mobile, 0, "", "", "", FormatLoginDate(kNow - 3600 * (4 - i)), "", ""));
    }
  }

  // Another running copy signs the given accounts in and keeps them.
  testsupport::ChildProcess OtherCopyHolding(std::vector<std::wstring> mobiles) {
    return testsupport::ChildProcess([this, mobiles] {
      for (const std::wstring& mobile : mobiles) {
        if (!(new ConfigManager(programDir(), dataRoot()))->LockAccount(mobile)) return false;
      }
      return true;
    });
  }

  std::optional<std::string> Choose() {
    std::optional<UserRecord> chosen = ChooseStartupAccount(*db_, ConfigManager::GetInstance());
    return chosen ? std::optional<std::string>(chosen->phoneNumber) : std::nullopt;
  }

  fs::path file_ = dataRoot() / "Skylet" / "app.db";
  std::unique_ptr<UserDB> db_;
};

TEST_F(StartupAccountLocks, NewestHeldByAnotherCopyGivesTheSecond) {
  EXPECT_EQ(Choose(), "13800000003");
  testsupport::ChildProcess other = OtherCopyHolding({L"13800000003"});
  ASSERT_TRUE(other.result());
  EXPECT_EQ(Choose(), "13800000002");
}

TEST_F(StartupAccountLocks, AllHeldGivesTheNewest) {
  testsupport::ChildProcess other = OtherCopyHolding({L"13800000003", L"13800000002", L"13800000001"});
  ASSERT_TRUE(other.result());
  EXPECT_EQ(Choose(), "13800000003");
}

TEST_F(StartupAccountLocks, NoAccountsGivesNone) {
  ASSERT_TRUE(db_->DeleteUser("13800000001"));
  ASSERT_TRUE(db_->DeleteUser("13800000002"));
  ASSERT_TRUE(db_->DeleteUser("13800000003"));
  EXPECT_EQ(Choose(), std::nullopt);
}

}  // namespace
