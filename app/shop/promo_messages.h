#pragma once

#include "ui/core/window_types.h"

// The main window's messages the promotion and content windows send it. All are sent
// synchronously; a pointer parameter is valid only during the call.
//
// wparam: a settings key (zero-terminated UTF-8), lparam: the default. Answers the
// per-user integer setting of that key. May come from the net thread.
inline constexpr ui::UINT WM_MAIN_GET_INT_SETTING = 3060;
// wparam not 0: the notice button carries its red dot; 0: it does not. May come from the
// net thread.
inline constexpr ui::UINT WM_MAIN_MESSAGE_RED_DOT = 3062;
// wparam: an OrderRequest; the main window shows the purchase page and creates the order.
inline constexpr ui::UINT WM_MAIN_CREATE_ORDER = 3063;
// Opens (or refreshes) the group-renewal offer window.
inline constexpr ui::UINT WM_MAIN_SHOW_GROUP_RENEW = 3064;
// wparam: the offer's seconds left; shows the group-renewal countdown beside the main window.
inline constexpr ui::UINT WM_MAIN_SHOW_COUNTDOWN = 3065;
// wparam not 0: the sign-in button carries its red dot; 0: it does not. May come from the
// net thread.
inline constexpr ui::UINT WM_MAIN_SIGN_RED_DOT = 3066;
