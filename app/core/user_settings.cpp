#include "core/user_settings.h"

#include <variant>

#include "core/config_manager.h"
#include "core/storage_manager.h"

namespace {

using Member = std::variant<bool UserSettings::*, int UserSettings::*, float UserSettings::*,
                            std::uint16_t UserSettings::*>;

struct Field {
  const char* key;
  Member member;
};

// The persisted members, in the order in which they are loaded and saved.
const Field kFields[] = {
    {"sync_delay_time", &UserSettings::syncDelayTime},
    {"sync_page_device", &UserSettings::syncPageDevice},
    {"enable_sync_close", &UserSettings::enableSyncClose},
    {"enable_sync_delay", &UserSettings::enableSyncDelay},
    {"enable_sync_task_hint", &UserSettings::enableSyncTaskHint},
    {"setting_exit", &UserSettings::settingExit},
    {"setting_camera", &UserSettings::settingCamera},
    {"setting_misc", &UserSettings::settingMisc},
    {"screenDirection", &UserSettings::screenDirection},
    {"setting_screen", &UserSettings::settingScreen},
    {"setting_rotation", &UserSettings::settingRotation},
    {"setting_position", &UserSettings::settingPosition},
    {"setting_center", &UserSettings::settingCenter},
    {"setting_sound", &UserSettings::settingSound},
    {"setting_scale", &UserSettings::settingScale},
    {"mouse_rbtn_back", &UserSettings::mouseRbtnBack},
    {"key_esc_back", &UserSettings::keyEscBack},
    {"hide_keyboard", &UserSettings::hideKeyboard},
    {"last_window_size", &UserSettings::lastWindowSize},
    {"window_align_col", &UserSettings::windowAlignCol},
    {"cover_toolbar", &UserSettings::coverToolbar},
    {"expire_flashing", &UserSettings::expireFlashing},
    {"local_ime", &UserSettings::localIme},
    {"only_open_one", &UserSettings::onlyOpenOne},
    {"pad_x", &UserSettings::padX},
    {"pad_y", &UserSettings::padY},
    {"window_width", &UserSettings::windowWidth},
    {"window_height", &UserSettings::windowHeight},
    {"align_columns", &UserSettings::alignColumns},
    {"quality_level", &UserSettings::qualityLevel},
    {"pad_percent_size", &UserSettings::padPercentSize},
    {"preview_quality", &UserSettings::previewQuality},
    {"fold_search", &UserSettings::foldSearch},
    {"sort_deivce_tree", &UserSettings::sortDeivceTree},
    {"sort_active_tree", &UserSettings::sortActiveTree},
    {"view_direction", &UserSettings::viewDirection},
    {"view_scale", &UserSettings::viewScale},
    {"key_conflict_hint", &UserSettings::keyConflictHint},
    {"key_close_window", &UserSettings::keyCloseWindow},
    {"key_align_window", &UserSettings::keyAlignWindow},
    {"key_sync_switch", &UserSettings::keySyncSwitch},
    {"key_boss", &UserSettings::keyBoss},
};

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

std::string PhoneQualityLevelKey(std::string_view instanceId) { return "quality_level_" + std::string(instanceId); }
std::string PhoneServerLineKey(std::string_view instanceId) { return "server_line_" + std::string(instanceId); }
std::string NoticeReadKey(std::string_view noticeId) { return "notice_read_" + std::string(noticeId); }

UserSettings& UserSettings::GetInstance() {
  static UserSettings settings;
  return settings;
}

std::array<VideoLevelPreset, 5>& VideoLevelPresets() {
  static std::array<VideoLevelPreset, 5> presets{{
      {1, 2, 720, 1280, 30, 8192},
      {2, 2, 720, 1280, 20, 4096},
      {3, 2, 576, 1024, 15, 2048},
      {4, 2, 432, 768, 15, 1024},
      {5, 2, 288, 512, 1, 64},
  }};
  return presets;
}

void ApplyPreviewQuality(int previewQuality) {
  VideoLevelPreset& preview = VideoLevelPresets()[4];
  preview.bitrate = previewQuality == 2 ? 1024 : previewQuality == 1 ? 512 : 64;
  preview.fps = 1;
}

void ConfigManager::LoadSettings() {
  UserSettings& settings = UserSettings::GetInstance();
  const UserSettings defaults;
  const StorageManager::Snapshot file = StorageManager::GetInstance().Read();
  for (const Field& field : kFields) {
    std::visit(Overloaded{
                   [&](bool UserSettings::*m) { settings.*m = file.GetBool(field.key, defaults.*m); },
                   [&](int UserSettings::*m) { settings.*m = file.GetInt(field.key, defaults.*m); },
                   [&](float UserSettings::*m) { settings.*m = file.GetFloat(field.key, defaults.*m); },
                   [&](std::uint16_t UserSettings::*m) {
                     settings.*m = static_cast<std::uint16_t>(file.GetInt(field.key, defaults.*m));
                   },
               },
               field.member);
  }
  ApplyPreviewQuality(settings.previewQuality);
}

void ConfigManager::SaveSettings() {
  UserSettings& settings = UserSettings::GetInstance();
  if (settings.padX < 0) settings.padX = 0;
  if (settings.padY < 0) settings.padY = 0;
  if (settings.windowWidth < 1) settings.windowWidth = 405;
  if (settings.windowHeight < 1) settings.windowHeight = 720;

  StorageManager::Batch batch;
  for (const Field& field : kFields) {
    std::visit(Overloaded{
                   [&](bool UserSettings::*m) { batch.SetBool(field.key, settings.*m); },
                   [&](int UserSettings::*m) { batch.SetInt(field.key, settings.*m); },
                   [&](float UserSettings::*m) { batch.SetFloat(field.key, settings.*m); },
                   [&](std::uint16_t UserSettings::*m) { batch.SetInt(field.key, settings.*m); },
               },
               field.member);
  }
  StorageManager::GetInstance().Commit(batch);
}
