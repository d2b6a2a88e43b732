#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// Small wrappers over a page-encrypted SQLite connection and a prepared statement.
namespace ndb {

class SQLiteStatement {
 public:
  SQLiteStatement() = default;
  explicit SQLiteStatement(sqlite3_stmt* statement) : statement_(statement) {}
  virtual ~SQLiteStatement();
  SQLiteStatement(SQLiteStatement&& other) noexcept;
  SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
  SQLiteStatement(const SQLiteStatement&) = delete;
  SQLiteStatement& operator=(const SQLiteStatement&) = delete;

  bool IsValid() const { return statement_ != nullptr; }

  // Parameters are numbered from 1. Each returns the SQLite result code.
  int BindInt64(int index, std::int64_t value);
  int BindInt(int index, int value);
  int BindText(int index, std::string_view text);

  // Runs one step: SQLITE_ROW, SQLITE_DONE (then IsDone is true) or an error code.
  int Step();
  bool IsDone() const { return done_; }

  // Columns are numbered from 0; NULL reads as 0 or empty text.
  std::int64_t GetInt64(int column) const;
  int GetInt(int column) const;
  std::string GetText(int column) const;

  void Finalize();

 private:
  sqlite3_stmt* statement_ = nullptr;
  bool done_ = false;
};

class SQLiteDB {
 public:
  SQLiteDB() = default;
  virtual ~SQLiteDB();
  SQLiteDB(const SQLiteDB&) = delete;
  SQLiteDB& operator=(const SQLiteDB&) = delete;

  // Opens (creating when missing) the database at the UTF-8 path for reading and
  // writing, in serialised threading mode, and keys it when `key` is not empty. The open
  // succeeds only when the database can then be read, so a wrong key (or a plain file
  // opened with a key, or the reverse) fails here and leaves the file untouched.
  bool Open(const std::string& path, std::string_view key);
  // Reads every page and checks the structure ("PRAGMA quick_check"): damage that the
  // open's first read does not reach shows here. On damage the connection is closed and
  // OpenFailedOnContent is true.
  bool CheckIntegrity();
  // After a failed Open or CheckIntegrity: true when the file itself is unusable under the key (not a
  // database, damaged, or made under another key), as opposed to one that could not be
  // reached (missing folder, no permission, locked by another copy).
  bool OpenFailedOnContent() const;
  // Interrupts a running statement and closes the connection.
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  // Runs SQL without results; the SQLite result code (SQLITE_MISUSE when not open).
  int Exec(const std::string& sql);
  // A prepared statement; invalid when not open or the SQL does not compile.
  SQLiteStatement Prepare(const std::string& sql);
  // True when the table has a column of exactly that name.
  bool HasColumn(std::string_view table, std::string_view column);
  // The last error of the connection, or of the failed Open when not open.
  std::string LastError() const;

 private:
  sqlite3* db_ = nullptr;
  int openError_ = 0;  // the SQLite result code of the last failed Open
  std::string openErrorText_;
};

}  // namespace ndb
