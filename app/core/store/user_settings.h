#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/store/storage_manager.h"

// Keys of the per-user settings file that are written and read outside the settings
// record.
namespace settings_key {
inline constexpr const char* kLoginType = "login_type";          // int: 1 password sign-in, else SMS code
inline constexpr const char* kCheckAuto = "check_auto";          // bool: sign in at start with the token
inline constexpr const char* kCheckPassword = "check_password";  // bool: remember-password ticked
inline constexpr const char* kPhoneNumber = "phone_number";      // text
inline constexpr const char* kId = "id";                         // int: low 32 bits of the user id
inline constexpr const char* kUuid = "uuid";                     // text
inline constexpr const char* kToken = "token";                   // text, stored protected
}  // namespace settings_key

// Per-phone and per-notice keys: "quality_level_<instance id>" (the level chosen for the
// phone minus 1), "server_line_<instance id>" (carrier line 0 to 3),
// "notice_read_<notice id>" (1 once read).
std::string PhoneQualityLevelKey(std::string_view instanceId);
std::string PhoneServerLineKey(std::string_view instanceId);
std::string NoticeReadKey(std::string_view noticeId);

// The client's settings record: loaded from the current account's settings file when an
// account is selected (start-up and every sign-in), edited by the settings window and
// the windows that remember their state, and written back when the main window closes
// and when the settings window saves. A fresh record holds the defaults. Read and written
// on the UI thread only (a sign-in answered on the net thread is completed there); a phone
// session never reads it on its own threads: it starts with what the UI thread copied for
// it (PadControl::TakeSettings).
struct UserSettings {
  int syncDelayTime = 0;             // "sync_delay_time"
  bool syncPageDevice = false;       // "sync_page_device"
  bool enableSyncClose = false;      // "enable_sync_close"
  bool enableSyncDelay = false;      // "enable_sync_delay"
  bool enableSyncTaskHint = false;   // "enable_sync_task_hint"
  bool settingExit = true;           // "setting_exit"
  bool settingCamera = false;        // "setting_camera"
  bool settingMisc = false;          // "setting_misc" (microphone)
  int screenDirection = 2;           // "screenDirection": 0 last used, 1 landscape, 2 portrait
  bool settingScreen = true;         // "setting_screen": the last phone window was portrait
  bool settingRotation = true;       // "setting_rotation"
  bool settingPosition = true;       // "setting_position"
  bool settingCenter = false;        // "setting_center"
  bool settingSound = true;          // "setting_sound"
  bool settingScale = true;          // "setting_scale"
  bool mouseRbtnBack = false;        // "mouse_rbtn_back"
  bool keyEscBack = false;           // "key_esc_back"
  bool hideKeyboard = false;         // "hide_keyboard"
  bool lastWindowSize = true;        // "last_window_size"
  bool windowAlignCol = true;        // "window_align_col"
  bool coverToolbar = false;         // "cover_toolbar"
  bool expireFlashing = false;       // "expire_flashing"
  bool localIme = true;              // "local_ime"
  bool onlyOpenOne = false;          // "only_open_one"
  int padX = 0;                      // "pad_x"
  int padY = 0;                      // "pad_y"
  int windowWidth = 405;             // "window_width"
  int windowHeight = 720;            // "window_height"
  int alignColumns = 2;              // "align_columns"
  int qualityLevel = 2;              // "quality_level": 0 automatic (per phone), 1 to 4
  float padPercentSize = 56.25f;     // "pad_percent_size"
  int previewQuality = 0;            // "preview_quality": 0 low, 1 medium, 2 high
  bool foldSearch = false;           // "fold_search"
  int sortDeivceTree = 0;            // "sort_deivce_tree"
  int sortActiveTree = 3;            // "sort_active_tree"
  int viewDirection = 0;             // "view_direction"
  int viewScale = 0;                 // "view_scale"
  bool keyConflictHint = true;       // "key_conflict_hint"
  // Hot keys: virtual key in the low byte, modifiers (Shift 1, Ctrl 2, Alt 4) in the high.
  std::uint16_t keyCloseWindow = 593;  // "key_close_window": Ctrl+Q
  std::uint16_t keyAlignWindow = 595;  // "key_align_window": Ctrl+S
  std::uint16_t keySyncSwitch = 0;     // "key_sync_switch"
  std::uint16_t keyBoss = 0;           // "key_boss"

  bool operator==(const UserSettings&) const = default;

  // Every persisted member from the file's values; a member whose key is missing gets
  // its default.
  void LoadFrom(const StorageManager::Snapshot& file);
  // First clamps the record itself: "pad_x" and "pad_y" below 0 become 0, a window width
  // or height below 1 its default; then adds every persisted member to `batch`, in the
  // order of the file.
  void SaveTo(StorageManager::Batch& batch);

  // The process-wide record.
  static UserSettings& GetInstance();
};

// One picture-quality level of the phone sessions.
struct VideoLevelPreset {
  int level;
  int mode;  // always 2: the first value handed to the outside streaming library
  int width;
  int height;
  int fps;
  int bitrate;  // kbit/s
};

// A copy of the five levels, filled when the program is loaded; level 5 is the preview
// level. Any thread: the sessions read a row on their own threads while the settings
// change the preview level.
std::array<VideoLevelPreset, 5> VideoLevelPresets();

// Sets the preview level (row 5) from the "preview_quality" setting: 1 frame per second
// and 1024 kbit/s for 2, 512 for 1, 64 for any other value.
void ApplyPreviewQuality(int previewQuality);
