#include "core/store/config_manager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "base/text_convert.h"
#include "browser/browser_runtime.h"
#include "core/store/database_key.h"
#include "core/util/process_singleton.h"
#include "core/store/profile.h"
#include "core/store/storage_manager.h"
#include "core/store/user_db.h"
#include "core/store/user_settings.h"
#include "core/threads/thread_id.h"
#include "os/file_io.h"
#include "os/known_folders.h"
#include "os/os_log.h"
#include "os/profile_file.h"
#include "ui/base/task_threads.h"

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

bool IsUtf8Text(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0) return false;
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool HasConfigSection(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = Trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.size() < 2 || line.front() != '[' || line.back() != ']') continue;
        line = Trimmed(line.substr(1, line.size() - 2));
        if (line.size() == 6 && std::equal(line.begin(), line.end(), "CONFIG", [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == b;
            })) {
            return true;
        }
    }
    return false;
}

// Why an existing config.ini gives no settings at all; empty when it can be read (or does
// not exist, which is how the production set-up runs).
std::string WhyConfigUnread(const fs::path& ini) {
    if (ini.empty()) return {};
    std::string content;
    switch (os::ReadWholeFile(ini, &content)) {
        case os::ReadStatus::kMissing:
            return {};
        case os::ReadStatus::kFailed:
            return "it cannot be opened";
        case os::ReadStatus::kOk:
            break;
    }
    if (content.size() > os::kProfileFileMaxBytes) content.resize(os::kProfileFileMaxBytes);
    if (content.find_first_not_of(" \t\r\n") == std::string::npos) return {};  // empty: nothing set
    if (!IsUtf8Text(content)) return "it is not UTF-8 text";
    if (!HasConfigSection(content)) return "it has no [CONFIG] section";
    return {};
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
  ReportDefaultedSettings(ini);
}

void ConfigManager::ReportDefaultedSettings(const fs::path& ini) {
    // A configuration that is silently replaced sends the user to the production service
    // with nothing but a network error to go by: what was not taken is said once.
    std::string defaulted;
    auto add = [&defaulted](const char* key, const std::string& value) {
        defaulted += (defaulted.empty() ? "" : ", ") + std::string(key) + "=" + value;
    };
    if (const std::string why = WhyConfigUnread(ini); !why.empty()) {
        add("SERVER_URL", serverUrl_);
        add("WEB_URL", webUrl_);
        add("STATIC_URL", staticSiteUrl_);
        add("CHANNEL", channelCode_);
        add("DB_KEY", "(the per-user key)");
        configProblem_ = "config.ini \"" + ini.string() + "\" could not be read (" + why + "); defaulted: " + defaulted;
    } else {
        // A readable file whose address is not one: that value alone falls back.
        const std::pair<const char*, const std::string*> urls[] = {
            {"SERVER_URL", &serverUrl_}, {"WEB_URL", &webUrl_}, {"STATIC_URL", &staticSiteUrl_}};
        for (const auto& [key, value] : urls) {
            std::string given = os::GetProfileString(ini, "CONFIG", key, "");
            while (given.ends_with('/')) given.pop_back();
            if (!given.empty() && !IsHttpUrl(given)) add(key, *value);
        }
        if (!defaulted.empty()) {
            configProblem_ =
                "config.ini \"" + ini.string() + "\" has addresses that are not http(s); defaulted: " + defaulted;
        }
    }
    if (!configProblem_.empty()) os::LogWarning("%s", configProblem_.c_str());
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
    // What was changed in memory since the last load belongs to the file in use: it is
    // stored there before another account's file (or the same one again) is read over it.
    if (!StorageManager::GetInstance().GetFilePath().empty()) SaveSettings();
    fs::path file;
    fs::path folder = GetConfigDir();
    if (IsValidMobileNumber(mobile) && !folder.empty()) file = folder / (L"user_" + std::wstring(mobile) + L".xml");
    StorageManager::GetInstance().SetFilePath(file);
    LoadSettings();
}

void ConfigManager::SetCurrentUser(const UserRecord& record) {
    // The settings record is the UI thread's, which reads it at any moment: a sign-in answered
    // on another thread completes there, in order before anything posted there after it. With
    // no UI thread to take it (the program's start, tests of the store alone) it runs here.
    if (!nbase::TaskThreads::IsOnThread(kThreadUI) &&
        nbase::TaskThreads::Post(kThreadUI, [this, record] { SetCurrentUser(record); }))
        return;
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
