// The main window's operations on all phone windows at once: close, arrange, and hide or
// show every window (the boss key). The phone windows are always taken from the window
// registry; the main window keeps no list of them.
#include <algorithm>
#include <atomic>
#include <map>

#include "base/text_convert.h"
#include "core/model/startup_tables.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "main/main_form.h"
#include "main/main_messages.h"
#include "main/pad_sort.h"
#include "main/pad_window_layout.h"
#include "pad/pad_form.h"
#include "pad/pad_window_opener.h"
#include "ui/comp/windows_manager.h"
#include "ui/core/window_backend.h"

namespace {

// Flipped by the boss key; lives as long as the process, whatever windows come and go.
std::atomic<bool> g_windows_shown{true};

std::vector<PadForm*> OpenPadForms() {
    std::vector<PadForm*> forms;
    for (nim_comp::WindowEx* window :
         nim_comp::WindowsManager::GetInstance()->GetWindowsByClassName(PadForm::kClassName)) {
        if (auto* form = dynamic_cast<PadForm*>(window)) forms.push_back(form);
    }
    return forms;
}

}  // namespace

void MainForm::CloseAllPadWindows() {
    for (PadForm* form : OpenPadForms()) form->Close(1);
}

void MainForm::ClosePadWindowsForSignOut() {
    // Handles, not pointers: a window that went may be deleted before the next is taken.
    std::vector<ui::HWND> handles;
    for (PadForm* form : OpenPadForms()) {
        if (!form->IsDestroyed()) handles.push_back(form->GetHWND());
    }
    for (const ui::HWND hwnd : handles) {
        if (!ui::IsWindow(hwnd)) continue;
        // Marked as gone from the list first, so that closing stops its session.
        main_msg::SendPadCloseRemoved(hwnd);
        ui::SendMessage(hwnd, ui::WM_CLOSE, 1, 0);
        // A window with a box open refuses the close; the sign-out takes it all the same.
        if (ui::Window* still = ui::WindowFromHandle(hwnd); still && !still->IsDestroyed()) still->DestroyWindow();
    }
}

bool MainForm::AllWindowsShown() { return g_windows_shown.load(); }

void MainForm::AlignPadWindows() {
    const UserSettings& settings = UserSettings::GetInstance();
    const ui::MonitorInfo monitor = ui::Screen::MonitorFromRect(GetWindowRect());
    const ui::UiRect work = monitor.work;
    const ui::UiRect corner = GetShadowCorner();
    const ShadowInsets shadow{static_cast<int>(corner.left), static_cast<int>(corner.top),
                              static_cast<int>(corner.right), static_cast<int>(corner.bottom)};
    PadAlignSettings align;
    align.portrait = settings.settingScreen;
    align.alignByColumns = settings.windowAlignCol;
    align.alignColumns = settings.alignColumns;
    align.windowWidth = settings.windowWidth;
    align.windowHeight = settings.windowHeight;
    align.coverToolbar = settings.coverToolbar;
    const int workWidth = static_cast<int>(work.right - work.left);
    const PadAlignGrid grid = ComputePadAlignGrid(workWidth, shadow, align);
    // A step or an inner width below one pixel cannot be arranged (and would divide by 0).
    const int innerWidth = grid.width - (shadow.left + shadow.right + grid.cover);
    if (grid.width < 1 || innerWidth < 1 || grid.columns < 1) return;

    // The windows in the device tree's order of its current sort mode.
    std::map<std::string, PadForm*> byCode;
    std::vector<std::string> codes;
    for (PadForm* form : OpenPadForms()) {
        const std::string code = WideToUtf8(form->RegistryId());
        if (byCode.emplace(code, form).second) codes.push_back(code);
    }
    SortPadCodes(settings.sortDeivceTree, codes, UserData::GetInstance().padInfos);

    const int wanted = align.portrait ? 1 : 0;
    std::vector<PadForm*> forms;
    std::vector<int> strips;
    for (const std::string& code : codes) {
        PadForm* form = byCode[code];
        if (form->IsIconic() || form->IsZoomed()) form->ResetWindowSize();
        if (form->GetOrientation() != wanted) form->SetOrientation(wanted, false);
        forms.push_back(form);
        strips.push_back(form->StripHeight());
    }
    // Each window may come out smaller than asked (its own size limits): the next one goes
    // where this one really ends.
    PadWindowFlow flow(grid, static_cast<int>(work.left), static_cast<int>(work.top), shadow);
    for (std::size_t k = 0; k < forms.size(); ++k) {
        const PadWindowPlace place = flow.Next(strips[k]);
        forms[k]->SetWindowPos(nullptr, place.x, place.y, place.width, place.height,
                               ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
        const ui::UiRect taken = forms[k]->GetWindowRect();
        flow.Placed(static_cast<int>(taken.GetWidth()), static_cast<int>(taken.GetHeight()));
    }
}

void MainForm::ToggleAllWindows() {
    const bool show = !g_windows_shown.load();
    g_windows_shown = show;
    for (nim_comp::WindowEx* window : nim_comp::WindowsManager::GetInstance()->GetAllWindows()) {
        if (window->GetWindowClassName() == window_class::SignForm) continue;
        if (show) {
            window->ShowWindow(true, true);
            window->ActivateWindow();
        } else {
            window->ShowWindow(false, false);
        }
    }
}

void MainForm::OpenPad(const std::string& instanceCode) {
    if (open_pad_) {
        open_pad_(instanceCode);
    } else {
        OpenPadWindow(GetHWND(), instanceCode);
    }
}

int MainForm::OpenNeighbourPad(const std::string& instanceCode, bool next) {
    const std::vector<std::string>& displayed = UserData::GetInstance().displayedCodes;
    const int size = static_cast<int>(displayed.size());
    const int index = IndexInDisplayedList(instanceCode);
    int target = 0;
    if (index == -1) {
        // A phone no longer displayed leads to the first displayed one, either way.
        if (size == 0) return 0;
    } else if (next) {
        if (index + 1 >= size) return 0;
        target = index + 1;
    } else {
        if (index <= 0) return 0;
        target = index - 1;
    }
    const std::string code = displayed[static_cast<std::size_t>(target)];
    OpenPad(code);
    if (PageOfDisplayedIndex(target) != current_page_) {
        if (ui::Control* button = FindControl(next ? L"btn_page_next" : L"btn_page_previous")) {
            button->SendEvent(ui::kEventClick);
        }
    }
    return 1;
}
