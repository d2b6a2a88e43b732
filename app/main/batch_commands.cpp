// The main window's commands on the ticked phones (or on one phone): reboot, factory reset
// and the status texts that follow them, the one-key new phone, the change of a faulty
// phone, copying device numbers and moving phones between groups.
#include <json/json.h>

#include <memory>
#include <vector>

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/model/event_bus.h"
#include "core/net/http_client.h"
#include "core/net/json_parse.h"
#include "core/threads/thread_id.h"
#include "core/model/user_data.h"
#include "devices/device_messages.h"
#include "main/group_list_menu.h"
#include "main/main_form.h"
#include "main/main_form_parts.h"
#include "pad/pad_control.h"
#include "ui/base/task_threads.h"
#include "ui/comp/menu_wnd.h"
#include "ui/core/clipboard.h"

using namespace main_form_parts;

namespace {

using Sessions = std::vector<std::shared_ptr<PadControl>>;

std::string CommandUrl(const std::string& path) { return ConfigManager::GetInstance().GetServiceBaseUrl() + path; }

// The records of `instanceCode`, or of the ticked phones in list order when it is empty.
std::vector<std::shared_ptr<PadInfo>> Targets(const std::string& instanceCode) {
    const UserData& store = UserData::GetInstance();
    std::vector<std::shared_ptr<PadInfo>> pads;
    if (!instanceCode.empty()) {
        const auto found = store.padInfos.find(instanceCode);
        if (found != store.padInfos.end() && found->second) pads.push_back(found->second);
        return pads;
    }
    for (const std::string& code : store.orderedCodes) {
        const auto found = store.padInfos.find(code);
        if (found != store.padInfos.end() && found->second && found->second->ticked) pads.push_back(found->second);
    }
    return pads;
}

std::shared_ptr<PadControl> SessionOf(const std::string& instanceCode) {
    const UserData& store = UserData::GetInstance();
    const auto found = store.sessions.find(instanceCode);
    return found == store.sessions.end() ? nullptr : found->second;
}

void ShowStatusText(const Sessions& sessions, const std::wstring& text) {
    for (const auto& session : sessions) session->SetStatusText(true, text);
}

void ClearStatusTexts(const Sessions& sessions) {
    for (const auto& session : sessions) {
        if (session->HasStatusText()) session->SetStatusText(false, L"");
    }
}

// The service may take an in-house phone down before it answers the command: from the
// request on, its session takes that drop as the restart, not as a fault in its window.
// The status text takes over on success; a refused command asked for nothing.
void MarkRestartAsked(const Sessions& sessions, bool asked) {
    for (const auto& session : sessions) session->SetRestartAsked(asked);
}

HttpClient::CompletionCallback UnmarkOnFailure(std::shared_ptr<Sessions> sessions) {
    return [sessions](bool success) {
        if (!success) MarkRestartAsked(*sessions, false);
    };
}

}  // namespace

void MainForm::RebootPads(const std::string& instanceCode) {
    RestartPads("/app/command/reboot", L"云手机重启中...", instanceCode);
}

void MainForm::ResetPads(const std::string& instanceCode) {
    RestartPads("/app/command/reset", L"恢复出厂设置中...", instanceCode);
}

void MainForm::RestartPads(const char* path, const wchar_t* statusText, const std::string& instanceCode) {
    Json::Value body(Json::objectValue);
    body["instanceCodes"] = Json::Value(Json::arrayValue);
    // In-house phones come back by themselves; kind-2 phones are looked at until they play.
    auto inHouse = std::make_shared<Sessions>();
    auto polled = std::make_shared<Sessions>();
    for (const auto& pad : Targets(instanceCode)) {
        body["instanceCodes"].append(pad->instanceCode);
        const auto session = SessionOf(pad->instanceCode);
        if (!session) continue;
        if (pad->supplierKind == kSupplierIntelligent) inHouse->push_back(session);
        if (pad->supplierKind == kSupplierHuoshan) polled->push_back(session);
    }
    MarkRestartAsked(*inHouse, true);
    auto onSuccess = [this, inHouse, polled, text = std::wstring(statusText)] {
        if (!inHouse->empty()) {
            ShowStatusText(*inHouse, text);
            MarkRestartAsked(*inHouse, false);
            nbase::TaskThreads::PostAfter(kThreadUI, ToWeakCallback([inHouse] { ClearStatusTexts(*inHouse); }),
                                          std::int64_t{kStatusClearMs} * 1000);
        }
        if (polled->empty()) return;
        ShowStatusText(*polled, text);
        // Each batch has its own flag: one batch ending its checks leaves the others running;
        // all end with the window's background work.
        auto batch = std::make_shared<nbase::WeakCallbackFlag>();
        auto check = [polled, batch] {
            bool started = false;
            for (const auto& session : *polled) {
                if (!session->HasStatusText()) continue;
                if (session->IsActive()) {
                    session->SetStatusText(false, L"");
                } else {
                    session->Start(true);
                    started = true;
                }
            }
            if (!started) batch->Cancel();
        };
        nbase::TaskThreads::PostEvery(kThreadUI, groups_[3].ToWeakCallback(batch->ToWeakCallback(check)),
                                      std::int64_t{kStatusCheckMs} * 1000, kStatusChecks);
    };
    HttpClient::GetInstance().Request(
        CommandUrl(path),
        [post = ToWeakCallback(onSuccess)](const Json::Value&) { nbase::TaskThreads::Post(kThreadUI, post); }, "POST",
        CompactJson(body), kThreadNet, UnmarkOnFailure(inHouse));
}

