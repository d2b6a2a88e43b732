#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "ui/comp/window_ex.h"
#include "ui_ext/msgbox.h"

// What the main window's source files share.
namespace main_form_parts {

template <class T>
T* Find(const nim_comp::WindowEx* form, const wchar_t* name) {
    return dynamic_cast<T*>(form->FindControl(name));
}

// Seconds since the epoch, as the phone list times its records.
inline std::int64_t WallNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

inline void SystemNotice(ui::HWND parent, const std::wstring& text) {
    OpenMsgBox(parent, {}, text, L"系统提示", L"STRING_OK", true, L"", false);
}

// The sort menu's entries, in the order of the modes they choose.
inline constexpr const wchar_t* kSortEntries[] = {L"menu_default",       L"menu_deivce_name", L"menu_number",
                                                  L"menu_prefix_number", L"menu_remain_time", L"menu_status"};

}  // namespace main_form_parts
