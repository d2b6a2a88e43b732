#pragma once

#include "ui/core/window_types.h"

// Window messages of the main window and the phone windows.
// To the main window, sent from the net thread: the parsed phone list is ready; lparam
// points to its std::vector<PadInfo>, valid during the call. Answers 1 when taken.
inline constexpr ui::UINT WM_MAIN_INSTANCE_LIST_READY = 3080;
// To the main window, sent on the UI thread: show the loading overlay and ask for the
// phone list again (wparam 0, lparam 0).
inline constexpr ui::UINT WM_MAIN_REFRESH_LIST = 3067;
// To a phone window whose phone has left the list: close yourself.
inline constexpr ui::UINT WM_PAD_CLOSE_REMOVED = 3086;
// To the main window, sent by a device row's menu: copy device numbers to the clipboard
// (the ticked phones' when any is ticked, else this phone's). wparam points to the
// phone's instance code as NUL-terminated UTF-8 (const char*), valid during the call.
inline constexpr ui::UINT WM_MAIN_COPY_IDS = 3057;
// To the main window, sent by a device row's menu: rename the ticked phones.
inline constexpr ui::UINT WM_MAIN_RENAME = 3058;
// To the main window, sent when the pointer enters a device row's "移动分组": open the group
// list beside the entry. wparam as for WM_MAIN_COPY_IDS; lparam is the entry (ui::Control*).
inline constexpr ui::UINT WM_MAIN_GROUP_MENU = 3059;