void MainForm::RequestNewPad(const NewPadRequest& request) {
    if (request.mode < 0 || request.mode > 2) return;
    Json::Value body(Json::objectValue);
    body["ids"] = Json::Value(Json::arrayValue);
    auto inHouse = std::make_shared<Sessions>();
    for (const auto& pad : Targets("")) {
        body["ids"].append(Json::Int64(pad->id));
        if (pad->supplierKind != kSupplierIntelligent) continue;
        if (auto session = SessionOf(pad->instanceCode)) inHouse->push_back(session);
    }
    if (request.mode == 0) {
        body["brand"] = request.brand;
        body["model"] = request.model;
        body["manufacturer"] = request.brand;
    } else if (request.mode == 2) {
        body["flag"] = 1;
    }
    MarkRestartAsked(*inHouse, true);
    auto onSuccess = [this, inHouse] {
        if (inHouse->empty()) return;
        ShowStatusText(*inHouse, L"更换型号中...");
        MarkRestartAsked(*inHouse, false);
        nbase::TaskThreads::PostAfter(kThreadUI, ToWeakCallback([inHouse] { ClearStatusTexts(*inHouse); }),
                                      std::int64_t{kStatusClearMs} * 1000);
    };
    HttpClient::GetInstance().Request(
        CommandUrl("/app/command/newPad"),
        [post = ToWeakCallback(onSuccess)](const Json::Value&) { nbase::TaskThreads::Post(kThreadUI, post); }, "POST",
        CompactJson(body), kThreadNet, UnmarkOnFailure(inHouse));
}

void MainForm::ChangeInstance(std::int64_t padId) {
    HttpClient::GetInstance().Request(
        CommandUrl("/app/instance/change/" + std::to_string(padId)),
        [](const Json::Value&) { EventBus::GetInstance().Notify(AppEvent::InstancesChanged, 0); }, "POST",
        std::string(), kThreadNet);
}

void MainForm::CopyDeviceIds(const std::string& instanceCode) {
    std::wstring text;
    int count = 0;
    for (const auto& pad : Targets(instanceCode)) {
        text += Utf8ToWide(pad->instanceId);
        // One phone's number goes alone; a list has a line per phone.
        if (instanceCode.empty()) text += L"\n";
        ++count;
    }
    ui::GetClipboard().SetText(text);
    SystemNotice(GetHWND(), L"已复制" + std::to_wstring(count) + L"个设备ID到剪切板");
}

void MainForm::ShowGroupMenu(const std::string& instanceCode, ui::Control* anchor) {
    ui::UiPoint at{};
    if (anchor && anchor->GetWindow()) {
        const ui::UiRect entry = anchor->GetPos();
        at = anchor->GetWindow()->ClientToScreen(ui::UiPoint{entry.right + 2, entry.top});
    }
    // A choice ends the menu the list was opened from as well, as a sub-menu's choice does.
    const ui::HWND from = anchor && anchor->GetWindow() ? anchor->GetWindow()->GetHWND() : nullptr;
    ShowGroupListMenu(GetHWND(), at, ToWeakCallback([this, instanceCode, from](std::int64_t groupId) {
                          MoveToGroup(groupId, instanceCode);
                          if (auto* menu = dynamic_cast<nim_comp::CMenuWnd*>(ui::WindowFromHandle(from))) menu->Close();
                      }));
}

void MainForm::MoveToGroup(std::int64_t groupId, const std::string& instanceCode) {
    std::vector<std::int64_t> ids;
    for (const auto& pad : Targets(instanceCode)) ids.push_back(pad->id);
    if (ids.empty()) return;
    MovePhonesToGroup(ids, groupId, {});
}
