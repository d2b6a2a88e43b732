#include "core/config_manager.h"

#include <openssl/rand.h>

#include <cstdio>
#include <system_error>

#include "core/process_singleton.h"
#include "core/storage_manager.h"
#include "base/text_convert.h"
#include "core/user_db.h"
#include "core/user_settings.h"
#include "os/data_protection.h"
#include "os/file_io.h"
#include "os/known_folders.h"
#include "os/profile_file.h"

namespace fs = std::filesystem;

namespace {

using Singleton = ProcessSingleton<ConfigManager>;

bool IsHttpUrl(std::string_view url) {
  return (url.starts_with("http://") && url.size() > 7) || (url.starts_with("https://") && url.size() > 8);
}

std::string UrlSetting(const fs::path& ini, const char* key, const char* fallback) {
  std::string url = os::GetProfileString(ini, "CONFIG", key, "");
  while (url.ends_with('/')) url.pop_back();
  return IsHttpUrl(url) ? url : std::string(fallback);
}

bool IsDatabaseKey(std::string_view key) {
  if (key.size() != 32) return false;
  for (char c : key) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string RandomHexKey() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  std::string hex;
  char pair[3];
  for (unsigned char b : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  return hex;
}

// The per-user database key kept protected in `file`, created on first use. Empty when
// the file holds something unusable: a new key would make the existing database
// unreadable for good, so the file is never replaced.
std::string LoadOrCreateDatabaseKey(const fs::path& file) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string stored;
    os::ReadStatus status = os::ReadWholeFile(file, &stored);
    if (status == os::ReadStatus::kOk) {
      std::string key;
      if (os::UnprotectText(stored, &key) == os::UnprotectResult::kFailed || !IsDatabaseKey(key)) return {};
      return key;
    }
    if (status == os::ReadStatus::kFailed) return {};
    std::string key = RandomHexKey();
    auto protectedKey = key.empty() ? std::nullopt : os::ProtectText(key);
    if (!protectedKey) return {};
    if (os::CreateFileExclusively(file, *protectedKey, 0600)) return key;
    // Another copy created it first: read theirs.
  }
  return {};
}

std::string AccountLockName(std::wstring_view mobile) {
  return std::string(ConfigManager::kAccountLockPrefix) + "-" + WideToUtf8(mobile);
}

}  // namespace

ConfigManager& ConfigManager::GetInstance() {
  return Singleton::Get([] {
    return std::make_unique<ConfigManager>(os::GetKnownFolder(os::KnownFolder::kProgram),
                                           os::GetKnownFolder(os::KnownFolder::kLocalAppData));
  });
}

void ConfigManager::ResetInstanceForTesting() { Singleton::Reset(); }

ConfigManager::ConfigManager(fs::path programDir, fs::path localDataRoot)
    : programDir_(programDir.is_absolute() ? std::move(programDir) : fs::path()),
      localDataRoot_(localDataRoot.is_absolute() ? std::move(localDataRoot) : fs::path()) {
  if (!localDataRoot_.empty()) {
    std::error_code ec;
    fs::create_directories(localDataRoot_, ec);
  }
  const fs::path ini = GetConfigIniPath();
  std::wstring channel = Utf8ToWide(os::GetProfileString(ini, "CONFIG", "CHANNEL", "sk"));
  if (channel.size() > 259) channel.resize(259);
  channelCode_ = WideToUtf8(channel);
  transparencyDisabled_ = os::GetProfileInt(ini, "CONFIG", "DisableTransparent", 0) != 0;
  serverUrl_ = UrlSetting(ini, "SERVER_URL", kDefaultServerUrl);
  webUrl_ = UrlSetting(ini, "WEB_URL", kDefaultWebUrl);
  const std::string caFile = os::GetProfileString(ini, "CONFIG", "CA_FILE", "");
  if (!caFile.empty()) caFile_ = fs::path(caFile).is_absolute() ? fs::path(caFile) : programDir_ / caFile;
  std::string dbKey = os::GetProfileString(ini, "CONFIG", "DB_KEY", "");
  if (IsDatabaseKey(dbKey)) configuredDbKey_ = dbKey;
}

ConfigManager::~ConfigManager() = default;

std::string ConfigManager::GetServiceBaseUrl() const { return serverUrl_ + "/api"; }

std::string ConfigManager::GetWebSiteUrl() const { return webUrl_; }

