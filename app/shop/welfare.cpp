#include "shop/welfare.h"

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/model/event_bus.h"
#include "core/net/json_parse.h"
#include "core/threads/thread_id.h"
#include "core/util/util_string.h"
#include "shop/promo_request.h"
#include "ui/base/task_threads.h"
#include "ui_ext/msgbox.h"

int WelfarePage(int type) {
    switch (type) {
        case 0:
            return 1;
        case 1:
            return 0;
        case 2:
            return 2;
        case 3:
            return 3;
        default:
            return -1;
    }
}

std::string RegWelfarePath(const std::string& computerName) {
    return "/app/activity/regWelfare?loginType=3&equipmentModel=" + UrlEncodeValue(computerName);
}

void RequestRegWelfare(const nbase::SupportWeakCallback& owner, WelfareHost host) {
    ConfigManager& config = ConfigManager::GetInstance();
    std::string mobile;
    if (!config.IsSignedIn()) {
        mobile = config.GetUserRecord().phoneNumber;
        if (!config.IsAccountFree(Utf8ToWide(mobile))) {
            OpenMsgBox(
                host.window,
                [signOut = host.signOut](MsgBoxResult) {
                    if (signOut) signOut();
                },
                L"该账号已经在本机登录！", L"系统提示", L"STRING_OK", true, L"", false);
            return;
        }
    }
    if (host.askForPassword) {
        OpenMsgBox(
            host.window, [open = host.openPasswordPage](MsgBoxResult result) { OnSetPasswordPrompt(result, open); },
            L"当前账号未设置密码，请先设置密码！", L"系统提示", L"确定", false, L"下次再说", false);
    }
    const std::string path = RegWelfarePath(host.computerName);
    auto apply =
        owner.ToWeakCallback([host = std::move(host), mobile](int type) { ApplyRegWelfare(host, mobile, type); });
    SendPromoRequest(path, "GET", "", [apply](const Json::Value& reply) { OnRegWelfare(reply, apply); });
}

void OnSetPasswordPrompt(int result, const std::function<void()>& openPasswordPage) {
    if (result == MB_YES && openPasswordPage) openPasswordPage();
}

void OnRegWelfare(const Json::Value& reply, std::function<void(int)> apply) {
    const Json::Value& data = reply.isObject() ? reply["data"] : Json::Value::nullSingleton();
    const Json::Value& type = data.isObject() ? data["type"] : Json::Value::nullSingleton();
    nbase::TaskThreads::Post(kThreadUI, [apply = std::move(apply), t = type.isInt() ? type.asInt() : 0] { apply(t); });
}

void ApplyRegWelfare(const WelfareHost& host, const std::string& mobile, int type) {
    ConfigManager& config = ConfigManager::GetInstance();
    if (!config.IsSignedIn()) {
        config.LockAccount(Utf8ToWide(mobile));
        if (host.lockTaken) host.lockTaken();
    }
    const int page = WelfarePage(type);
    if (page >= 0 && host.showDevicePage) host.showDevicePage(page);
}

void ReceiveWelfare(const std::string& uuid, const std::string& code) {
    Json::Value body(Json::objectValue);
    body["uuid"] = uuid;
    body["code"] = code;
    SendPromoRequest("/app/activity/receive", "POST", CompactJson(body),
                     [](const Json::Value&) { EventBus::GetInstance().Notify(AppEvent::InstancesChanged, 0); });
}
