#include "core/store/user_settings.h"

#include "config_test_env.h"

namespace {

using core_test::ReadAll;

class UserSettingsTest : public core_test::ConfigTest {
 protected:
  UserSettingsTest() { ConfigManager::GetInstance().LoadUserSettings(L"13800138000"); }
  std::filesystem::path file() { return ConfigManager::GetInstance().GetConfigDir() / "user_13800138000.xml"; }
  UserSettings& settings() { return UserSettings::GetInstance(); }
};

TEST_F(UserSettingsTest, EmptyFileLoadsTheDefaults) {
  settings().windowWidth = 1;
  settings().settingExit = false;
  ConfigManager::GetInstance().LoadSettings();
  EXPECT_EQ(settings(), UserSettings{});
  EXPECT_EQ(settings().windowWidth, 405);
  EXPECT_EQ(settings().keyCloseWindow, 593);
  EXPECT_FLOAT_EQ(settings().padPercentSize, 56.25f);
}

TEST_F(UserSettingsTest, SaveThenLoadKeepsEveryMember) {
  UserSettings changed;
  changed.syncDelayTime = 300;
  changed.syncPageDevice = changed.enableSyncClose = changed.enableSyncDelay = changed.enableSyncTaskHint = true;
  changed.settingExit = false;
  changed.settingCamera = changed.settingMisc = true;
  changed.screenDirection = 1;
  changed.settingScreen = changed.settingRotation = changed.settingPosition = false;
  changed.settingCenter = true;
  changed.settingSound = changed.settingScale = false;
  changed.mouseRbtnBack = changed.keyEscBack = changed.hideKeyboard = true;
  changed.lastWindowSize = changed.windowAlignCol = false;
  changed.coverToolbar = changed.expireFlashing = true;
  changed.localIme = false;
  changed.onlyOpenOne = true;
  changed.padX = 10;
  changed.padY = 20;
  changed.windowWidth = 500;
  changed.windowHeight = 900;
  changed.alignColumns = 4;
  changed.qualityLevel = 0;
  changed.padPercentSize = 75.5f;
  changed.previewQuality = 1;
  changed.foldSearch = true;
  changed.sortDeivceTree = 2;
  changed.sortActiveTree = 1;
  changed.viewDirection = 1;
  changed.viewScale = 5;
  changed.keyConflictHint = false;
  changed.keyCloseWindow = 0x0441;
  changed.keyAlignWindow = 0;
  changed.keySyncSwitch = 0x0653;
  changed.keyBoss = 0x0242;
  settings() = changed;
  ConfigManager::GetInstance().SaveSettings();

  std::string text = ReadAll(file());
  EXPECT_NE(text.find("<pad_percent_size>75.500000</pad_percent_size>"), std::string::npos);
  EXPECT_NE(text.find("<key_sync_switch>1619</key_sync_switch>"), std::string::npos);
  // Saved in the record's order, from the first key to the last.
  size_t first = text.find("<sync_delay_time>");
  size_t middle = text.find("<quality_level>");
  size_t last = text.find("<key_boss>");
  EXPECT_LT(first, middle);
  EXPECT_LT(middle, last);
  EXPECT_NE(last, std::string::npos);

  settings() = UserSettings{};
  ConfigManager::GetInstance().LoadSettings();
  EXPECT_EQ(settings(), changed);
  EXPECT_EQ(VideoLevelPresets()[4].bitrate, 512);
}

TEST_F(UserSettingsTest, AnotherAccountsFileIsReadOnlyAfterTheRecordWasStored) {
    // The view scale, a sort mode and the phone window's place, changed in memory only.
    settings().viewScale = 4;
    settings().sortDeivceTree = 2;
    settings().padX = 30;
    ConfigManager::GetInstance().LoadUserSettings(L"13900139000");
    EXPECT_EQ(settings(), UserSettings{});
    settings().viewScale = 1;
    ConfigManager::GetInstance().LoadUserSettings(L"13800138000");
    EXPECT_EQ(settings().viewScale, 4);
    EXPECT_EQ(settings().sortDeivceTree, 2);
    EXPECT_EQ(settings().padX, 30);
    ConfigManager::GetInstance().LoadUserSettings(L"13900139000");
    EXPECT_EQ(settings().viewScale, 1);
}

TEST_F(UserSettingsTest, SaveClampsPlacesAndSizes) {
  settings().padX = -20;
  settings().padY = -1;
  settings().windowWidth = 0;
  settings().windowHeight = -3;
  ConfigManager::GetInstance().SaveSettings();
  EXPECT_EQ(settings().padX, 0);
  EXPECT_EQ(settings().padY, 0);
  EXPECT_EQ(settings().windowWidth, 405);
  EXPECT_EQ(settings().windowHeight, 720);
  std::string text = ReadAll(file());
  EXPECT_NE(text.find("<pad_x>0</pad_x>"), std::string::npos);
  EXPECT_NE(text.find("<window_width>405</window_width>"), std::string::npos);
  EXPECT_NE(text.find("<key_close_window>593</key_close_window>"), std::string::npos);
}

TEST_F(UserSettingsTest, HotKeysKeepSixteenBits) {
  StorageManager::GetInstance().SetInt("key_boss", 0x12345);
  ConfigManager::GetInstance().LoadSettings();
  EXPECT_EQ(settings().keyBoss, 0x2345);
}

TEST_F(UserSettingsTest, PreviewQualitySetsTheFifthLevel) {
  struct Case {
    int quality;
    int bitrate;
  } cases[] = {{2, 1024}, {1, 512}, {0, 64}, {7, 64}, {-1, 64}};
  for (const Case& c : cases) {
      StorageManager::GetInstance().SetInt("preview_quality", c.quality);
      ConfigManager::GetInstance().LoadSettings();
      EXPECT_EQ(VideoLevelPresets()[4].bitrate, c.bitrate) << c.quality;
      EXPECT_EQ(VideoLevelPresets()[4].fps, 1);
  }
  EXPECT_EQ(VideoLevelPresets()[0].bitrate, 8192);
  EXPECT_EQ(VideoLevelPresets()[3].height, 768);
}

TEST(SettingsKeys, PerPhoneAndPerNotice) {
  EXPECT_EQ(PhoneQualityLevelKey("A1"), "quality_level_A1");
  EXPECT_EQ(PhoneServerLineKey("A1"), "server_line_A1");
  EXPECT_EQ(NoticeReadKey("42"), "notice_read_42");
}

}  // namespace
