#include "core/config_manager.h"

#include <cstdio>
#include <system_error>

#include "base/text_convert.h"
#include "browser/browser_runtime.h"
#include "core/database_key.h"
#include "core/process_singleton.h"
#include "core/profile.h"
#include "core/storage_manager.h"
#include "core/user_db.h"
#include "core/user_settings.h"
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

fs::path AbsoluteOrEmpty(fs::path folder) { return folder.is_absolute() ? std::move(folder) : fs::path(); }

// `name` in the program folder when the program can write there, else in `fallbackRoot`.
fs::path BesideProgramOr(const fs::path& programDir, const char* name, const fs::path& fallbackRoot) {
  if (!programDir.empty() && os::IsWritableFolder(programDir / name)) return programDir / name;
  return fallbackRoot.empty() ? fs::path() : fallbackRoot / name;
}

std::string AccountLockName(std::wstring_view mobile) {
  return std::string(ConfigManager::kAccountLockPrefix) + "-" + WideToUtf8(mobile);
}

}  // namespace

ConfigManager& ConfigManager::GetInstance() {
  return Singleton::Get([] {
    auto config = std::make_unique<ConfigManager>(
        os::GetKnownFolder(os::KnownFolder::kProgram), os::GetKnownFolder(os::KnownFolder::kLocalAppData),
        os::GetKnownFolder(os::KnownFolder::kConfig), os::GetKnownFolder(os::KnownFolder::kCache));
    // The stores below learn their places from the configuration; they never ask it.
    CProfile::SetPath(config->GetConfigIniPath());
    const fs::path data = config->GetDataDir();
    UserDB::SetLocation(data.empty() ? fs::path() : data / "app.db", config->configuredDbKey_);
    return config;
  });
}

void ConfigManager::ResetInstanceForTesting() {
  Singleton::Reset();
  CProfile::SetPath({});
  UserDB::SetLocation({}, {});
}

ConfigManager::ConfigManager(fs::path programDir, fs::path localDataRoot, fs::path configRoot, fs::path cacheRoot)
    : programDir_(AbsoluteOrEmpty(std::move(programDir))), localDataRoot_(AbsoluteOrEmpty(std::move(localDataRoot))) {
  if (!localDataRoot_.empty()) {
    std::error_code ec;
    fs::create_directories(localDataRoot_, ec);
  }
  configRoot = AbsoluteOrEmpty(std::move(configRoot));
  cacheRoot = AbsoluteOrEmpty(std::move(cacheRoot));
  std::error_code ec;
  if (!programDir_.empty() && (configRoot.empty() || fs::exists(programDir_ / "config.ini", ec))) {
    configIni_ = programDir_ / "config.ini";
  } else if (!configRoot.empty()) {
    configIni_ = configRoot / "Skylet" / "config.ini";
  }
  screenshotDir_ = BesideProgramOr(programDir_, "Screenshot", GetDataDir());
  browserCacheDir_ = BesideProgramOr(programDir_, browser::BrowserRuntime::kCacheFolderName,
                                     cacheRoot.empty() ? fs::path() : cacheRoot / "Skylet");

  const fs::path ini = GetConfigIniPath();
  std::wstring channel = Utf8ToWide(os::GetProfileString(ini, "CONFIG", "CHANNEL", "sk"));
  if (channel.size() > 259) channel.resize(259);
  channelCode_ = WideToUtf8(channel);
  transparencyDisabled_ = os::GetProfileInt(ini, "CONFIG", "DisableTransparent", 0) != 0;
  serverUrl_ = UrlSetting(ini, "SERVER_URL", kDefaultServerUrl);
  webUrl_ = UrlSetting(ini, "WEB_URL", kDefaultWebUrl);
  staticSiteUrl_ = UrlSetting(ini, "STATIC_URL", kDefaultStaticUrl);
  chatUrl_ = os::GetProfileString(ini, "CONFIG", "CHAT_URL", "");
  if (!IsHttpUrl(chatUrl_)) chatUrl_.clear();
  chatKey_ = os::GetProfileString(ini, "CONFIG", "CHAT_KEY", "");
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
    const fs::path data = GetDataDir();
    if (data.empty()) return {};
    dbKey_ = LoadOrCreateDatabaseKey(data / "app.db", {});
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
  ++lockGeneration_;
  signedIn_.store(true);
  return IsValidMobileNumber(mobile) && accountLock_.Acquire(AccountLockName(mobile));
}

void ConfigManager::ReleaseAccount() {
  std::lock_guard lock(accountMutex_);
  accountLock_.Release();
}

std::uint64_t ConfigManager::AccountLockGeneration() const {
  std::lock_guard lock(accountMutex_);
  return lockGeneration_;
}

bool ConfigManager::ReleaseAccountOf(std::uint64_t generation) {
  std::lock_guard lock(accountMutex_);
  if (generation != lockGeneration_) return false;
  signedIn_.store(false);
  accountLock_.Release();
  return true;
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

void ConfigManager::LoadSettings() {
  UserSettings& settings = UserSettings::GetInstance();
  settings.LoadFrom(StorageManager::GetInstance().Read());
  ApplyPreviewQuality(settings.previewQuality);
}

void ConfigManager::SaveSettings() {
  StorageManager::Batch batch;
  UserSettings::GetInstance().SaveTo(batch);
  StorageManager::GetInstance().Commit(batch);
}

void ConfigManager::SetUserRecord(const UserRecord& record) {
  std::lock_guard lock(userMutex_);
  currentUser_ = record;
}

UserRecord ConfigManager::GetUserRecord() const {
  std::lock_guard lock(userMutex_);
  return currentUser_;
}
