#include "core/store/sqlite_db.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <utility>

namespace ndb {

SQLiteStatement::~SQLiteStatement() { Finalize(); }

SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)), done_(other.done_) {}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept {
  if (this != &other) {
    Finalize();
    statement_ = std::exchange(other.statement_, nullptr);
    done_ = other.done_;
  }
  return *this;
}

int SQLiteStatement::BindInt64(int index, std::int64_t value) {
  return statement_ ? sqlite3_bind_int64(statement_, index, value) : SQLITE_MISUSE;
}

int SQLiteStatement::BindInt(int index, int value) {
  return statement_ ? sqlite3_bind_int(statement_, index, value) : SQLITE_MISUSE;
}

int SQLiteStatement::BindText(int index, std::string_view text) {
  if (!statement_) return SQLITE_MISUSE;
  return sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

int SQLiteStatement::Step() {
  if (!statement_) return SQLITE_MISUSE;
  int rc = sqlite3_step(statement_);
  done_ = rc == SQLITE_DONE;
  return rc;
}

std::int64_t SQLiteStatement::GetInt64(int column) const {
  return statement_ ? sqlite3_column_int64(statement_, column) : 0;
}

int SQLiteStatement::GetInt(int column) const { return statement_ ? sqlite3_column_int(statement_, column) : 0; }

std::string SQLiteStatement::GetText(int column) const {
  if (!statement_) return {};
  const auto* text = sqlite3_column_text(statement_, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

void SQLiteStatement::Finalize() {
  if (statement_) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
}

SQLiteDB::~SQLiteDB() { Close(); }

bool SQLiteDB::Open(const std::string& path, std::string_view key) {
  Close();
  openError_ = SQLITE_OK;
  openErrorText_.clear();
  sqlite3* db = nullptr;
  auto fail = [&](int rc) {
    openError_ = rc;
    openErrorText_ = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return false;
  };
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  if (!key.empty()) {
    int size = static_cast<int>(key.size());
    if (sqlite3_key(db, key.data(), size) != SQLITE_OK && (rc = sqlite3_rekey(db, key.data(), size)) != SQLITE_OK) {
      return fail(rc);
    }
  }
  // Another running copy may be writing; wait a little rather than fail at once (and
  // rather than take its lock for damage).
  sqlite3_busy_timeout(db, 2000);
  // Keying never checks the key; reading does. Until this read succeeds nothing may be
  // written, or a wrong key would be taken for an empty database.
  sqlite3_stmt* probe = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master;", -1, &probe, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(probe);
  sqlite3_finalize(probe);
  if (rc != SQLITE_ROW) return fail(rc);
  db_ = db;
  return true;
}

bool SQLiteDB::CheckIntegrity() {
  if (db_ == nullptr) return false;
  sqlite3_stmt* check = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check;", -1, &check, nullptr);
  std::string verdict;
  if (rc == SQLITE_OK && (rc = sqlite3_step(check)) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(check, 0);
    verdict = text != nullptr ? reinterpret_cast<const char*>(text) : "";
  }
  sqlite3_finalize(check);
  if (rc == SQLITE_ROW && verdict == "ok") return true;
  const int primary = rc & 0xff;
  // A check that could not run for want of the file (a lock, an I/O error) says nothing
  // about its content.
  openError_ = rc == SQLITE_ROW || primary == SQLITE_NOTADB ? SQLITE_CORRUPT : rc;
  openErrorText_ = rc == SQLITE_ROW ? verdict : sqlite3_errmsg(db_);
  Close();
  return false;
}

bool SQLiteDB::OpenFailedOnContent() const {
  const int primary = openError_ & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

void SQLiteDB::Close() {
  if (db_ != nullptr) {
    sqlite3_interrupt(db_);
    if (sqlite3_close_v2(db_) == SQLITE_OK) db_ = nullptr;
  }
}

int SQLiteDB::Exec(const std::string& sql) {
  if (db_ == nullptr) return SQLITE_MISUSE;
  return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

SQLiteStatement SQLiteDB::Prepare(const std::string& sql) {
  if (db_ == nullptr) return SQLiteStatement();
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return SQLiteStatement();
  }
  return SQLiteStatement(statement);
}

bool SQLiteDB::HasColumn(std::string_view table, std::string_view column) {
  // The table name cannot be a bound parameter here; accept plain identifiers only.
  if (table.empty()) return false;
  for (char c : table) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  SQLiteStatement info = Prepare("PRAGMA TABLE_INFO(" + std::string(table) + ")");
  while (info.Step() == SQLITE_ROW) {
    if (info.GetText(1) == column) return true;
  }
  return false;
}

std::string SQLiteDB::LastError() const {
  if (db_ != nullptr) return sqlite3_errmsg(db_);
  return openErrorText_.empty() ? std::string("database not open") : openErrorText_;
}

}  // namespace ndb
