#include "core/store/config_manager.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "config_test_env.h"
#include "testsupport/child_process.h"
#include "core/store/profile.h"
#include "base/log.h"
#include "base/text_convert.h"
#include "core/threads/misc_thread.h"
#include "ui/base/task_threads.h"
#include "ui/base/waitable_event.h"

namespace {

namespace fs = std::filesystem;
using core_test::ConfigTest;

TEST_F(ConfigTest, ConfigIniTable) {
  const std::string longChannel(300, 'c');
  const std::wstring longWide(270, L'渠');
  struct Case {
    const char* what;
    std::optional<std::string> ini;  // nothing: no file
    std::string channel;
    bool transparencyDisabled;
  } cases[] = {
      {"no file", std::nullopt, "sk", false},
      {"empty file", "", "sk", false},
      {"disabled", "[CONFIG]\nDisableTransparent=2\n", "sk", true},
      {"zero", "[CONFIG]\nDisableTransparent=0\nCHANNEL=hw\n", "hw", false},
      {"not a number", "[CONFIG]\nDisableTransparent=yes\n", "sk", false},
      {"case and blanks", "[config]\n  channel =  xiaomi \ndisabletransparent=1\n", "xiaomi", true},
      {"other section", "[OTHER]\nCHANNEL=no\nDisableTransparent=1\n", "sk", false},
      {"long channel", "[CONFIG]\nCHANNEL=" + longChannel + "\n", std::string(259, 'c'), false},
      {"long wide channel", "[CONFIG]\nCHANNEL=" + WideToUtf8(longWide) + "\n",
       WideToUtf8(std::wstring(259, L'渠')), false},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    fs::remove(programDir() / "config.ini", ec);
    if (c.ini) WriteConfigIni(*c.ini);
    ConfigManager::ResetInstanceForTesting();
    ConfigManager& config = ConfigManager::GetInstance();
    EXPECT_EQ(config.GetChannelCode(), c.channel) << c.what;
    EXPECT_EQ(config.IsTransparencyDisabled(), c.transparencyDisabled) << c.what;
  }
}

TEST_F(ConfigTest, AddressesAreSettingsWithProductionDefaults) {
  ConfigManager& defaults = ConfigManager::GetInstance();
  EXPECT_EQ(defaults.GetServiceBaseUrl(), "https://api.skylet.example/api");
  EXPECT_EQ(defaults.GetGroupBuyingInviteUrl(), L"https://www.skylet.example/thousandGroupBuying?isInvite=1");
  EXPECT_EQ(defaults.GetVersion(), "1.0.89");
  EXPECT_EQ(defaults.GetExeName(), L"Skylet.exe");
  EXPECT_EQ(defaults.GetStaticSiteUrl(), "https://static.skylet.example");

  WriteConfigIni(
      "[CONFIG]\nSERVER_URL=https://api.example.test/\nWEB_URL=ftp://bad\n"
      "STATIC_URL=http://127.0.0.1:18080//\n");
  ConfigManager::ResetInstanceForTesting();
  ConfigManager& configured = ConfigManager::GetInstance();
  EXPECT_EQ(configured.GetServiceBaseUrl(), "https://api.example.test/api");
  EXPECT_EQ(configured.GetWebSiteUrl(), "https://www.skylet.example");
  EXPECT_EQ(configured.GetStaticSiteUrl(), "http://127.0.0.1:18080");

  WriteConfigIni("[CONFIG]\nSTATIC_URL=javascript:alert(1)\n");
  ConfigManager::ResetInstanceForTesting();
  EXPECT_EQ(ConfigManager::GetInstance().GetStaticSiteUrl(), "https://static.skylet.example");
}

TEST_F(ConfigTest, FoldersHangOffTheTwoRoots) {
  ConfigManager& config = ConfigManager::GetInstance();
  EXPECT_TRUE(fs::is_directory(dataRoot())) << "the data root is created";
  EXPECT_EQ(config.GetDataDir(), dataRoot() / "Skylet");
  EXPECT_EQ(config.GetConfigDir(), dataRoot() / "Skylet" / "config");
  EXPECT_EQ(config.GetCacheDir(), dataRoot() / "Skylet" / "cache");
  EXPECT_EQ(config.GetHeadDir(), dataRoot() / "Skylet" / "head");
  EXPECT_EQ(config.GetLogDir(), dataRoot() / "Skylet" / "log");
  EXPECT_EQ(config.GetScreenshotDir(), programDir() / "Screenshot");
  EXPECT_EQ(config.GetConfigIniPath(), configRoot() / "Skylet" / "config.ini") << "none beside the program";
  EXPECT_EQ(CProfile::GetPath(), configRoot() / "Skylet" / "config.ini");
  EXPECT_FALSE(fs::exists(config.GetConfigDir())) << "getters create nothing";

  // A root that cannot be named leaves every folder built on it empty, never relative.
  ConfigManager unnamed("", "relative/root");
  EXPECT_TRUE(unnamed.GetDataDir().empty());
  EXPECT_TRUE(unnamed.GetCacheDir().empty());
  EXPECT_TRUE(unnamed.GetScreenshotDir().empty());
  EXPECT_TRUE(unnamed.GetDatabaseKey().empty());
  EXPECT_FALSE(fs::exists("relative"));
}

TEST(ConfigManagerDeviceId, FromTheAdapterList) {
  using os::NetAdapter;
  EXPECT_EQ(ConfigManager::DeviceIdFromAdapters({}), "unknowuser00");
  EXPECT_EQ(ConfigManager::DeviceIdFromAdapters({NetAdapter{"lo", true, true, {0, 0, 0, 0, 0, 1}}}), "unknowuser00");
  EXPECT_EQ(ConfigManager::DeviceIdFromAdapters({NetAdapter{"eth0", true, false, {0, 0, 0, 0, 0, 0}},
                                                 NetAdapter{"eth1", true, false, {0x0A, 0xBC, 0x00, 0xef, 0x12, 0x9F}}}),
            "0a-bc-00-ef-12-9f");
  std::string live = ConfigManager(fs::path(), fs::path()).GetDeviceId();
  EXPECT_TRUE(live == "unknowuser00" || live.size() == 17) << live;
}

TEST_F(ConfigTest, ProfileReadsAndWritesConfigIni) {
  // The file comes first: the configuration takes the one beside the program only when it is there.
  WriteConfigIni("[KEYCROSS]\nX=0.25\nWIDTH=120\n[CONFIG]\nCHANNEL=" + std::string(300, 'x') + "\n");
  ConfigManager::GetInstance();  // gives the reader its path, as start-up does
  EXPECT_EQ(CProfile::GetString(L"config", L"channel", L"sk"), std::wstring(259, L'x'));
  EXPECT_EQ(CProfile::GetString(L"CONFIG", L"MISSING", std::wstring(300, L'd')), std::wstring(259, L'd'));
  EXPECT_EQ(CProfile::GetInt(L"KEYCROSS", L"WIDTH", 0), 120);
  EXPECT_DOUBLE_EQ(CProfile::GetDouble(L"KEYCROSS", L"X", 0), 0.25);
  EXPECT_TRUE(CProfile::WriteDouble(L"KEYPRESS1", L"Y", 0.5));
  EXPECT_EQ(CProfile::GetString(L"KEYPRESS1", L"Y", L""), L"0.500000");
  EXPECT_DOUBLE_EQ(CProfile::GetDouble(L"KEYPRESS1", L"Y", 0), 0.5);
  EXPECT_TRUE(CProfile::WriteString(L"CONFIG", L"SHOW_TOOLBAR", L"1"));
  EXPECT_EQ(CProfile::GetInt(L"CONFIG", L"SHOW_TOOLBAR", 0), 1);
  EXPECT_TRUE(CProfile::WriteString(L"KEYCROSS", L"X", L"abc"));
  EXPECT_DOUBLE_EQ(CProfile::GetDouble(L"KEYCROSS", L"X", 0.75), 0.75);
}

TEST_F(ConfigTest, AccountLockAcrossProcesses) {
  const std::wstring mobile = L"13800138000";
  ConfigManager& config = ConfigManager::GetInstance();
  EXPECT_TRUE(config.IsAccountFree(mobile));
  EXPECT_FALSE(config.IsSignedIn());

  // The child keeps its manager (and with it the lock) until it is killed.
  testsupport::ChildProcess other([&] { return (new ConfigManager(programDir(), dataRoot()))->LockAccount(mobile); });
  ASSERT_TRUE(other.result());
  EXPECT_FALSE(config.IsAccountFree(mobile));
  EXPECT_TRUE(config.IsAccountFree(L"13900139000"));
  EXPECT_FALSE(config.LockAccount(mobile));
  EXPECT_TRUE(config.IsSignedIn()) << "the sign-in completes without the lock";

  other.Kill();
  EXPECT_TRUE(config.IsAccountFree(mobile));
  EXPECT_TRUE(config.LockAccount(mobile));
  {
    // (A forked child shares the parent's lock until it ends, hence the scope.)
    testsupport::ChildProcess late([&] { return !ConfigManager(programDir(), dataRoot()).IsAccountFree(mobile); });
    EXPECT_TRUE(late.result()) << "another process sees the account taken";
  }

  // Sign-out: the main window clears the flag and releases the lock.
  config.SetSignedIn(false);
  config.ReleaseAccount();
  EXPECT_FALSE(config.IsSignedIn());
  EXPECT_TRUE(config.IsAccountFree(mobile));
}

TEST_F(ConfigTest, OnlyDigitsNameALockOrAFile) {
  ConfigManager& config = ConfigManager::GetInstance();
  for (const wchar_t* bad : {L"", L"../1380", L"138 0013", L"１３８", L"13800138000a", L"123456789012345678901"}) {
    EXPECT_FALSE(ConfigManager::IsValidMobileNumber(bad)) << WideToUtf8(bad);
    EXPECT_FALSE(config.IsAccountFree(bad)) << WideToUtf8(bad);
    EXPECT_FALSE(config.LockAccount(bad)) << WideToUtf8(bad);
    config.LoadUserSettings(bad);
    EXPECT_TRUE(StorageManager::GetInstance().GetFilePath().empty()) << WideToUtf8(bad);
  }
  EXPECT_FALSE(fs::exists(config.GetConfigDir()));
  EXPECT_FALSE(fs::exists(temp_.path() / "run" / "skylet-locks" / "E65D23B5-ECC0-962C-4808-AD89F7686414-.lock"));
}

TEST_F(ConfigTest, UserRecordIsCopiedUnderTheLock) {
  ConfigManager& config = ConfigManager::GetInstance();
  EXPECT_EQ(config.GetUserRecord(), UserRecord{});

  UserRecord a;
  a.id = 1;
  a.token = std::string(1000, 'a');
  a.phoneNumber = "13800138000";
  UserRecord b;
  b.id = 2;
  b.token = std::string(1000, 'b');
  b.phoneNumber = "13900139000";
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) config.SetUserRecord(i % 2 ? a : b);
    stop = true;
  });
  while (!stop) {
    UserRecord copy;
    config.GetUserRecord(copy);
    ASSERT_TRUE(copy == a || copy == b || copy == UserRecord{});
  }
  writer.join();
}

