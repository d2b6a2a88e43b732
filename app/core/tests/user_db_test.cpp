#include "core/store/user_db.h"

#include <sqlite3.h>

#include <atomic>
#include <optional>

#include "base/log.h"
#include "config_test_env.h"
#include "core/store/sqlite_db.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
constexpr std::time_t kNow = 1'700'000'000;

// Counts the log lines that name `fragment` while it lives.
class LogLineCounter {
 public:
  explicit LogLineCounter(std::string fragment) : fragment_(std::move(fragment)) {
    base::IBaseLogInterface::GetLogInstance()->SetSink([this](int, int, const std::string& text) {
      if (text.find(fragment_) != std::string::npos) ++count_;
    });
  }
  ~LogLineCounter() { base::IBaseLogInterface::GetLogInstance()->SetSink(nullptr); }
  int count() const { return count_; }

 private:
  const std::string fragment_;
  std::atomic<int> count_{0};
};

class UserDBTest : public core_test::ConfigTest {
 protected:
  std::unique_ptr<UserDB> OpenDb(std::string key = kKey) {
    return std::make_unique<UserDB>(file_, std::move(key), [this] { return now_; });
  }
  static bool Save(UserDB& db, std::int64_t id, const std::string& phone, std::time_t signedIn,
                   const std::string& password = "pw", const std::string& md5 = "md5") {
    return db.SaveUser(id, phone, 1, "uuid-" + phone, "nick", "avatar", FormatLoginDate(signedIn), password, md5);
  }
  // Reads one column of every row with the raw wrapper, as stored.
  std::vector<std::string> RawColumn(const std::string& column) {
    ndb::SQLiteDB raw;
    EXPECT_TRUE(raw.Open(file_.string(), kKey));
    std::vector<std::string> values;
    ndb::SQLiteStatement select = raw.Prepare("SELECT " + column + " FROM app_user");
    while (select.Step() == SQLITE_ROW) values.push_back(select.GetText(0));
    return values;
  }

  // Where the n-th unusable database was moved: app.db.corrupt, app.db.corrupt.1, ...
  fs::path Aside(int n) const {
    fs::path aside = file_;
    aside += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
    return aside;
  }

  UserDBTest() { fs::create_directories(file_.parent_path()); }

  fs::path file_ = temp_.path() / "data" / "Skylet" / "app.db";
  std::time_t now_ = kNow;
};

TEST_F(UserDBTest, OneRowPerNumberAndPerId) {
  auto db = OpenDb();
  ASSERT_TRUE(db->IsOpen());
  EXPECT_TRUE(Save(*db, 1, "13800000001", kNow));
  EXPECT_TRUE(Save(*db, 2, "13800000001", kNow));  // same number: replaces
  EXPECT_TRUE(Save(*db, 2, "13800000002", kNow));  // same id: replaces
  std::vector<UserRecord> users;
  ASSERT_TRUE(db->GetRecentUsers(users));
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].id, 2);
  EXPECT_EQ(users[0].phoneNumber, "13800000002");
  EXPECT_EQ(users[0].uuid, "uuid-13800000002");
  EXPECT_EQ(users[0].sex, 1);

  UserRecord untouched;
  untouched.nickName = "keep";
  EXPECT_FALSE(db->GetUser("13800000001", untouched));
  EXPECT_EQ(untouched.nickName, "keep");
  EXPECT_TRUE(db->DeleteUser("13800000002"));
  EXPECT_FALSE(db->GetUser("13800000002", untouched));
}

TEST_F(UserDBTest, TenNewestFirst) {
  auto db = OpenDb();
  for (int i = 0; i < 12; ++i) Save(*db, 100 + i, "1380000" + std::to_string(1000 + i), kNow - 3600 * (i * 7 % 12));
  std::vector<UserRecord> users{UserRecord{}};
  ASSERT_TRUE(db->GetRecentUsers(users));
  ASSERT_EQ(users.size(), 10u);
  for (size_t i = 1; i < users.size(); ++i) EXPECT_GT(users[i - 1].loginDate, users[i].loginDate);
  EXPECT_EQ(users.front().loginDate, FormatLoginDate(kNow));
  EXPECT_EQ(users.back().loginDate, FormatLoginDate(kNow - 3600 * 9));

  // Two sign-ins within one second: the later one comes first, whatever the order of their
  // first saves.
  Save(*db, 200, "13900000200", kNow + 60);
  Save(*db, 201, "13900000201", kNow + 60);
  Save(*db, 200, "13900000200", kNow + 60);
  ASSERT_TRUE(db->GetRecentUsers(users));
  EXPECT_EQ(users[0].id, 200);
  EXPECT_EQ(users[1].id, 201);
}

