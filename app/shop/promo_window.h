#pragma once

#include <cstdint>

#include "ui/core/window_types.h"

// The style of the promotion and content windows: caption, system menu, sizing border and
// minimise box.
inline constexpr std::uint32_t kPromoWindowStyle =
    ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME | ui::WS_MINIMIZEBOX;
