#include "ui/testing/test_driver.h"

#include <thread>

#include "ui/base/task_threads.h"
#include "ui/comp/window_ex.h"
#include "ui/comp/windows_manager.h"
#include "ui/control/combo.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/control/richedit.h"
#include "ui/core/box.h"
#include "ui/core/click_sequence.h"
#include "ui/core/modal_loop.h"
#include "ui/core/ui_thread.h"
#include "ui/core/window_backend.h"

namespace ui {

TestDriver::TestDriver() {
    if (!nbase::MessageLoop::Current()) own_loop_ = std::make_unique<nbase::MessageLoop>(nbase::MessageLoop::Type::kUI);
    attached_ = nbase::TaskThreads::Attach(kUiThreadId);
    BindUiThread();
    clock_ = std::make_unique<nbase::TestClock>();
    Screen::Reset();
}

TestDriver::~TestDriver() {
    RunUntilIdle();
    std::vector<HWND> open;
    for (Window* w : GetAllWindows()) open.push_back(w->GetHWND());
    for (HWND h : open) {
        if (Window* w = WindowFromHandle(h)) w->DestroyWindow();
    }
    RunUntilIdle();
    nim_comp::WindowsManager::GetInstance()->SetStopRegister(false);
    SetTransparencyDisabled(false);
    Screen::Reset();
    clock_.reset();
    if (attached_) nbase::TaskThreads::Detach();
    own_loop_.reset();
}

void TestDriver::RunUntilIdle() {
    for (int guard = 0; guard < 10000 && RunUiWorkOnce(); ++guard) {}
}

void TestDriver::Advance(std::chrono::milliseconds step) {
    const auto target = nbase::TaskClock::now() + std::chrono::duration_cast<nbase::TaskClock::duration>(step);
    RunUntilIdle();
    for (;;) {
        auto next = nbase::TaskThreads::GetRegistry().NextDueTime();
        if (!next || *next > target) break;
        const auto now = nbase::TaskClock::now();
        if (*next > now) clock_->Advance(*next - now);
        RunUntilIdle();
    }
    const auto now = nbase::TaskClock::now();
    if (target > now) clock_->Advance(target - now);
    RunUntilIdle();
}

bool TestDriver::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Woken by a post or a window event, as the program's loop is; `done` may also turn on
        // another thread's state, so the wait is short.
        if (!RunUiWorkOnce()) WaitForUiWork(std::chrono::milliseconds(1));
    }
    return true;
}

Window* TestDriver::FindWindow(const std::wstring& class_name, const std::wstring& id) const {
    if (auto* w = nim_comp::WindowsManager::GetInstance()->GetWindow(class_name, id.empty() ? class_name : id)) {
        if (IsWindow(w->GetHWND())) return w;
    }
    if (!id.empty()) return nullptr;
    return WindowFromHandle(ui::FindWindow(class_name, L""));
}

Window* TestDriver::ActiveWindow() const { return WindowFromHandle(GetActiveWindow()); }

Control* TestDriver::Find(Window* window, const std::wstring& name) const {
    if (!window || !IsWindow(window->GetHWND())) return nullptr;
    window->LayoutIfNeeded();
    return window->FindControl(name);
}

namespace {

bool IsUsable(const Control* c) { return c && c->IsReallyVisible() && !c->GetPos().IsEmpty(); }

// The first control of that name a user could reach, in tree order: several controls may
// share a name (a phone's tile and its row in a folded tree).
Control* FirstUsableNamed(Control* c, const std::wstring& name) {
    if (!c) return nullptr;
    if (c->GetName() == name && IsUsable(c)) return c;
    if (auto* box = dynamic_cast<Box*>(c)) {
        for (std::size_t i = 0; i < box->GetCount(); ++i) {
            if (Control* found = FirstUsableNamed(box->GetItemAt(i), name)) return found;
        }
    }
    return nullptr;
}

}  // namespace

Control* TestDriver::Usable(Window* window, const std::wstring& name) const {
    Control* c = Find(window, name);
    if (!c) return nullptr;
    if (IsUsable(c)) return c;
    return FirstUsableNamed(window->GetRoot(), name);
}

