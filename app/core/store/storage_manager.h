#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The per-user settings of the current account: one XML file per account
// ("userDefaultRoot" root, one child element per key holding its value as text), with
// typed getters and setters. Every operation reads the file anew; every write replaces
// the whole file atomically. Operations hold one lock, so the UI thread and the net
// thread may use the store at once.
//
// Values: bool "true"/"false" (only "true" reads as true); int "%d", read from its
// leading decimal integer; double "%f", read as a decimal number; text as is. The key
// "token" is stored protected for the current user and handed back plain.
//
// A getter returns its default when no file is selected, the file is missing,
// unreadable or not well-formed, the key is missing or has no text, or the key is not a
// valid element name. Setters do nothing in those cases, except that a file that is not
// well-formed is moved aside (renamed to "<file>.corrupt", ".corrupt.1", ...) before the
// first write replaces it. A write that is not kept says so in the log.
class StorageManager {
 public:
  // Values to write together, in order, in one replacement of the file.
  class Batch {
   public:
    void SetBool(std::string_view key, bool value);
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetDouble(std::string_view key, double value);
    void SetString(std::string_view key, std::string_view value);

   private:
    friend class StorageManager;
    std::vector<std::pair<std::string, std::string>> values_;
  };

  // The values of the file at one moment, for reading many keys at once.
  class Snapshot {
   public:
    bool GetBool(std::string_view key, bool fallback) const;
    int GetInt(std::string_view key, int fallback) const;
    float GetFloat(std::string_view key, float fallback) const;
    double GetDouble(std::string_view key, double fallback) const;
    std::string GetString(std::string_view key, std::string_view fallback) const;

   private:
    friend class StorageManager;
    const std::string* Find(std::string_view key) const;
    // The first element of each name: its text, or nothing when its first child is not text.
    std::map<std::string, std::optional<std::string>, std::less<>> values_;
  };

  static StorageManager& GetInstance();
  static void ResetInstanceForTesting();

  StorageManager() = default;
  virtual ~StorageManager() = default;
  StorageManager(const StorageManager&) = delete;
  StorageManager& operator=(const StorageManager&) = delete;

  virtual bool GetBool(std::string_view key, bool fallback);
  virtual int GetInt(std::string_view key, int fallback);
  virtual float GetFloat(std::string_view key, float fallback);
  virtual double GetDouble(std::string_view key, double fallback);
  virtual std::string GetString(std::string_view key, std::string_view fallback);
  virtual void SetBool(std::string_view key, bool value);
  virtual void SetInt(std::string_view key, int value);
  virtual void SetFloat(std::string_view key, float value);
  virtual void SetDouble(std::string_view key, double value);
  virtual void SetString(std::string_view key, std::string_view value);
  // Every write is on disk when the setter returns; nothing is left to flush.
  virtual void Flush() {}
  virtual void Remove(std::string_view key);

  // Selects the current account's file (absolute path; anything else selects no file).
  // A file that does not exist yet is created with an empty root, its folder too.
  void SetFilePath(const std::filesystem::path& path);
  std::filesystem::path GetFilePath() const;
  std::string GetStringOrEmpty(std::string_view key) { return GetString(key, ""); }

  Snapshot Read() const;
  // Writes the batch in one replacement of the file; false when nothing was written.
  bool Commit(const Batch& batch);

  // Element names the store accepts as keys: a letter or '_' first, then letters,
  // digits, '_', '-' or '.', at most 200 characters.
  static bool IsValidKey(std::string_view key);

 private:
  mutable std::mutex mutex_;
  std::filesystem::path path_;
};