TEST_F(ConfigTest, DatabaseKeyIsASettingOrAPrivatePerUserKey) {
  ConfigManager& config = ConfigManager::GetInstance();
  std::string generated = config.GetDatabaseKey();
  ASSERT_EQ(generated.size(), 32u);
  EXPECT_EQ(generated.find_first_not_of("0123456789abcdef"), std::string::npos);
  std::string stored = core_test::ReadAll(config.GetDataDir() / "app.key");
  EXPECT_EQ(stored.find(generated), std::string::npos) << "kept protected";
  ConfigManager::ResetInstanceForTesting();
  EXPECT_EQ(ConfigManager::GetInstance().GetDatabaseKey(), generated) << "the same key every time";

  WriteConfigIni("[CONFIG]\nDB_KEY=00112233445566778899aabbccddeeff\n");
  ConfigManager::ResetInstanceForTesting();
  EXPECT_EQ(ConfigManager::GetInstance().GetDatabaseKey(), "00112233445566778899aabbccddeeff");

  // A damaged key file is kept beside under a new name and a new key takes its place.
  WriteConfigIni("[CONFIG]\nDB_KEY=NOT-A-KEY\n");
  core_test::WriteFile(dataRoot() / "Skylet" / "app.key", "garbage");
  ConfigManager::ResetInstanceForTesting();
  const std::string replaced = ConfigManager::GetInstance().GetDatabaseKey();
  EXPECT_EQ(replaced.size(), 32u);
  EXPECT_NE(replaced, generated);
  EXPECT_EQ(core_test::ReadAll(dataRoot() / "Skylet" / "app.key.corrupt"), "garbage");
}

}  // namespace

