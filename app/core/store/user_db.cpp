#include "core/store/user_db.h"

#include <sqlite3.h>

#include <system_error>

#include "core/util/core_log.h"
#include "core/store/database_key.h"
#include "core/util/process_singleton.h"
#include "core/util/util_time.h"
#include "os/data_protection.h"
#include "os/file_io.h"

namespace fs = std::filesystem;

namespace {

using Singleton = ProcessSingleton<UserDB>;

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS app_user ( id bigint PRIMARY KEY, phone_number varchar(11), nick_name varchar(50), "
    "sex tinyint, avatar varchar(500), uuid varchar(100), login_date datetime, password varchar(30) DEFAULT '', "
    "md5pwd varchar(33) DEFAULT '', CONSTRAINT user_column_idx UNIQUE (phone_number ASC) ON CONFLICT REPLACE );",
};

// Named columns rather than "*", so that the order never depends on how the table grew.
constexpr const char* kColumns = "id,phone_number,nick_name,sex,avatar,uuid,login_date,password,md5pwd";

// The stored form of a password: protected, or empty when it cannot be protected (a
// password is never written in the clear).
std::string Protect(const std::string& secret) {
  if (secret.empty()) return {};
  return os::ProtectText(secret).value_or(std::string());
}

std::string Unprotect(const std::string& stored) {
  std::string plain;
  os::UnprotectText(stored, &plain);
  return plain;
}

struct Location {
  std::mutex mutex;
  fs::path file;
  std::string configuredKey;
};

Location& InstanceLocation() {
  static Location location;
  return location;
}

}  // namespace

void UserDB::SetLocation(fs::path file, std::string configuredKey) {
  Location& location = InstanceLocation();
  std::lock_guard lock(location.mutex);
  location.file = std::move(file);
  location.configuredKey = std::move(configuredKey);
}

UserDB& UserDB::GetInstance() {
  return Singleton::Get([] {
    Location& location = InstanceLocation();
    std::unique_lock lock(location.mutex);
    const fs::path file = location.file;
    const std::string configuredKey = location.configuredKey;
    lock.unlock();
    return std::make_unique<UserDB>(file, file.empty() ? std::string() : LoadOrCreateDatabaseKey(file, configuredKey));
  });
}

void UserDB::ResetInstanceForTesting() { Singleton::Reset(); }

UserDB::UserDB(fs::path file, std::string key, Clock now)
    : file_(std::move(file)), key_(std::move(key)), now_(now ? std::move(now) : Clock([] { return std::time(nullptr); })) {
  opened_ = Open();
}

UserDB::~UserDB() = default;

// The phone numbers and passwords it holds are no business of other local users.
bool UserDB::OpenPrivateFile() {
  std::error_code ec;
  if (fs::exists(file_, ec)) {
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write, ec);
  } else {
    os::CreateFileExclusively(file_, "", 0600);  // SQLite takes an empty file for an empty database
  }
  return db_.Open(file_.string(), key_) && db_.CheckIntegrity();
}

bool UserDB::Open() {
  if (file_.empty() || !file_.is_absolute() || key_.empty()) return false;
  if (!os::CreatePrivateFolder(file_.parent_path())) {
    CoreLog(kCoreLogError, "the folder of the account database %s cannot be made", file_.c_str());
    return false;
  }
  if (!OpenPrivateFile()) {
    if (!db_.OpenFailedOnContent()) {
      CoreLog(kCoreLogError, "the account database %s cannot be opened: %s", file_.c_str(), db_.LastError().c_str());
      return false;
    }
    const std::string reason = db_.LastError();
    auto aside = os::MoveAside(file_);
    if (!aside) {
      CoreLog(kCoreLogError, "the account database %s cannot be read (%s) nor moved aside", file_.c_str(),
              reason.c_str());
      return false;
    }
    // A journal left by the old file belongs to it, not to the new one.
    for (const char* suffix : {"-journal", "-wal"}) {
      std::error_code ec;
      fs::rename(file_.string() + suffix, aside->string() + suffix, ec);
    }
    CoreLog(kCoreLogWarning, "the account database %s cannot be read (%s); kept as %s, a new one is started",
            file_.c_str(), reason.c_str(), aside->c_str());
    if (!OpenPrivateFile()) {
      CoreLog(kCoreLogError, "a new account database %s cannot be made: %s", file_.c_str(), db_.LastError().c_str());
      return false;
    }
  }

  bool ok = true;
  auto run = [&](const char* sql) { ok = db_.Exec(sql) == SQLITE_OK && ok; };
  for (const char* statement : kSchema) run(statement);
  if (!db_.HasColumn("app_user", "password")) run("ALTER TABLE app_user ADD COLUMN password varchar(30) default '';");
  if (!db_.HasColumn("app_user", "md5pwd")) run("ALTER TABLE app_user ADD COLUMN md5pwd varchar(33) default '';");
  if (db_.HasColumn("app_user", "access_key")) {
    // A table of the oldest form: its rows cannot be carried over.
    run("DROP TABLE IF EXISTS app_user;");
    for (const char* statement : kSchema) run(statement);
  }
  return ok;
}

