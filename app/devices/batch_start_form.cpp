#include "devices/batch_start_form.h"

#include <memory>
#include <mutex>
#include <thread>

#include "base/text_convert.h"
#include "core/model/startup_tables.h"
#include "core/store/config_manager.h"
#include "core/net/http_client.h"
#include "core/net/json_parse.h"
#include "core/threads/thread_id.h"
#include "core/model/user_data.h"
#include "core/util/util_string.h"
#include "core/net/json_fields.h"
#include "devices/device_messages.h"
#include "devices/device_request.h"
#include "ui/base/task_clock.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/control/option.h"
#include "ui/core/timer_manager.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/msgbox.h"
#include "ui_ext/toggle_event.h"

namespace {

constexpr const wchar_t* kClassName = L"BatchStartForm";
constexpr const wchar_t* kRowLayout = L"formDeck/batch_start_list_item.xml";
constexpr const char* kStart = "/app/command/startInstanceCodeApp";
constexpr const char* kStop = "/app/command/stopInstanceCodeApp";
constexpr const char* kUninstall = "/app/command/uninstallInstanceCodeApp";

std::mutex g_pause_mutex;
BatchStartForm::Pause g_pause;

void PauseMisc(std::chrono::milliseconds span) {
    BatchStartForm::Pause pause;
    {
        std::lock_guard lock(g_pause_mutex);
        pause = g_pause;
    }
    if (pause) {
        pause(span);
    } else {
        std::this_thread::sleep_for(span);
    }
}

PodAppInfo ReadApp(const Json::Value& item) {
    PodAppInfo app;
    app.appId = JsonText(item["appId"]);
    app.packageName = JsonText(item["packageName"]);
    app.appName = JsonText(item["appName"]);
    app.iconUrl = JsonText(item["iconUrl"]);
    return app;
}

}  // namespace

BatchStartForm::BatchStartForm() = default;

BatchStartForm::~BatchStartForm() = default;

std::wstring BatchStartForm::GetWindowClassName() const { return kClassName; }

std::wstring BatchStartForm::RegistryId() const { return kClassName; }

void BatchStartForm::SetPauseForTesting(Pause pause) {
    std::lock_guard lock(g_pause_mutex);
    g_pause = std::move(pause);
}

std::uint32_t BatchStartForm::TickCount() {
    const auto since = nbase::TaskClock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void BatchStartForm::SetUpControls() {
    AttachCaptionButtons();
    apps_list_box_ = dynamic_cast<ui::ListBox*>(FindControl(L"apps_list_box"));
    btn_apps_refresh_ = dynamic_cast<ui::Button*>(FindControl(L"btn_apps_refresh"));
    btn_start_ = dynamic_cast<ui::Button*>(FindControl(L"btn_start"));
    btn_stop_ = dynamic_cast<ui::Button*>(FindControl(L"btn_stop"));
    btn_uninstall_ = dynamic_cast<ui::Button*>(FindControl(L"btn_uninstall"));
    if (!apps_list_box_ || !btn_apps_refresh_ || !btn_start_ || !btn_stop_ || !btn_uninstall_) return;
    apps_list_box_->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
        EnableCommands(apps_list_box_->GetCurSel() != -1);
        return true;
    }));
    btn_apps_refresh_->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
        OnRefresh();
        return true;
    }));
    for (ui::Button* button : {btn_start_, btn_stop_}) {
        const char* path = button == btn_start_ ? kStart : kStop;
        button->AttachClick(ToWeakCallback([this, path](ui::EventArgs*) {
            ShowBusy();
            PodAppInfo app;
            if (SelectedApp(app)) SendAppCommand(path, app, false);
            return true;
        }));
    }
    btn_uninstall_->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
        PodAppInfo app;
        if (!SelectedApp(app)) return true;
        auto answered = ToWeakCallback([this, app](MsgBoxResult result) {
            if (result != MB_YES) return;
            ShowBusy();
            SendAppCommand(kUninstall, app, true);
        });
        OpenMsgBox(GetHWND(), answered, L"确认卸载应用“" + Utf8ToWide(app.appName) + L"”?", L"系统提示", L"确定", false,
                   L"取消", false);
        return true;
    }));
}

