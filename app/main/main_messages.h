#pragma once

#include "ui/core/window_types.h"

// Window messages of the main window and the phone windows.
// To the main window, sent from the net thread: the parsed phone list is ready; lparam
// points to its std::vector<PadInfo>, valid during the call. Answers 1 when taken.
inline constexpr ui::UINT WM_MAIN_INSTANCE_LIST_READY = 3080;
// To a phone window whose phone has left the list: close yourself.
inline constexpr ui::UINT WM_PAD_CLOSE_REMOVED = 3086;