std::wstring ConfigManager::GetGroupBuyingInviteUrl() const {
  return Utf8ToWide(webUrl_ + "/thousandGroupBuying?isInvite=1");
}

fs::path ConfigManager::DataSubdir(const char* name) const {
  if (localDataRoot_.empty()) return {};
  fs::path data = localDataRoot_ / "Skylet";
  return name == nullptr ? data : data / name;
}

fs::path ConfigManager::GetDataDir() const { return DataSubdir(nullptr); }
fs::path ConfigManager::GetConfigDir() const { return DataSubdir("config"); }
fs::path ConfigManager::GetCacheDir() const { return DataSubdir("cache"); }
fs::path ConfigManager::GetHeadDir() const { return DataSubdir("head"); }
fs::path ConfigManager::GetLogDir() const { return DataSubdir("log"); }

fs::path ConfigManager::GetScreenshotDir() const {
  return programDir_.empty() ? fs::path() : programDir_ / "Screenshot";
}

fs::path ConfigManager::GetConfigIniPath() const {
  return programDir_.empty() ? fs::path() : programDir_ / "config.ini";
}

std::string ConfigManager::DeviceIdFromAdapters(const std::vector<os::NetAdapter>& adapters) {
  auto address = os::FirstEthernetAddress(adapters);
  if (!address) return "unknowuser00";
  char text[18];
  std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", (*address)[0], (*address)[1], (*address)[2],
                (*address)[3], (*address)[4], (*address)[5]);
  return text;
}

std::string ConfigManager::GetDeviceId() const { return DeviceIdFromAdapters(os::ListNetAdapters()); }

std::string ConfigManager::GetComputerName() const { return os::GetComputerName(); }

std::string ConfigManager::GetDatabaseKey() const {
  if (!configuredDbKey_.empty()) return configuredDbKey_;
  std::lock_guard lock(dbKeyMutex_);
  if (dbKey_.empty()) {
    fs::path data = GetDataDir();
    if (data.empty()) return {};
    std::error_code ec;
    fs::create_directories(data, ec);
    dbKey_ = LoadOrCreateDatabaseKey(data / "app.key");
  }
  return dbKey_;
}

bool ConfigManager::IsValidMobileNumber(std::wstring_view mobile) {
  if (mobile.empty() || mobile.size() > 20) return false;
  for (wchar_t c : mobile) {
    if (c < L'0' || c > L'9') return false;
  }
  return true;
}

bool ConfigManager::IsAccountFree(std::wstring_view mobile) const {
  if (!IsValidMobileNumber(mobile)) return false;
  return !os::NamedLock::IsHeld(AccountLockName(mobile));
}

bool ConfigManager::LockAccount(std::wstring_view mobile) {
  std::lock_guard lock(accountMutex_);
  accountLock_.Release();
  signedIn_.store(true);
  return IsValidMobileNumber(mobile) && accountLock_.Acquire(AccountLockName(mobile));
}

void ConfigManager::ReleaseAccount() {
  std::lock_guard lock(accountMutex_);
  accountLock_.Release();
}

void ConfigManager::LoadUserSettings(std::wstring_view mobile) {
  fs::path file;
  fs::path folder = GetConfigDir();
  if (IsValidMobileNumber(mobile) && !folder.empty()) file = folder / (L"user_" + std::wstring(mobile) + L".xml");
  StorageManager::GetInstance().SetFilePath(file);
  LoadSettings();
}

void ConfigManager::SetCurrentUser(const UserRecord& record) {
  const std::wstring mobile = Utf8ToWide(record.phoneNumber);
  LoadUserSettings(mobile);

  StorageManager::Batch signIn;
  signIn.SetString(settings_key::kPhoneNumber, record.phoneNumber);
  // The file keeps the low 32 bits of the id, as files written before rely on.
  signIn.SetInt(settings_key::kId, static_cast<int>(static_cast<std::uint32_t>(record.id)));
  signIn.SetString(settings_key::kUuid, record.uuid);
  signIn.SetString(settings_key::kToken, record.token);
  StorageManager::GetInstance().Commit(signIn);

  LockAccount(mobile);
  UserDB::GetInstance().SaveUser(record);
  SetUserRecord(record);
}

void ConfigManager::SetUserRecord(const UserRecord& record) {
  std::lock_guard lock(userMutex_);
  currentUser_ = record;
}

UserRecord ConfigManager::GetUserRecord() const {
  std::lock_guard lock(userMutex_);
  return currentUser_;
}