ui::LRESULT BatchStartForm::ProcessWindowMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) {
    if (msg == WM_BATCH_FOLLOW_PAD) {
        const auto pad = reinterpret_cast<ui::HWND>(wparam);
        if (pad != followed_) followed_ = pad;
    }
    return WindowEx::ProcessWindowMessage(msg, wparam, lparam, handled);
}

ui::LRESULT BatchStartForm::OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) {
    pollToken_.Cancel();
    return WindowEx::OnClose(msg, wparam, lparam, handled);
}

void BatchStartForm::EnableCommands(bool enable) {
    for (ui::Button* button : {btn_start_, btn_stop_, btn_uninstall_}) {
        if (button) button->SetEnabled(enable);
    }
}

bool BatchStartForm::SelectedApp(PodAppInfo& app) const {
    const int index = apps_list_box_ ? apps_list_box_->GetCurSel() : -1;
    if (index < 0 || index >= static_cast<int>(apps_.size())) return false;
    app = apps_[index];
    return true;
}

void BatchStartForm::RequestApps(const std::string& instanceCode) {
    EnableCommands(false);
    if (apps_list_box_) apps_list_box_->RemoveAll();
    apps_.clear();
    current_ = instanceCode;
    lastListTick_ = TickCount();
    ShowLoading(true);
    // A new listing replaces the one under way: its polls stop and its replies are dropped.
    pollToken_.Cancel();
    const std::uint64_t generation = ++generation_;
    RequestFor(
        *this, "/app/command/getPodAppByInstanceCode?instanceCode=" + UrlEncodeComponent(instanceCode), "GET", "",
        [this, generation](const Json::Value& reply) {
            if (generation != generation_) return;
            const Json::Value& data = JsonMember(reply, "data");
            std::string taskId;
            if (data.isArray() && !data.empty() && data[0].isObject()) taskId = JsonText(data[0]["taskId"]);
            if (taskId.empty()) {
                FillApps(reply);
                return;
            }
            auto attempt = std::make_shared<int>(0);
            ui::TimerManager::GetInstance()->AddCancelableTimer(
                pollToken_.GetWeakFlag(), [this, taskId, attempt, generation] { Poll(taskId, ++*attempt, generation); },
                kPollPeriodMs, kPolls);
        },
        [this, generation] {
            if (generation == generation_) ShowLoading(false);
        });
}

void BatchStartForm::Poll(const std::string& taskId, int attempt, std::uint64_t generation) {
    RequestFor(
        *this, "/app/command/getBdPodAppByTaskId?taskId=" + UrlEncodeComponent(taskId), "GET", "",
        [this, attempt, generation](const Json::Value& reply) {
            if (generation != generation_) return;
            if (JsonMember(reply, "code").isInt() && JsonMember(reply, "code").asInt() == 10002) {
                // Not finished yet: the last attempt gives up quietly.
                if (attempt == kPolls) ShowLoading(false);
                return;
            }
            pollToken_.Cancel();
            FillApps(reply);
        },
        [this, generation] {
            if (generation == generation_) ShowLoading(false);
        });
}

void BatchStartForm::FillApps(const Json::Value& reply) {
    const Json::Value& data = JsonMember(reply, "data");
    if (data.isArray()) {
        for (const Json::Value& item : data) {
            if (item.isObject()) apps_.push_back(ReadApp(item));
        }
    }
    for (std::size_t i = 0; i < apps_.size() && apps_list_box_; ++i) {
        auto* row = new ui::ListContainerElement();
        if (!ui::GlobalManager::Instance().FillBox(row, kRowLayout)) {
            delete row;
            break;
        }
        apps_list_box_->Add(row);
        auto* name = dynamic_cast<ui::Option*>(row->FindSubControl(L"opt_app_name"));
        if (name) name->SetText(Utf8ToWide(apps_[i].appName));
        ui::AttachToggle(*row, [name](bool on) {
            if (name) name->Selected(on, false);
        });
        row->AttachEvent(ui::kEventMouseDoubleClick, ToWeakCallback([this](ui::EventArgs*) {
                             PodAppInfo app;
                             if (SelectedApp(app)) SendAppCommand(kStart, app, false);
                             return true;
                         }));
    }
    ShowLoading(false);
}

