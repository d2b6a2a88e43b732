#include "main/group_list_menu.h"

#include <json/json.h>

#include <algorithm>

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/model/event_bus.h"
#include "core/net/http_client.h"
#include "core/net/json_parse.h"
#include "core/threads/thread_id.h"
#include "core/model/user_data.h"
#include "ui/base/task_threads.h"
#include "ui/comp/menu_wnd.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/core/box.h"
#include "ui/core/events.h"
#include "ui/core/window_backend.h"
#include "ui/resource/global_manager.h"

namespace {

constexpr const wchar_t* kTitle = L"MenuWnd";
constexpr int kEntryWidth = 180;
constexpr int kEntryHeight = 30;  // the "menu_element" class

nim_comp::CMenuWnd* g_open = nullptr;
// Each delayed close carries the number current when it was asked for; anything that
// keeps the list (the pointer in it, the list shown again or closed) moves the number on,
// so that a stale close does nothing.
std::uint64_t g_closeTicket = 0;

void KeepGroupListMenu() { ++g_closeTicket; }

// Forgets the open sub-menu when its window goes; the pointer moving over it keeps it.
class GroupListMenu : public nim_comp::CMenuWnd {
public:
    using nim_comp::CMenuWnd::CMenuWnd;
    void OnFinalMessage(ui::HWND hwnd) override {
        if (g_open == this) g_open = nullptr;
        nim_comp::CMenuWnd::OnFinalMessage(hwnd);
    }
    ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override {
        if (msg == ui::WM_MOUSEMOVE && g_open == this) KeepGroupListMenu();
        return nim_comp::CMenuWnd::HandleMessage(msg, wparam, lparam);
    }
};

}  // namespace

nim_comp::CMenuWnd* FindGroupListMenu() { return g_open; }

void CloseGroupListMenu() {
    KeepGroupListMenu();
    if (g_open) g_open->Close(1);
    g_open = nullptr;
}

void CloseGroupListMenuSoon() {
    if (!g_open) return;
    const std::uint64_t ticket = ++g_closeTicket;
    nbase::TaskThreads::PostAfter(
        kThreadUI,
        [ticket] {
            if (ticket == g_closeTicket) CloseGroupListMenu();
        },
        std::int64_t{kGroupListCloseDelayMs} * 1000);
}

nim_comp::CMenuWnd* ShowGroupListMenu(ui::HWND owner, ui::UiPoint screenPoint,
                                      std::function<void(std::int64_t)> onChoose) {
    KeepGroupListMenu();
    if (g_open) {
        g_open->ShowWindow(true, false);
        return g_open;
    }
    auto* menu = new GroupListMenu(owner);
    if (!menu->Init(L"group_list_menu.xml", L"formDeck", screenPoint, nim_comp::CMenuWnd::RIGHT_BOTTOM, true)) {
        delete menu;
        return nullptr;
    }
    menu->SetWindowText(kTitle);
    g_open = menu;
    if (auto* list = dynamic_cast<ui::ListBox*>(menu->FindControl(L"listbox_group"))) {
        const UserData& store = UserData::GetInstance();
        for (std::int64_t id : store.groupOrder) {
            const auto group = store.groups.find(id);
            auto* entry = new ui::ListContainerElement();
            entry->SetClass(L"menu_element");
            entry->SetName(L"menu_element");
            entry->SetFixedWidth(kEntryWidth);
            auto* text = new ui::Label();
            text->SetClass(L"menu_text");
            text->SetName(L"menu_text");
            text->SetText(group != store.groups.end() && group->second ? Utf8ToWide(group->second->groupName)
                                                                       : std::wstring());
            entry->Add(text);
            entry->SetDataID(std::to_wstring(id));
            entry->AttachEvent(ui::kEventMouseButtonDown, [menu, id, onChoose](ui::EventArgs*) {
                if (onChoose) onChoose(id);
                menu->Close(1);
                return true;
            });
            list->Add(entry);
        }
        // The window was made before its entries: it takes their size now (its shadow
        // around them), the list no taller than the screen (many groups scroll).
        const int screenHeight = ui::Screen::MonitorFromPoint(screenPoint).work.GetHeight();
        const int height =
            std::min(screenHeight, static_cast<int>(ui::GlobalManager::Instance().ScaleLength(kEntryHeight)) *
                                           static_cast<int>(store.groupOrder.size()) +
                                       2);
        const ui::UiRect shadow = menu->GetShadowCorner();
        menu->SetWindowPos(
            ui::HWND_TOP, 0, 0,
            static_cast<int>(ui::GlobalManager::Instance().ScaleLength(kEntryWidth) + 2 + shadow.left + shadow.right),
            static_cast<int>(std::max(height, 2) + shadow.top + shadow.bottom),
            ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    }
    menu->Show();
    return menu;
}

void MovePhonesToGroup(const std::vector<std::int64_t>& deviceIds, std::int64_t groupId,
                       std::function<void()> onMovedOnUi) {
    Json::Value body(Json::objectValue);
    body["deviceIds"] = Json::Value(Json::arrayValue);
    for (std::int64_t id : deviceIds) body["deviceIds"].append(Json::Int64(id));
    body["id"] = Json::Int64(groupId);
    HttpClient::GetInstance().Request(
        ConfigManager::GetInstance().GetServiceBaseUrl() + "/app/group/move/instance",
        [onMovedOnUi](const Json::Value&) {
            nbase::TaskThreads::Post(kThreadUI, [onMovedOnUi] {
                if (onMovedOnUi) onMovedOnUi();
                EventBus::GetInstance().Notify(AppEvent::InstancesChanged, 0);
            });
        },
        "POST", CompactJson(body), kThreadNet);
}

bool LeftForAnotherEntry(const ui::EventArgs& leave) {
    ui::Control* self = leave.pSender;
    auto* entries = self ? dynamic_cast<ui::Box*>(self->GetParent()) : nullptr;
    if (!entries) return false;
    for (size_t i = 0; i < entries->GetCount(); ++i) {
        ui::Control* other = entries->GetItemAt(i);
        if (other != self && other->IsVisible() && other->GetPos().Contains(leave.ptMouse)) return true;
    }
    return false;
}