TEST_F(UserDBTest, RememberedPasswordLastsSevenDays) {
  auto db = OpenDb();
  Save(*db, 1, "13800000001", kNow - 604800);
  Save(*db, 2, "13800000002", kNow - 604801);
  Save(*db, 3, "13800000003", kNow);
  db->SaveUser(4, "13800000004", 0, "", "", "", "not a date", "pw", "md5");
  std::vector<UserRecord> users;
  ASSERT_TRUE(db->GetRecentUsers(users));
  std::map<std::string, UserRecord> byPhone;
  for (const UserRecord& user : users) byPhone[user.phoneNumber] = user;
  EXPECT_EQ(byPhone["13800000001"].password, "pw") << "exactly seven days is still within";
  EXPECT_EQ(byPhone["13800000002"].password, "");
  EXPECT_EQ(byPhone["13800000002"].md5pwd, "md5");
  EXPECT_EQ(byPhone["13800000003"].password, "pw");
  EXPECT_EQ(byPhone["13800000004"].password, "");
  UserRecord old;
  ASSERT_TRUE(db->GetUser("13800000002", old));
  EXPECT_EQ(old.password, "pw") << "the rule is the list's only";
}

TEST_F(UserDBTest, PasswordsAreNotStoredInTheClear) {
  auto db = OpenDb();
  Save(*db, 1, "13800000001", kNow, "MyPassw0rd!", "e10adc3949ba59abbe56e057f20f883e");
  db.reset();
  for (const std::string& stored : RawColumn("password")) EXPECT_EQ(stored.find("MyPassw0rd!"), std::string::npos);
  for (const std::string& stored : RawColumn("md5pwd")) EXPECT_EQ(stored.find("e10adc39"), std::string::npos);
  std::string bytes = core_test::ReadAll(file_);
  EXPECT_EQ(bytes.find("13800000001"), std::string::npos) << "the whole file is encrypted";
  EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos);

  // Rows written in the clear by older versions read back as they are.
  {
    ndb::SQLiteDB raw;
    ASSERT_TRUE(raw.Open(file_.string(), kKey));
    ASSERT_EQ(raw.Exec("UPDATE app_user SET password='plain-old', md5pwd='md5-old'"), SQLITE_OK);
  }
  db = OpenDb();
  UserRecord user;
  ASSERT_TRUE(db->GetUser("13800000001", user));
  EXPECT_EQ(user.password, "plain-old");
  EXPECT_EQ(user.md5pwd, "md5-old");
}

TEST_F(UserDBTest, WithoutAKeyNothingIsOpenedAndNothingMoved) {
  Save(*OpenDb(), 1, "13800000001", kNow);
  std::string before = core_test::ReadAll(file_);
  auto keyless = OpenDb("");
  EXPECT_FALSE(keyless->IsOpen()) << "never opened without encryption";
  std::vector<UserRecord> users;
  EXPECT_FALSE(keyless->GetRecentUsers(users));
  EXPECT_FALSE(Save(*keyless, 2, "13800000002", kNow));
  keyless.reset();
  EXPECT_EQ(core_test::ReadAll(file_), before);
  EXPECT_FALSE(fs::exists(Aside(0)));

  auto right = OpenDb();
  ASSERT_TRUE(right->GetRecentUsers(users));
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].phoneNumber, "13800000001");
}

// A database the key cannot open (damaged, or made under another key) is kept beside
// under a new name, never deleted, and an empty one takes its place, so that sign-in
// keeps its remembered accounts from then on. The reason is logged once.
TEST_F(UserDBTest, UnusableDatabaseIsKeptAsideAndAnEmptyOneStarts) {
  std::string healthy;
  {
    auto db = OpenDb();
    for (int i = 0; i < 50; ++i) Save(*db, i, "138000000" + std::to_string(10 + i), kNow);
  }
  healthy = core_test::ReadAll(file_);
  ASSERT_GT(healthy.size(), 8192u);
  fs::remove(file_);
  Save(*OpenDb("ffffffffffffffffffffffffffffffff"), 1, "13800000001", kNow);
  const std::string otherKey = core_test::ReadAll(file_);
  std::string flipped = healthy;
  flipped[5000] = static_cast<char>(flipped[5000] ^ 0x10);

  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"junk", std::string(6000, 'j')},
      {"truncated", healthy.substr(0, 1000)},
      {"one bit flipped", flipped},
      {"made under another key", otherKey},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    core_test::WriteFile(file_, c.bytes);
    LogLineCounter logged(file_.string());
    auto db = OpenDb();
    EXPECT_TRUE(db->IsOpen());
    EXPECT_TRUE(Save(*db, 100, "13900000000", kNow));
    std::vector<UserRecord> users;
    ASSERT_TRUE(db->GetRecentUsers(users));
    EXPECT_EQ(users.size(), 1u) << "a new, empty database";
    db.reset();
    EXPECT_EQ(logged.count(), 1);
    EXPECT_TRUE(core_test::ReadAll(Aside(n)) == c.bytes) << "kept as it was";
    ++n;
  }
  EXPECT_FALSE(fs::exists(Aside(n)));
}