void BatchStartForm::OnRefresh() {
    btn_apps_refresh_->SetEnabled(false);
    if (followed_ && ui::IsWindow(followed_)) {
        // The phone window passes its own phone on to the main window and docks this window.
        ui::SendMessage(followed_, WM_OPEN_BATCH_START, 0, 0);
    } else {
        RequestApps(current_);
    }
    ui::TimerManager::GetInstance()->AddCancelableTimer(
        busyToken_.GetWeakFlag(), ToWeakCallback([this] { btn_apps_refresh_->SetEnabled(true); }), kRefreshLockMs, 1);
}

void BatchStartForm::ShowBusy() {
    ShowLoading(true);
    ui::TimerManager::GetInstance()->AddCancelableTimer(busyToken_.GetWeakFlag(),
                                                        ToWeakCallback([this] { ShowLoading(false); }), kBusyMs, 1);
}

void BatchStartForm::SendAppCommand(const std::string& path, const PodAppInfo& app, bool refresh) {
    std::vector<std::string> targets{current_};
    const UserData& data = UserData::GetInstance();
    for (const std::string& code : data.orderedCodes) {
        if (code == current_) continue;
        auto pad = data.padInfos.find(code);
        if (pad != data.padInfos.end() && pad->second && pad->second->ticked) targets.push_back(code);
    }
    const std::string url = ConfigManager::GetInstance().GetServiceBaseUrl() + path;
    auto refreshLater = ToWeakCallback([this] {
        ui::TimerManager::GetInstance()->AddCancelableTimer(
            GetWeakFlag(), ToWeakCallback([this] {
                // A listing made meanwhile is fresh enough; a locked refresh button says one is under way.
                if (static_cast<std::uint32_t>(TickCount() - lastListTick_) < kRefreshAfterUninstallMs) return;
                if (btn_apps_refresh_->IsEnabled()) btn_apps_refresh_->Activate();
            }),
            kRefreshAfterUninstallMs, 1);
    });
    nbase::TaskThreads::Post(kThreadMisc, [targets, app, url, refresh, refreshLater] {
        auto send = [&](const std::vector<std::string>& batch) {
            Json::Value body(Json::objectValue);
            body["appId"] = app.appId;
            Json::Value codes(Json::arrayValue);
            for (const std::string& code : batch) codes.append(code);
            body["instanceCodes"] = codes;
            body["packageName"] = app.packageName;
            HttpClient::GetInstance().Request(url, {}, "POST", CompactJson(body), kThreadNet);
        };
        RunBatches(targets, send, [] { PauseMisc(std::chrono::milliseconds(1000)); });
        if (refresh) nbase::TaskThreads::Post(kThreadUI, refreshLater);
    });
}

void BatchStartForm::RunBatches(const std::vector<std::string>& targets,
                                const std::function<void(const std::vector<std::string>&)>& send,
                                const std::function<void()>& pause) {
    if (targets.size() <= kBatchSize) {
        send(targets);
        return;
    }
    std::vector<std::string> batch;
    for (const std::string& code : targets) {
        batch.push_back(code);
        if (batch.size() < kBatchSize) continue;
        send(batch);
        batch.clear();
        pause();
    }
    if (!batch.empty()) send(batch);
}

ui::HWND ShowBatchStartForm(const std::string& instanceCode) {
    auto* form =
        dynamic_cast<BatchStartForm*>(nim_comp::WindowsManager::GetInstance()->GetWindow(kClassName, kClassName));
    if (form) {
        form->ActivateWindow();
    } else {
        form = new BatchStartForm();
        constexpr std::uint32_t kStyle = ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME | ui::WS_MINIMIZEBOX;
        // The phone window that asked for it, when one is open, owns it: the window manager
        // keeps it over that window, which it lies over beside the screen's edge.
        nim_comp::WindowEx* pad =
            nim_comp::WindowsManager::GetInstance()->GetWindow(window_class::PadForm, Utf8ToWide(instanceCode));
        if (!form->RegisterAndCreate(pad ? pad->GetHWND() : nullptr, kClassName, kStyle, 0)) {
            delete form;
            return nullptr;
        }
        form->CenterWindow();
        form->ShowWindow();
    }
    form->RequestApps(instanceCode);
    return form->GetHWND();
}