namespace {

TEST_F(ConfigTest, SetCurrentUserEndToEnd) {
  WriteConfigIni("[CONFIG]\nDB_KEY=0123456789abcdef0123456789abcdef\n");
  ConfigManager& config = ConfigManager::GetInstance();
  UserRecord user;
  user.id = 0x100000007LL;  // the settings file keeps the low 32 bits
  user.token = "secret-token-value";
  user.uuid = "uuid-1";
  user.phoneNumber = "13800138000";
  user.nickName = "小明";
  user.sex = 1;
  user.loginDate = FormatLoginDate(std::time(nullptr));
  user.password = "typed-password";
  user.md5pwd = "e10adc3949ba59abbe56e057f20f883e";
  UserSettings::GetInstance().windowWidth = 999;

  config.SetCurrentUser(user);

  fs::path file = config.GetConfigDir() / "user_13800138000.xml";
  std::string text = core_test::ReadAll(file);
  EXPECT_EQ(text.find("secret-token-value"), std::string::npos);
  size_t phone = text.find("<phone_number>13800138000</phone_number>");
  size_t id = text.find("<id>7</id>");
  size_t uuid = text.find("<uuid>uuid-1</uuid>");
  size_t token = text.find("<token>");
  ASSERT_NE(phone, std::string::npos) << text;
  EXPECT_LT(phone, id);
  EXPECT_LT(id, uuid);
  EXPECT_LT(uuid, token);
  EXPECT_NE(token, std::string::npos);
  EXPECT_EQ(StorageManager::GetInstance().GetString("token", ""), "secret-token-value");
  EXPECT_EQ(UserSettings::GetInstance().windowWidth, 405) << "settings loaded from the account's file";

  EXPECT_TRUE(config.IsSignedIn());
  EXPECT_FALSE(config.IsAccountFree(L"13800138000"));
  UserRecord row;
  ASSERT_TRUE(UserDB::GetInstance().GetUser("13800138000", row));
  EXPECT_EQ(row.id, user.id);
  EXPECT_EQ(row.nickName, "小明");
  EXPECT_EQ(row.password, "typed-password");
  EXPECT_EQ(row.md5pwd, user.md5pwd);
  EXPECT_EQ(config.GetUserRecord(), user);
}

// Other local users may not list the account files (their names hold the mobile
// numbers) nor read them: the data folders are the user's alone, and so is every file.
TEST_F(ConfigTest, AccountFilesAreTheUsersOnly) {
  const mode_t oldMask = ::umask(022);
  fs::create_directories(dataRoot() / "Skylet");  // as an earlier version left it: 0755
  UserRecord user;
  user.id = 7;
  user.phoneNumber = "13800138000";
  user.token = "t";
  ConfigManager& config = ConfigManager::GetInstance();
  config.SetCurrentUser(user);
  ::umask(oldMask);

  auto mode = [](const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  };
  EXPECT_EQ(mode(config.GetDataDir()), 0700u);
  EXPECT_EQ(mode(config.GetConfigDir()), 0700u);
  EXPECT_EQ(mode(config.GetDataDir() / "app.db"), 0600u);
  EXPECT_EQ(mode(config.GetDataDir() / "app.key"), 0600u);
  EXPECT_EQ(mode(config.GetConfigDir() / "user_13800138000.xml"), 0600u);
}

TEST_F(ConfigTest, SetCurrentUserWithABadNumberWritesNoFile) {
  UserRecord user;
  user.id = 5;
  user.phoneNumber = "../../evil";
  user.token = "t";
  ConfigManager& config = ConfigManager::GetInstance();
  config.SetCurrentUser(user);
  EXPECT_FALSE(fs::exists(config.GetConfigDir()));
  EXPECT_EQ(config.GetUserRecord(), user);
  EXPECT_EQ(UserSettings::GetInstance(), UserSettings{});
}

}  // namespace

