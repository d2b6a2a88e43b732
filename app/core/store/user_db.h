#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/store/sqlite_db.h"
#include "core/model/user_record.h"

// The accounts that have signed in on this computer: table app_user of the keyed
// database app.db in the data folder. The sign-in window lists the recent ones and
// fills in a remembered number and password; account switching offers them. Passwords
// (password and md5pwd) are stored protected for the current user and read back plain,
// whether a row holds them protected or, from before, plain.
class UserDB {
 public:
  using Clock = std::function<std::time_t()>;

  // A remembered password is offered for this long after the sign-in (seconds).
  static constexpr std::int64_t kPasswordLifetime = 604800;
  static constexpr int kRecentLimit = 10;

  // The one instance, opened on first use at the place last given to SetLocation (the
  // configuration gives it when it is built); before that it opens nothing.
  static UserDB& GetInstance();
  static void ResetInstanceForTesting();
  // The database file of the one instance and the key setting (see
  // LoadOrCreateDatabaseKey); an empty file opens nothing.
  static void SetLocation(std::filesystem::path file, std::string configuredKey);

  // Opens the database at `file` with `key` (32 hex characters; an empty key opens
  // nothing, so the file is never opened unencrypted) and brings its table up to date.
  // The file and its folder are the user's alone. A file the key cannot open (damaged,
  // not a database, made under another key) is moved aside ("app.db.corrupt",
  // ".corrupt.1", ...; never deleted, so it can still be recovered with its key) and a new
  // empty database takes its place, with the reason logged once. `now` gives the current
  // time for the password rule.
  UserDB(std::filesystem::path file, std::string key, Clock now = nullptr);
  virtual ~UserDB();
  UserDB(const UserDB&) = delete;
  UserDB& operator=(const UserDB&) = delete;

  // Whether the open and every migration statement succeeded.
  bool IsOpen() const { return opened_; }

  // Inserts the row, replacing one with the same id or the same mobile number. True when
  // the statement ran to completion.
  bool SaveUser(std::int64_t id, const std::string& phoneNumber, int sex, const std::string& uuid,
                const std::string& nickName, const std::string& avatar, const std::string& loginDate,
                const std::string& password, const std::string& md5pwd);
  bool SaveUser(const UserRecord& record);
  bool DeleteUser(const std::string& phoneNumber);
  // Up to 10 rows, newest login date first; the password of a row signed in more than
  // 7 days ago (or at a date that cannot be read) comes back empty, md5pwd stays.
  bool GetRecentUsers(std::vector<UserRecord>& users);
  // Fills `user` from the row of that number; false, leaving `user` untouched, when none.
  bool GetUser(const std::string& phoneNumber, UserRecord& user);

 private:
  bool Open();
  bool OpenPrivateFile();
  static UserRecord ReadRow(const ndb::SQLiteStatement& row);

  const std::filesystem::path file_;
  const std::string key_;
  const Clock now_;
  std::mutex mutex_;  // held by every query from prepare to finalize
  ndb::SQLiteDB db_;
  bool opened_ = false;
};
