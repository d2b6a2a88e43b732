#pragma once

#include <cstdint>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/app_version.h"
#include "core/model/user_record.h"
#include "os/named_lock.h"
#include "os/net_adapters.h"

// The process-wide configuration of the client: where the program and its data live,
// the service and web-site addresses, the client version, the channel code and
// transparency switch from config.ini, the device id, the computer name, the
// per-account lock with the signed-in flag, and the record of the signed-in user.
//
// App-wide settings live in config.ini beside the program when the program folder holds
// one, else in <user config folder>/Skylet/config.ini (an installed program's folder is
// read-only); section [CONFIG]:
//   CHANNEL             channel code, default "sk"
//   DisableTransparent  non-zero turns layered-window transparency and shadows off
//   SERVER_URL          the service's server address (http or https), default kDefaultServerUrl
//   WEB_URL             the service's web site, default kDefaultWebUrl
//   STATIC_URL          the base address of the service's static pages (agreements and
//                       the like), default kDefaultStaticUrl
//   CA_FILE             certificates (PEM) of the authorities every TLS client of the
//                       program trusts; a relative path is taken from the program folder;
//                       empty: the system's store. Verification stays on either way.
//   DB_KEY              key of the account database (32 lower-case hex characters); when
//                       absent, a random key made for this user on first use is kept
//                       protected in the data folder ("app.key")
//   UPDATE_SIGNER_KEY   the publisher key downloaded installers must be signed with (Base64
//                       of a DER public key, EC P-256 or RSA of 2048 bits or more); read by
//                       the update window (UpdateSignerKey); empty: no installer is started
//   CHAT_URL            the customer-service chat's visitor page (http or https, its query
//                       holding the vendor's plug-in id); empty: the chat loads nothing
//   CHAT_KEY            the key the chat visit is signed with, shared with the vendor;
//                       never logged
class ConfigManager {
 public:
  // The production service; a local stand-in is reached by setting SERVER_URL and WEB_URL.
  static constexpr const char* kDefaultServerUrl = "https://api.skylet.example";
  static constexpr const char* kDefaultWebUrl = "https://www.skylet.example";
  static constexpr const char* kDefaultStaticUrl = "https://static.skylet.example";
  static constexpr const char* kAccountLockPrefix = "E65D23B5-ECC0-962C-4808-AD89F7686414";

  // The one instance, built on first use from the desktop's folders.
  static ConfigManager& GetInstance();
  // Tests only: the next GetInstance builds a fresh instance (folders read anew).
  static void ResetInstanceForTesting();

  // Reads config.ini once, from `programDir` or else from `configRoot`; creates
  // `localDataRoot` when missing. Any folder may be empty (it could not be named): the
  // folders built from it are then empty too, and nothing is created. Without a
  // `configRoot` config.ini is looked for beside the program only.
  ConfigManager(std::filesystem::path programDir, std::filesystem::path localDataRoot,
                std::filesystem::path configRoot = {}, std::filesystem::path cacheRoot = {});
  virtual ~ConfigManager();
  ConfigManager(const ConfigManager&) = delete;
  ConfigManager& operator=(const ConfigManager&) = delete;

  // What of config.ini could not be taken and which values were defaulted instead (also
  // said once in the log and on standard error when this object was made); empty when
  // everything was read, or there is no config.ini.
  std::string GetConfigProblem() const { return configProblem_; }

  // The service's server address followed by "/api"; request paths are appended to it.
  std::string GetServiceBaseUrl() const;
  // The service's web-site address (no trailing '/').
  std::string GetWebSiteUrl() const;
  // The base address of the service's static pages (no trailing '/'), the setting
  // staticSiteUrl; pages such as "/app/auth_agreement.html" hang below it.
  std::string GetStaticSiteUrl() const { return staticSiteUrl_; }
  std::string GetChatUrl() const { return chatUrl_; }
  std::string GetChatKey() const { return chatKey_; }
  std::wstring GetGroupBuyingInviteUrl() const;
  std::string GetVersion() const { return kAppVersion; }
  std::wstring GetExeName() const { return L"Skylet.exe"; }

