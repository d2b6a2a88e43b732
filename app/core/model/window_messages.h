#pragma once

#include "ui/core/window_types.h"

// The private window messages of the main window (and of the phone and batch-start
// windows), 3049 to 3086. All are sent synchronously: a pointer parameter belongs to the
// sender and is valid only during the call. Numbers without a constant carry nothing.
inline constexpr ui::UINT WM_TRAY_NOTIFY = 3049;        // the tray icon's callback
inline constexpr ui::UINT ID_TRAY_EXIT = 3050;          // tray menu command, never sent
inline constexpr ui::UINT ID_TRAY_SHOW = 3051;          // tray menu command, never sent
inline constexpr ui::UINT WM_MAIN_SHOW_LOADING = 3052;  // wparam: show the loading overlay
inline constexpr ui::UINT WM_MAIN_REFRESH_TREE = 3053;  // the tree's counts after a tick
inline constexpr ui::UINT WM_MAIN_TICK_CHANGED = 3054;  // wparam: skip the rebuild; lparam: TickAction* or 0
inline constexpr ui::UINT WM_MAIN_SET_SYNC = 3055;      // wparam: group control on
inline constexpr ui::UINT WM_MAIN_OPEN_PAD = 3056;      // wparam: const char* instance code
inline constexpr ui::UINT WM_MAIN_COPY_IDS = 3057;      // wparam: const char* instance code
inline constexpr ui::UINT WM_MAIN_RENAME = 3058;
inline constexpr ui::UINT WM_MAIN_GROUP_MENU = 3059;       // wparam: const char* code; lparam: anchor
inline constexpr ui::UINT WM_MAIN_GET_INT_SETTING = 3060;  // wparam: const char* key; lparam: default
inline constexpr ui::UINT WM_MAIN_SET_INT_SETTING = 3061;  // wparam: const char* key; lparam: value
inline constexpr ui::UINT WM_MAIN_MESSAGE_RED_DOT = 3062;  // wparam: bool
inline constexpr ui::UINT WM_MAIN_CREATE_ORDER = 3063;
inline constexpr ui::UINT WM_MAIN_SHOW_GROUP_RENEW = 3064;
inline constexpr ui::UINT WM_MAIN_SHOW_COUNTDOWN = 3065;
inline constexpr ui::UINT WM_MAIN_SIGN_RED_DOT = 3066;  // wparam: bool
// Show the loading overlay and ask for the phone list again (wparam 0, lparam 0).
inline constexpr ui::UINT WM_MAIN_REFRESH_LIST = 3067;
// wparam: const char* master code (may be empty); lparam: std::vector<std::shared_ptr<PadControl>>*.
inline constexpr ui::UINT WM_MAIN_GET_SYNC_TARGETS = 3068;
inline constexpr ui::UINT WM_MAIN_OPEN_PREV_PAD = 3069;
inline constexpr ui::UINT WM_MAIN_OPEN_NEXT_PAD = 3070;
inline constexpr ui::UINT WM_MAIN_NEW_PAD = 3072;
inline constexpr ui::UINT WM_MAIN_SHOW_GROUP_BUYING = 3073;
inline constexpr ui::UINT WM_MAIN_SHOW_GROUP_BUYING_COUNTDOWN = 3074;
inline constexpr ui::UINT WM_MAIN_SYNC_STATE_CHANGED = 3075;  // wparam: bool
inline constexpr ui::UINT WM_MAIN_RESET_PAD = 3077;
inline constexpr ui::UINT WM_OPEN_BATCH_START = 3078;
inline constexpr ui::UINT WM_BATCH_FOLLOW_PAD = 3079;
// To the main window, sent from the net thread: the parsed phone list is ready; lparam
// points to its std::vector<PadInfo>, valid during the call. Answers 1 when taken.
inline constexpr ui::UINT WM_MAIN_INSTANCE_LIST_READY = 3080;
// 3086 has two receivers with two meanings: the main window reboots a phone, a phone
// window whose phone left the list closes itself. Only the typed senders below use it.
inline constexpr ui::UINT WM_MAIN_REBOOT_PAD = 3086;
inline constexpr ui::UINT WM_PAD_CLOSE_REMOVED = 3086;