UiPoint TestDriver::Centre(Control* c) const {
    const UiRect& r = c->GetPos();
    return UiPoint{static_cast<double>(static_cast<int>((r.left + r.right) / 2)),
                   static_cast<double>(static_cast<int>((r.top + r.bottom) / 2))};
}

void TestDriver::Mouse(Window* window, UINT msg, UiPoint pt, WPARAM wparam) {
    const HWND h = window->GetHWND();
    SendMessage(h, msg, wparam, MakePointParam(static_cast<int>(pt.x), static_cast<int>(pt.y)));
}

void TestDriver::ClickAt(Window* window, UiPoint pt) {
    click_sequence::ForgetShowings();
    Mouse(window, WM_MOUSEMOVE, pt);
    Mouse(window, WM_LBUTTONDOWN, pt);
    Mouse(window, WM_LBUTTONUP, pt);
    RunUntilIdle();
}

void TestDriver::MovePointer(UiPoint screen_point) {
    Window* under = nullptr;
    for (Window* w : GetAllWindows()) {
        if (w->IsWindowVisible() && w->GetWindowRect().Contains(screen_point)) {
            under = w;
            break;
        }
    }
    const HWND target = under ? under->GetHWND() : nullptr;
    if (pointer_window_ && pointer_window_ != target) {
        if (Window* left = WindowFromHandle(pointer_window_))
            Mouse(left, WM_MOUSELEAVE, left->ScreenToClient(screen_point));
    }
    pointer_window_ = target;
    if (Window* again = WindowFromHandle(target)) Mouse(again, WM_MOUSEMOVE, again->ScreenToClient(screen_point));
    RunUntilIdle();
}

bool TestDriver::Click(Window* window, const std::wstring& name) {
    Control* c = Usable(window, name);
    if (!c) return false;
    ClickAt(window, Centre(c));
    return true;
}

bool TestDriver::DropFiles(Window* window, const std::vector<std::wstring>& paths) {
    if (!window || !window->AcceptsFiles()) return false;
    std::vector<std::wstring> dropped = paths;
    SendMessage(window->GetHWND(), WM_DROPFILES, reinterpret_cast<WPARAM>(&dropped), 0);
    RunUntilIdle();
    return true;
}

bool TestDriver::DoubleClick(Window* window, const std::wstring& name) {
    Control* c = Usable(window, name);
    if (!c) return false;
    const UiPoint pt = Centre(c);
    click_sequence::ForgetShowings();
    Mouse(window, WM_MOUSEMOVE, pt);
    Mouse(window, WM_LBUTTONDOWN, pt);
    Mouse(window, WM_LBUTTONUP, pt);
    Mouse(window, WM_LBUTTONDBLCLK, pt);
    Mouse(window, WM_LBUTTONUP, pt);
    RunUntilIdle();
    return true;
}

bool TestDriver::RightClick(Window* window, const std::wstring& name) {
    Control* c = Usable(window, name);
    if (!c) return false;
    const UiPoint pt = Centre(c);
    Mouse(window, WM_MOUSEMOVE, pt);
    Mouse(window, WM_RBUTTONDOWN, pt);
    Mouse(window, WM_RBUTTONUP, pt);
    RunUntilIdle();
    return true;
}

bool TestDriver::Hover(Window* window, const std::wstring& name) {
    Control* c = Usable(window, name);
    if (!c) return false;
    Mouse(window, WM_MOUSEMOVE, Centre(c));
    RunUntilIdle();
    return true;
}

bool TestDriver::Scroll(Window* window, const std::wstring& name, int notches) {
    Control* c = Usable(window, name);
    if (!c) return false;
    const UiPoint pt = Centre(c);
    Mouse(window, WM_MOUSEMOVE, pt);
    Mouse(window, WM_MOUSEWHEEL, pt, static_cast<WPARAM>(static_cast<intptr_t>(notches * 120)));
    RunUntilIdle();
    return true;
}

bool TestDriver::Type(Window* window, const std::wstring& name, const std::wstring& text) {
    if (!Click(window, name)) return false;
    for (wchar_t ch : text) {
        if (ch == L'\n') {
            PressKey(window, VK_RETURN);
            continue;
        }
        SendMessage(window->GetHWND(), WM_CHAR, static_cast<WPARAM>(ch), 0);
    }
    RunUntilIdle();
    return true;
}