  // Folders, without a trailing separator; nothing is created by these calls.
  std::filesystem::path GetProgramDir() const { return programDir_; }
  std::filesystem::path GetDataDir() const;        // <local data root>/Skylet: app.db
  std::filesystem::path GetConfigDir() const;      // .../config: user_<mobile>.xml
  std::filesystem::path GetCacheDir() const;       // .../cache
  std::filesystem::path GetHeadDir() const;        // .../head: avatars
  std::filesystem::path GetLogDir() const;         // .../log
  // <program folder>/Screenshot, or <data folder>/Screenshot when the program folder
  // cannot be written.
  std::filesystem::path GetScreenshotDir() const { return screenshotDir_; }
  // <program folder>/cef_temp, or <user cache folder>/Skylet/cef_temp when the program
  // folder cannot be written.
  std::filesystem::path GetBrowserCacheDir() const { return browserCacheDir_; }
  // <program folder>/config.ini when that file is there, else <config root>/Skylet/config.ini.
  std::filesystem::path GetConfigIniPath() const { return configIni_; }

  // The CA_FILE setting as a path; empty: the system's certificate store.
  std::filesystem::path GetCaFile() const { return caFile_; }

  std::string GetChannelCode() const { return channelCode_; }
  bool IsTransparencyDisabled() const { return transparencyDisabled_; }

  // The first usable Ethernet address as "%02x-%02x-%02x-%02x-%02x-%02x", else
  // "unknowuser00"; computed anew on every call.
  std::string GetDeviceId() const;
  static std::string DeviceIdFromAdapters(const std::vector<os::NetAdapter>& adapters);
  std::string GetComputerName() const;

  // The key of the account database (see LoadOrCreateDatabaseKey); empty when none can
  // be had.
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
  // Counts the locks taken so far; a window that belongs to one sign-in keeps the count
  // it started with.
  std::uint64_t AccountLockGeneration() const;
  // Releases the lock and clears the signed-in flag only while no later sign-in took a
  // lock since `generation`: a window of the previous account going after a quick
  // account switch must not let go of the new account. True when it released.
  bool ReleaseAccountOf(std::uint64_t generation);
  bool IsSignedIn() const { return signedIn_.load(); }
  void SetSignedIn(bool signedIn) { signedIn_.store(signedIn); }

  // Stores the settings record in the file in use, if any, then points the settings store
  // at the account's file and loads the record from it.
  void LoadUserSettings(std::wstring_view mobile);
  // Completes a sign-in: loads the account's settings, writes the sign-in keys, takes
  // the account lock, saves the account row and makes the record current. On the UI
  // thread, which owns the settings record: called on another thread while a UI thread
  // runs, it is posted there and returns at once.
  void SetCurrentUser(const UserRecord& record);
  void SetUserRecord(const UserRecord& record);
  UserRecord GetUserRecord() const;
  void GetUserRecord(UserRecord& out) const { out = GetUserRecord(); }

  // The settings record from and to the current settings file.
  void LoadSettings();
  void SaveSettings();

 private:
  std::filesystem::path DataSubdir(const char* name) const;
  void ReportDefaultedSettings(const std::filesystem::path& ini);

  const std::filesystem::path programDir_;
  const std::filesystem::path localDataRoot_;
  std::filesystem::path configIni_;
  std::filesystem::path screenshotDir_;
  std::filesystem::path browserCacheDir_;
  std::string serverUrl_;
  std::string webUrl_;
  std::string staticSiteUrl_;
  std::string chatUrl_;
  std::string chatKey_;
  std::string configuredDbKey_;
  std::string configProblem_;
  std::filesystem::path caFile_;
  std::string channelCode_;
  bool transparencyDisabled_ = false;

  mutable std::mutex userMutex_;  // guards currentUser_ only
  UserRecord currentUser_;

  mutable std::mutex accountMutex_;  // guards accountLock_ and lockGeneration_
  os::NamedLock accountLock_;
  std::uint64_t lockGeneration_ = 0;  // under accountMutex_
  std::atomic<bool> signedIn_{false};

  mutable std::mutex dbKeyMutex_;
  mutable std::string dbKey_;
};
