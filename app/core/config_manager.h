#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/user_record.h"
#include "os/named_lock.h"
#include "os/net_adapters.h"

// The process-wide configuration of the client: where the program and its data live,
// the service and web-site addresses, the client version, the channel code and
// transparency switch from config.ini, the device id, the computer name, the
// per-account lock with the signed-in flag, and the record of the signed-in user.
//
// App-wide settings live in config.ini beside the program, section [CONFIG]:
//   CHANNEL             channel code, default "sk"
//   DisableTransparent  non-zero turns layered-window transparency and shadows off
//   SERVER_URL          the service's server address (http or https), default kDefaultServerUrl
//   WEB_URL             the service's web site, default kDefaultWebUrl
//   CA_FILE             certificates (PEM) of the authorities every TLS client of the
//                       program trusts; a relative path is taken from the program folder;
//                       empty: the system's store. Verification stays on either way.
//   DB_KEY              key of the account database (32 lower-case hex characters); when
//                       absent, a random key made for this user on first use is kept
//                       protected in the data folder ("app.key")
class ConfigManager {
 public:
  static constexpr const char* kDefaultServerUrl = "http://127.0.0.1:18080";
  static constexpr const char* kDefaultWebUrl = "http://127.0.0.1:18080";
  static constexpr const char* kAccountLockPrefix = "E65D23B5-ECC0-962C-4808-AD89F7686414";

  // The one instance, built on first use from the desktop's folders.
  static ConfigManager& GetInstance();
  // Tests only: the next GetInstance builds a fresh instance (folders read anew).
  static void ResetInstanceForTesting();

  // Reads config.ini once, from `programDir`; creates `localDataRoot` when missing.
  // Either folder may be empty (it could not be named): the folders built from it are
  // then empty too, and nothing is created.
  ConfigManager(std::filesystem::path programDir, std::filesystem::path localDataRoot);
  virtual ~ConfigManager();
  ConfigManager(const ConfigManager&) = delete;
  ConfigManager& operator=(const ConfigManager&) = delete;

  // The service's server address followed by "/api"; request paths are appended to it.
  std::string GetServiceBaseUrl() const;
  // The service's web-site address (no trailing '/').
  std::string GetWebSiteUrl() const;
  std::wstring GetGroupBuyingInviteUrl() const;
  std::string GetVersion() const { return "1.0.89"; }
  std::wstring GetExeName() const { return L"Skylet.exe"; }

  // Folders, without a trailing separator; nothing is created by these calls.
  std::filesystem::path GetProgramDir() const { return programDir_; }
  std::filesystem::path GetDataDir() const;        // <local data root>/Skylet: app.db
  std::filesystem::path GetConfigDir() const;      // .../config: user_<mobile>.xml
  std::filesystem::path GetCacheDir() const;       // .../cache
  std::filesystem::path GetHeadDir() const;        // .../head: avatars
  std::filesystem::path GetLogDir() const;         // .../log
  std::filesystem::path GetScreenshotDir() const;  // <program folder>/Screenshot
  std::filesystem::path GetConfigIniPath() const;  // <program folder>/config.ini

  // The CA_FILE setting as a path; empty: the system's certificate store.
  std::filesystem::path GetCaFile() const { return caFile_; }

  std::string GetChannelCode() const { return channelCode_; }
  bool IsTransparencyDisabled() const { return transparencyDisabled_; }

  // The first usable Ethernet address as "%02x-%02x-%02x-%02x-%02x-%02x", else
  // "unknowuser00"; computed anew on every call.
  std::string GetDeviceId() const;
  static std::string DeviceIdFromAdapters(const std::vector<os::NetAdapter>& adapters);
  std::string GetComputerName() const;

  // The key of the account database; empty when none can be had.
  std::string GetDatabaseKey() const;

  // A mobile number that may name a file or a lock: 1 to 20 ASCII digits.
  static bool IsValidMobileNumber(std::wstring_view mobile);

  // True when no running copy of the client holds the account's lock. A number that
  // is not valid is never free.
  bool IsAccountFree(std::wstring_view mobile) const;
  // Releases any held lock and takes this account's; marks the client signed in (the
  // sign-in completes even when the lock is taken). True when the lock is now held.
  bool LockAccount(std::wstring_view mobile);
  // Releases the held account lock, if any (sign-out, main window destroyed).
  void ReleaseAccount();
  bool IsSignedIn() const { return signedIn_.load(); }
  void SetSignedIn(bool signedIn) { signedIn_.store(signedIn); }

  // Points the settings store at the account's file and loads the settings record.
  void LoadUserSettings(std::wstring_view mobile);
  // Completes a sign-in: loads the account's settings, writes the sign-in keys, takes
  // the account lock, saves the account row and makes the record current.
  void SetCurrentUser(const UserRecord& record);
  void SetUserRecord(const UserRecord& record);
  UserRecord GetUserRecord() const;
  void GetUserRecord(UserRecord& out) const { out = GetUserRecord(); }

  // The settings record from and to the current settings file (defined with UserSettings).
  void LoadSettings();
  void SaveSettings();

 private:
  std::filesystem::path DataSubdir(const char* name) const;

  const std::filesystem::path programDir_;
  const std::filesystem::path localDataRoot_;
  std::string serverUrl_;
  std::string webUrl_;
  std::string configuredDbKey_;
  std::filesystem::path caFile_;
  std::string channelCode_;
  bool transparencyDisabled_ = false;

  mutable std::mutex userMutex_;  // guards currentUser_ only
  UserRecord currentUser_;

  std::mutex accountMutex_;  // guards accountLock_
  os::NamedLock accountLock_;
  std::atomic<bool> signedIn_{false};

  mutable std::mutex dbKeyMutex_;
  mutable std::string dbKey_;
};