bool UserDB::SaveUser(std::int64_t id, const std::string& phoneNumber, int sex, const std::string& uuid,
                      const std::string& nickName, const std::string& avatar, const std::string& loginDate,
                      const std::string& password, const std::string& md5pwd) {
  const std::string storedPassword = Protect(password);
  const std::string storedMd5 = Protect(md5pwd);
  std::lock_guard lock(mutex_);
  ndb::SQLiteStatement insert = db_.Prepare(
      "INSERT OR REPLACE INTO app_user (id,phone_number,nick_name,sex,avatar,uuid,login_date,password,md5pwd) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);");
  insert.BindInt64(1, id);
  insert.BindText(2, phoneNumber);
  insert.BindText(3, nickName);
  insert.BindInt(4, sex);
  insert.BindText(5, avatar);
  insert.BindText(6, uuid);
  insert.BindText(7, loginDate);
  insert.BindText(8, storedPassword);
  insert.BindText(9, storedMd5);
  insert.Step();
  return insert.IsDone();
}

bool UserDB::SaveUser(const UserRecord& record) {
  return SaveUser(record.id, record.phoneNumber, record.sex, record.uuid, record.nickName, record.avatar,
                  record.loginDate, record.password, record.md5pwd);
}

bool UserDB::DeleteUser(const std::string& phoneNumber) {
  std::lock_guard lock(mutex_);
  ndb::SQLiteStatement remove = db_.Prepare("DELETE FROM app_user WHERE phone_number=?");
  remove.BindText(1, phoneNumber);
  remove.Step();
  return remove.IsDone();
}

UserRecord UserDB::ReadRow(const ndb::SQLiteStatement& row) {
  UserRecord user;
  user.id = row.GetInt64(0);
  user.phoneNumber = row.GetText(1);
  user.nickName = row.GetText(2);
  user.sex = row.GetInt(3);
  user.avatar = row.GetText(4);
  user.uuid = row.GetText(5);
  user.loginDate = row.GetText(6);
  user.password = Unprotect(row.GetText(7));
  user.md5pwd = Unprotect(row.GetText(8));
  return user;
}

bool UserDB::GetRecentUsers(std::vector<UserRecord>& users) {
  users.clear();
  std::lock_guard lock(mutex_);
  // Sign-ins within one second tie on the date; the row written last (a new rowid on every
  // save) comes first.
  ndb::SQLiteStatement select =
      db_.Prepare(std::string("SELECT ") + kColumns + " FROM app_user ORDER BY login_date DESC, rowid DESC LIMIT " +
                  std::to_string(kRecentLimit));
  const std::time_t now = now_();
  while (select.Step() == SQLITE_ROW) {
    UserRecord user = ReadRow(select);
    auto signedIn = ParseDateTime(user.loginDate);
    if (!signedIn || static_cast<std::int64_t>(now) - *signedIn > kPasswordLifetime) user.password.clear();
    users.push_back(std::move(user));
  }
  return select.IsDone();
}

bool UserDB::GetUser(const std::string& phoneNumber, UserRecord& user) {
  std::lock_guard lock(mutex_);
  ndb::SQLiteStatement select =
      db_.Prepare(std::string("SELECT ") + kColumns + " FROM app_user WHERE phone_number=?");
  select.BindText(1, phoneNumber);
  if (select.Step() != SQLITE_ROW) return false;
  user = ReadRow(select);
  return true;
}