TEST_F(UserDBTest, OldTablesGainThePasswordColumns) {
  {
    ndb::SQLiteDB raw;
    ASSERT_TRUE(raw.Open(file_.string(), kKey));
    ASSERT_EQ(raw.Exec("CREATE TABLE app_user (id bigint PRIMARY KEY, phone_number varchar(11), nick_name "
                       "varchar(50), sex tinyint, avatar varchar(500), uuid varchar(100), login_date datetime);"),
              SQLITE_OK);
    ASSERT_EQ(raw.Exec("INSERT INTO app_user VALUES (7, '13800000007', 'old', 0, '', 'u', '2024-01-01 00:00:00');"),
              SQLITE_OK);
    EXPECT_FALSE(raw.HasColumn("app_user", "password"));
  }
  auto db = OpenDb();
  EXPECT_TRUE(db->IsOpen());
  UserRecord user;
  ASSERT_TRUE(db->GetUser("13800000007", user));
  EXPECT_EQ(user.nickName, "old");
  EXPECT_EQ(user.password, "");
  EXPECT_EQ(user.md5pwd, "");
  EXPECT_EQ(RawColumn("password"), std::vector<std::string>{""});
}

TEST_F(UserDBTest, AccessKeyTableIsRecreated) {
  {
    ndb::SQLiteDB raw;
    ASSERT_TRUE(raw.Open(file_.string(), kKey));
    ASSERT_EQ(raw.Exec("CREATE TABLE app_user (id bigint PRIMARY KEY, phone_number varchar(11), access_key text);"),
              SQLITE_OK);
    ASSERT_EQ(raw.Exec("INSERT INTO app_user VALUES (7, '13800000007', 'k');"), SQLITE_OK);
  }
  auto db = OpenDb();
  EXPECT_TRUE(db->IsOpen());
  std::vector<UserRecord> users;
  ASSERT_TRUE(db->GetRecentUsers(users));
  EXPECT_TRUE(users.empty());
  EXPECT_TRUE(Save(*db, 1, "13800000001", kNow));
  ndb::SQLiteDB raw;
  ASSERT_TRUE(raw.Open(file_.string(), kKey));
  EXPECT_FALSE(raw.HasColumn("app_user", "access_key"));
  EXPECT_TRUE(raw.HasColumn("app_user", "md5pwd"));
  EXPECT_FALSE(raw.HasColumn("app_user; DROP TABLE app_user", "id"));
}

// Without a key setting the key is kept in a file beside the database. When that file is
// lost or damaged, the database made under the old key is moved aside (with the damaged
// key file) before a new key is made, so it can still be opened should the key return.
TEST_F(UserDBTest, NewKeyOnlyOnceTheOldDatabaseIsAside) {
  const fs::path keyFile = file_.parent_path() / "app.key";
  const struct {
    const char* what;
    std::optional<std::string> keyFile;  // nothing: lost
  } cases[] = {{"key file lost", std::nullopt}, {"key file damaged", "garbage"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file_.parent_path());
    ConfigManager::ResetInstanceForTesting();
    ConfigManager::GetInstance();
    UserDB::ResetInstanceForTesting();
    ASSERT_TRUE(Save(UserDB::GetInstance(), 1, "13800000001", kNow));
    UserDB::ResetInstanceForTesting();
    const std::string oldKey = core_test::ReadAll(keyFile);
    const std::string oldDatabase = core_test::ReadAll(file_);
    if (c.keyFile) {
      core_test::WriteFile(keyFile, *c.keyFile);
    } else {
      fs::remove(keyFile);
    }
    ConfigManager::ResetInstanceForTesting();
    ConfigManager::GetInstance();

    UserDB& db = UserDB::GetInstance();
    EXPECT_TRUE(db.IsOpen());
    UserRecord user;
    EXPECT_FALSE(db.GetUser("13800000001", user));
    EXPECT_TRUE(Save(db, 2, "13800000002", kNow));
    EXPECT_TRUE(core_test::ReadAll(Aside(0)) == oldDatabase) << "kept as it was";
    fs::path keyAside = keyFile;
    keyAside += ".corrupt";
    EXPECT_EQ(fs::exists(keyAside), c.keyFile.has_value());
    if (c.keyFile) {
      EXPECT_EQ(core_test::ReadAll(keyAside), *c.keyFile);
    }
    EXPECT_NE(core_test::ReadAll(keyFile), oldKey);
    UserDB::ResetInstanceForTesting();
  }
}

TEST_F(UserDBTest, SingletonUsesTheDataFolderAndTheKeySetting) {
  EXPECT_FALSE(UserDB::GetInstance().IsOpen()) << "nowhere to open before the configuration is built";
  UserDB::ResetInstanceForTesting();
  ConfigManager::GetInstance();
  UserDB& db = UserDB::GetInstance();
  EXPECT_TRUE(db.IsOpen());
  EXPECT_TRUE(Save(db, 1, "13800000001", kNow));
  EXPECT_TRUE(fs::exists(file_));
  UserDB::ResetInstanceForTesting();
  UserRecord user;
  EXPECT_TRUE(UserDB::GetInstance().GetUser("13800000001", user));
}

}  // namespace
