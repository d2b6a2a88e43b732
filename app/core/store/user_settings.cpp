#include "core/store/user_settings.h"

#include <mutex>
#include <variant>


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
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::string PhoneQualityLevelKey(std::string_view instanceId) { return "quality_level_" + std::string(instanceId); }
std::string PhoneServerLineKey(std::string_view instanceId) { return "server_line_" + std::string(instanceId); }
std::string NoticeReadKey(std::string_view noticeId) { return "notice_read_" + std::string(noticeId); }

UserSettings& UserSettings::GetInstance() {
  static UserSettings settings;
  return settings;
}

namespace {

std::mutex presetsMutex;
std::array<VideoLevelPreset, 5> presets{{
    {1, 2, 720, 1280, 30, 8192},
    {2, 2, 720, 1280, 20, 4096},
    {3, 2, 576, 1024, 15, 2048},
    {4, 2, 432, 768, 15, 1024},
    {5, 2, 288, 512, 1, 64},
}};

}  // namespace

std::array<VideoLevelPreset, 5> VideoLevelPresets() {
    std::lock_guard lock(presetsMutex);
    return presets;
}

void ApplyPreviewQuality(int previewQuality) {
    std::lock_guard lock(presetsMutex);
    VideoLevelPreset& preview = presets[4];
    preview.bitrate = previewQuality == 2 ? 1024 : previewQuality == 1 ? 512 : 64;
    preview.fps = 1;
}

void UserSettings::LoadFrom(const StorageManager::Snapshot& file) {
  const UserSettings defaults;
  for (const Field& field : kFields) {
    std::visit(Overloaded{
                   [&](bool UserSettings::*m) { this->*m = file.GetBool(field.key, defaults.*m); },
                   [&](int UserSettings::*m) { this->*m = file.GetInt(field.key, defaults.*m); },
                   [&](float UserSettings::*m) { this->*m = file.GetFloat(field.key, defaults.*m); },
                   [&](std::uint16_t UserSettings::*m) {
                     this->*m = static_cast<std::uint16_t>(file.GetInt(field.key, defaults.*m));
                   },
               },
               field.member);
  }
}

void UserSettings::SaveTo(StorageManager::Batch& batch) {
  const UserSettings defaults;
  if (padX < 0) padX = 0;
  if (padY < 0) padY = 0;
  if (windowWidth < 1) windowWidth = defaults.windowWidth;
  if (windowHeight < 1) windowHeight = defaults.windowHeight;
  for (const Field& field : kFields) {
    std::visit(Overloaded{
                   [&](bool UserSettings::*m) { batch.SetBool(field.key, this->*m); },
                   [&](int UserSettings::*m) { batch.SetInt(field.key, this->*m); },
                   [&](float UserSettings::*m) { batch.SetFloat(field.key, this->*m); },
                   [&](std::uint16_t UserSettings::*m) { batch.SetInt(field.key, this->*m); },
               },
               field.member);
  }
}