// A config.ini that cannot be taken is said once, in the log and on standard error, with
// the values used instead; a good one, or none, says nothing.
TEST_F(ConfigTest, AnUnreadableConfigIniIsSaidOnceWithTheDefaultedValues) {
    std::string noise(512, '\0');
    unsigned state = 12345;
    for (char& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    struct Case {
        const char* what;
        std::optional<std::string> ini;
        std::vector<std::string> said;  // empty: nothing is said
    } cases[] = {
        {"random bytes",
         noise,
         {"could not be read", "not UTF-8", "SERVER_URL=https://api.skylet.example",
          "WEB_URL=https://www.skylet.example", "STATIC_URL=https://static.skylet.example", "CHANNEL=sk"}},
        {"text without the section",
         "SERVER_URL=http://127.0.0.1:1\n",
         {"could not be read", "no [CONFIG] section", "SERVER_URL=https://api.skylet.example"}},
        {"an address that is none",
         "[CONFIG]\nSERVER_URL=127.0.0.1:8080\nWEB_URL=http://127.0.0.1:2\n",
         {"not http(s)", "SERVER_URL=https://api.skylet.example"}},
        {"good", "[CONFIG]\nSERVER_URL=http://127.0.0.1:1\nCHANNEL=hw\n", {}},
        {"empty section", "[config]\n", {}},
        {"empty file", "\n", {}},
        {"no file", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove(programDir() / "config.ini", ec);
        if (c.ini) WriteConfigIni(*c.ini);
        std::vector<std::string> logged;
        base::IBaseLogInterface::GetLogInstance()->SetSink([&logged](int level, int, const std::string& text) {
            if (level >= 40 && text.find("config.ini") != std::string::npos) logged.push_back(text);
        });
        testing::internal::CaptureStderr();
        ConfigManager::ResetInstanceForTesting();
        const std::string problem = ConfigManager::GetInstance().GetConfigProblem();
        const std::string stderrText = testing::internal::GetCapturedStderr();
        base::IBaseLogInterface::GetLogInstance()->SetSink(nullptr);
        if (c.said.empty()) {
            EXPECT_EQ(problem, "");
            EXPECT_TRUE(logged.empty());
            EXPECT_EQ(stderrText.find("config.ini"), std::string::npos) << stderrText;
            continue;
        }
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(stderrText.find(problem), std::string::npos) << stderrText;
        EXPECT_NE(logged[0].find(problem), std::string::npos) << logged[0];
        for (const std::string& part : c.said)
            EXPECT_NE(problem.find(part), std::string::npos) << part << " in " << problem;
    }
}

namespace {

using core_test::ConfigTest;

// A sign-in answered on the net thread while the UI thread reads the settings record: the
// record changes only between the UI thread's tasks, never under one.
TEST_F(ConfigTest, ASignInOffTheUiThreadLoadsTheSettingsOnTheUiThread) {
    using namespace std::chrono_literals;
    ConfigManager& config = ConfigManager::GetInstance();
    UserRecord first, second;
    first.id = 1;
    first.phoneNumber = "13800138000";
    second.id = 2;
    second.phoneNumber = "13900139000";
    // With no UI thread running, a sign-in completes where it is called.
    config.SetCurrentUser(first);
    UserSettings::GetInstance().windowWidth = 777;
    config.SaveSettings();
    config.SetCurrentUser(second);
    ASSERT_EQ(UserSettings::GetInstance().windowWidth, 405);

    MiscThread ui(kThreadUI, "MainThread");
    ASSERT_TRUE(ui.Start());
    nbase::WaitableEvent reading, read;
    std::atomic<bool> answered{false};
    int before = 0, during = 0;
    bool changedUnder = false;
    ASSERT_TRUE(nbase::TaskThreads::Post(kThreadUI, [&] {
        const UserSettings& settings = UserSettings::GetInstance();
        before = settings.windowWidth;
        reading.Signal();
        // Reads as a window would, until the answer has been handed over.
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!answered.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until)
            changedUnder = changedUnder || settings.windowWidth != before;
        if (answered.load(std::memory_order_acquire)) during = settings.windowWidth;
        read.Signal();
    }));
    ASSERT_TRUE(reading.TimedWait(10s));
    config.SetCurrentUser(first);  // as the sign-in's answer on the net thread
    answered.store(true, std::memory_order_release);
    ASSERT_TRUE(read.TimedWait(10s));
    EXPECT_EQ(before, 405);
    EXPECT_EQ(during, 405) << "the record was loaded under a task of the UI thread";
    EXPECT_FALSE(changedUnder);

    nbase::WaitableEvent loaded;
    int after = 0;
    UserRecord current;
    ASSERT_TRUE(nbase::TaskThreads::Post(kThreadUI, [&] {
        after = UserSettings::GetInstance().windowWidth;
        current = config.GetUserRecord();
        loaded.Signal();
    }));
    ASSERT_TRUE(loaded.TimedWait(10s));
    EXPECT_EQ(after, 777) << "the account's own settings, once the UI thread took the sign-in";
    EXPECT_EQ(current, first);
    ui.Stop();
}

}  // namespace