void TestDriver::PressKey(Window* window, uint32_t vk) {
    const HWND h = window->GetHWND();
    SendMessage(h, WM_KEYDOWN, vk, 0);
    SendMessage(h, WM_KEYUP, vk, 0);
    RunUntilIdle();
}

bool TestDriver::SelectItem(Window* window, const std::wstring& list_name, int index) {
    auto* list = dynamic_cast<ListBox*>(Usable(window, list_name));
    if (!list || index < 0 || index >= static_cast<int>(list->GetCount())) return false;
    Control* item = list->GetItemAt(static_cast<size_t>(index));
    if (!item->IsReallyVisible()) return false;
    UiRect rc = item->GetPos();
    rc.Offset(list->GetScrollPos().cx, list->GetScrollPos().cy);
    list->MakeVisible(rc);
    window->LayoutIfNeeded();
    ClickAt(window, Centre(item));
    return true;
}

bool TestDriver::SelectComboItem(Window* window, const std::wstring& combo_name, int index) {
    auto* combo = dynamic_cast<Combo*>(Usable(window, combo_name));
    if (!combo || index < 0 || index >= static_cast<int>(combo->GetRowCount())) return false;
    if (!combo->IsDropped()) Click(window, combo_name);
    if (!combo->IsDropped()) return false;  // disabled, or a handler closed it
    Control* row = combo->GetRowAt(static_cast<size_t>(index));
    if (!row || !row->IsVisible() || !row->IsEnabled()) return false;
    combo->SelectItem(index, true);
    RunUntilIdle();
    return true;
}

std::wstring TestDriver::Text(Window* window, const std::wstring& name) const {
    Control* c = Find(window, name);
    if (!c) return {};
    if (auto* l = dynamic_cast<LabelTemplate<Control>*>(c)) return l->GetText();
    if (auto* lb = dynamic_cast<LabelTemplate<Box>*>(c)) return lb->GetText();
    return {};
}

bool TestDriver::IsVisible(Window* window, const std::wstring& name) const {
    Control* c = Find(window, name);
    return c && c->IsReallyVisible() && window->IsWindowVisible();
}

bool TestDriver::IsEnabled(Window* window, const std::wstring& name) const {
    Control* c = Find(window, name);
    return c && c->IsEnabled();
}

bool TestDriver::IsSelected(Window* window, const std::wstring& name) const {
    Control* c = Find(window, name);
    return c && c->IsSelected();
}

UiRect TestDriver::Pos(Window* window, const std::wstring& name) const {
    Control* c = Find(window, name);
    return c ? c->GetPos() : UiRect();
}

nim_comp::CMenuWnd* TestDriver::OpenMenu() const {
    for (Window* w : GetAllWindows()) {
        if (auto* m = dynamic_cast<nim_comp::CMenuWnd*>(w); m && m->IsWindowVisible() && !m->IsDestroyed()) return m;
    }
    return nullptr;
}

std::vector<std::wstring> TestDriver::MenuItems() const {
    std::vector<std::wstring> names;
    auto* menu = OpenMenu();
    if (!menu) return names;
    menu->LayoutIfNeeded();
    std::function<void(Control*)> walk = [&](Control* c) {
        if (!c->IsVisible()) return;
        if (dynamic_cast<ListContainerElement*>(c) && !c->GetName().empty()) names.push_back(c->GetName());
        if (auto* box = dynamic_cast<Box*>(c)) {
            for (size_t i = 0; i < box->GetCount(); ++i) walk(box->GetItemAt(i));
        }
    };
    if (menu->GetRoot()) walk(menu->GetRoot());
    return names;
}

bool TestDriver::ChooseMenuItem(const std::wstring& name) {
    auto* menu = OpenMenu();
    return menu && Click(menu, name);
}

bool TestDriver::DismissMenu() {
    auto* menu = OpenMenu();
    if (!menu) return false;
    PressKey(menu, VK_ESCAPE);
    return true;
}

ToolTipWindow* TestDriver::ShownToolTip() const {
    for (Window* w : GetAllWindows()) {
        if (auto* tip = dynamic_cast<ToolTipWindow*>(w); tip && tip->IsWindowVisible()) return tip;
    }
    return nullptr;
}

}  // namespace ui
