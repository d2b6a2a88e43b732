#include "account/info_form.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "core/model/avatar_image.h"
#include "core/model/event_bus.h"
#include "account/account_requests.h"
#include "account/account_switch_form.h"
#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/util/core_log.h"
#include "core/util/digest.h"
#include "core/net/http_client.h"
#include "core/model/startup_tables.h"
#include "core/threads/thread_id.h"
#include "core/store/user_db.h"
#include "core/util/util_string.h"
#include "core/util/util_time.h"
#include "core/net/json_fields.h"
#include "os/file_dialog.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/control/option.h"
#include "ui/core/clipboard.h"
#include "ui_ext/http_image.h"
#include "ui_ext/msgbox.h"
#include "ui_ext/request_hold.h"

namespace {

constexpr std::uint32_t kFormStyle = 0xCE0000;  // caption, system menu, sizing frame, minimise box
constexpr std::size_t kMobileLength = 11;
constexpr int kNicknameLimit = 12;
constexpr int kPasswordLimit = 12;
constexpr int kCodeLimit = 6;
constexpr const wchar_t* kPadFormClass = L"PadForm";

std::mutex g_dialog_mutex;
std::shared_ptr<os::FileDialog> g_dialog;

std::shared_ptr<os::FileDialog> FileDialog() {
    std::lock_guard lock(g_dialog_mutex);
    if (!g_dialog) g_dialog = os::CreateDesktopFileDialog();
    return g_dialog;
}

template <class T>
T* Find(ui::Window* window, const wchar_t* name) {
    return dynamic_cast<T*>(window->FindControl(name));
}

void OnClick(ui::Window* window, const wchar_t* name, std::function<void()> action) {
    if (ui::Control* control = window->FindControl(name)) {
        control->AttachClick([action = std::move(action)](ui::EventArgs*) {
            action();
            return true;
        });
    }
}

}  // namespace

std::wstring AvatarFailureText(const objstore::Error& error) {
    std::wstring why = L"存储服务错误";
    if (error.code == "FileUnreadable")
        why = L"文件无法读取";
    else if (error.code == "NetworkError")
        why = L"网络错误";
    else if (error.code == "RequestCancelled")
        why = L"已取消";
    else if (error.code == "CredentialsUnavailable")
        why = L"存储凭证获取失败";
    else if (error.code == "NoCredentials" || error.httpStatus == 403)
        why = L"存储凭证无效";
    return L"头像上传失败：" + why;
}

std::string AvatarObjectKey(const std::filesystem::path& file, const std::string& md5, const std::string& date) {
    // Only the file's own name counts, and only a plain extension: nothing of the folders
    // and no separator can reach the key.
    std::string ext = GetSuffixAfter(file.filename().string(), ".");
    if (!std::all_of(ext.begin(), ext.end(), [](unsigned char c) { return std::isalnum(c) != 0; })) ext.clear();
    return "files/image/" + date + "/" + md5 + "." + ext;
}

InfoForm::InfoForm(AccountWindowOwner* owner, bool openPasswordPage)
    : owner_(owner), open_password_page_(openPasswordPage) {}

InfoForm::~InfoForm() {
    InvalidateCrossThreadCallbacks();
    EventBus::GetInstance().Unsubscribe(AppEvent::ErrorMessage, this);
}

void InfoForm::SetFileDialog(std::shared_ptr<os::FileDialog> dialog) {
    std::lock_guard lock(g_dialog_mutex);
    g_dialog = std::move(dialog);
}

std::wstring InfoForm::GetWindowClassName() const { return window_class::InfoForm; }

std::wstring InfoForm::RegistryId() const { return window_class::InfoForm; }

void InfoForm::InitWindow() {
    AttachCaptionButtons();
    error_box_.Subscribe(this);
    // Every handler below is bound to the window: none runs once it is gone.
    auto bind = [this](void (InfoForm::*method)()) { return ToWeakCallback([this, method] { (this->*method)(); }); };
    // 1.
    tabbox_ = Find<ui::TabBox>(this, L"tabbox");
    tabbox_sub_ = Find<ui::TabBox>(this, L"tabbox_sub");
    rich_old_code_ = Find<ui::RichEdit>(this, L"rich_old_code");
    rich_new_phone_ = Find<ui::RichEdit>(this, L"rich_new_phone");
    rich_new_code_ = Find<ui::RichEdit>(this, L"rich_new_code");
    rich_sms_code_ = Find<ui::RichEdit>(this, L"rich_sms_code");
    rich_new_password_ = Find<ui::RichEdit>(this, L"rich_new_password");
    rich_nickname_ = Find<ui::RichEdit>(this, L"rich_nickname");
    btn_old_code_ = Find<ui::Button>(this, L"btn_old_code");
    btn_new_code_ = Find<ui::Button>(this, L"btn_new_code");
    btn_sms_code_ = Find<ui::Button>(this, L"btn_sms_code");
    if (!tabbox_ || !tabbox_sub_ || !rich_old_code_ || !rich_new_phone_ || !rich_new_code_ || !rich_sms_code_ ||
        !rich_new_password_ || !rich_nickname_ || !btn_old_code_ || !btn_new_code_ || !btn_sms_code_) {
        return;  // not our skin: nothing to bind
    }
    rich_new_phone_->SetLimitText(static_cast<int>(kMobileLength));
    // 2.
    auto* option_user = Find<ui::OptionBox>(this, L"option_user");
    auto* option_phone = Find<ui::OptionBox>(this, L"option_phone");
    auto* option_password = Find<ui::OptionBox>(this, L"option_password");
    if (option_user) {
        option_user->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
            tabbox_->SelectItem(0);
            return true;
        }));
    }
    if (option_phone) {
        option_phone->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
            ShowPhonePage();
            return true;
        }));
    }
    if (option_password) {
        option_password->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
            tabbox_->SelectItem(2);
            CheckPassword();
            return true;
        }));
    }
    // 3.
    if (open_password_page_ && option_password) {
        open_password_page_ = false;
        option_password->Selected(true, true);
    }
    // 4.
    user_ = ConfigManager::GetInstance().GetUserRecord();
    // 5. The copy handler is attached here once, so any number of refreshes of the page
    // still copy once per click.
    rich_nickname_->SetLimitText(kNicknameLimit);
    OnClick(this, L"btn_userID", bind(&InfoForm::CopyUserId));
    ShowUser();
    // 6.
    if (auto* old_phone = Find<ui::RichEdit>(this, L"rich_old_phone"))
        old_phone->SetText(Utf8ToWide(user_.phoneNumber));
    // 7.
    if (ui::Control* avatar = FindControl(L"ctl_avatar")) {
        avatar->AttachEvent(ui::kEventMouseButtonUp, ToWeakCallback([this](ui::EventArgs*) {
                                ChooseAvatar();
                                return true;
                            }));
    }
    // 8.
    OnClick(this, L"btn_switch", bind(&InfoForm::OnSwitchAccount));
    OnClick(this, L"btn_logout", bind(&InfoForm::OnLogout));
    OnClick(this, L"btn_next", bind(&InfoForm::OnNext));
    OnClick(this, L"btn_bind", bind(&InfoForm::OnBind));
    OnClick(this, L"btn_old_code", bind(&InfoForm::OnOldCode));
    OnClick(this, L"btn_new_code", bind(&InfoForm::OnNewCode));
    OnClick(this, L"btn_save", bind(&InfoForm::OnSave));
    for (const wchar_t* cancel : {L"btn_cancel", L"btn_cancel_1", L"btn_cancel_2", L"btn_cancel_3"}) {
        OnClick(this, cancel, ToWeakCallback([this] { Close(1); }));
    }
    // 9.
    rich_new_password_->SetLimitText(kPasswordLimit);
    rich_sms_code_->SetLimitText(kCodeLimit);
    OnClick(this, L"btn_sms_code", bind(&InfoForm::OnPasswordCode));
    OnClick(this, L"btn_save_password", bind(&InfoForm::OnSavePassword));
}

void InfoForm::ShowUser() {
    rich_nickname_->SetText(Utf8ToWide(user_.nickName));
    if (auto* id = Find<ui::Button>(this, L"btn_userID")) id->SetText(std::to_wstring(user_.id));
    if (auto* avatar = Find<ui::HttpImage>(this, L"ctl_avatar")) avatar->SetImageUrl(GetAvatarImage(user_));
}

void InfoForm::CopyUserId() {
    ui::GetClipboard().SetText(std::to_wstring(user_.id));
    ShowBox(L"用户ID已复制到剪切板");
}

void InfoForm::ChooseAvatar() {
    os::OpenFileRequest request;
    request.owner = reinterpret_cast<os::WindowId>(GetHWND());
    request.title = "选择头像";
    request.filters.push_back(os::FileFilter{"图像文件(*.png)", "*.png"});
    // The dialog answers on its own thread; the choice reaches the window only while it lives.
    auto chosen = ToWeakCallback([this](int result, std::wstring path) { OnAvatarChosen(result, std::move(path)); });
    FileDialog()->ShowOpen(request, [chosen](os::DesktopError, std::vector<std::filesystem::path> paths) {
        const int result = paths.empty() ? 0 : 1;
        std::wstring path = paths.empty() ? std::wstring() : Utf8ToWide(paths.front().string());
        nbase::TaskThreads::Post(kThreadUI, [chosen, result, path] { chosen(result, path); });
    });
}

void InfoForm::OnAvatarChosen(int result, std::wstring path) {
    if (result != 1) return;
    const std::filesystem::path file(WideToUtf8(path));
    const std::string md5 = GetFileMd5(file);
    // A file that cannot be read has no digest and nothing to upload.
    if (md5.empty()) {
        CoreLog(kCoreLogWarning, "avatar: %s cannot be read", file.string().c_str());
        ShowBox(AvatarFailureText({"FileUnreadable", "", 0}));
        return;
    }
    avatar_uploading_ = true;
    close_when_avatar_saved_ = false;
    auto uploaded = ToWeakCallback([this](const std::string& url) {
        avatar_uploading_ = false;
        UserRecord record = user_;
        record.avatar = url;
        UpdateUser(record, true);
    });
    // The transfer has logged the store's answer; the user is told in a few words, and the
    // window stays open for another try.
    auto failed = ToWeakCallback([this](const std::wstring& text) {
        avatar_uploading_ = false;
        close_when_avatar_saved_ = false;
        ShowBox(text);
    });
    HttpClient::GetInstance().UploadFile(
        AvatarObjectKey(file, md5, GetDateString()), file,
        [uploaded](bool success, const std::string& url) {
            if (!success) return;
            nbase::TaskThreads::Post(kThreadUI, [uploaded, url] { uploaded(url); });
        },
        {},
        [failed](const objstore::Error& error) {
            nbase::TaskThreads::Post(kThreadUI, [failed, text = AvatarFailureText(error)] { failed(text); });
        });
}

void InfoForm::OnSave() {
    // The record holds what the service last accepted: a refused name is sent again.
    const std::string nickname = WideToUtf8(rich_nickname_->GetText());
    if (nickname == user_.nickName) {
        // Closing now would drop the avatar on its way: the window closes once it is saved.
        if (avatar_uploading_) {
            close_when_avatar_saved_ = true;
            return;
        }
        Close(1);
        return;
    }
    UserRecord record = user_;
    record.nickName = nickname;
    UpdateUser(record);
}

void InfoForm::UpdateUser(const UserRecord& record, bool avatar) {
    Json::Value body(Json::objectValue);
    body["nickName"] = record.nickName;
    body["avatar"] = record.avatar;
    body["sex"] = record.sex;
    body["isVoice"] = record.isVoice;
    body["isMic"] = record.isMic;
    body["isCamera"] = record.isCamera;
    body["isFull"] = record.isFull;
    // 保存 is inactive until the answer: a save meanwhile would send the record again, and
    // one during an avatar's update the record without the new picture.
    PostAccountRequest(
        "/app/user/update", CompactJson(body),
        ToCrossThreadCallback([this, record, avatar](const Json::Value&) { OnUpdateUser(record, avatar); }), "POST",
        ReleaseOnAnswer(HoldUntilAnswer(FindControl(L"btn_save"))));
}

void InfoForm::OnUpdateUser(const UserRecord& record, bool avatar) {
    UserDB::GetInstance().SaveUser(record);
    ConfigManager::GetInstance().SetUserRecord(record);
    nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this, record, avatar] {
                                 user_ = record;
                                 ShowUser();
                                 if (owner_) owner_->UpdateUserHeader(user_);
                                 if (avatar && close_when_avatar_saved_) Close(1);
                             }));
}

void InfoForm::ShowPhonePage() {
    tabbox_->SelectItem(1);
    tabbox_sub_->SelectItem(0);
    ticket_.clear();
    StopCountdown();
    btn_old_code_->SetEnabled(true);
    btn_old_code_->SetText(L"发送验证码");
    rich_old_code_->SetText(L"");
}

void InfoForm::OnOldCode() {
    StartCountdown(btn_old_code_, rich_old_code_);
    SendCode(user_.phoneNumber, "checkChangePhone");
}

void InfoForm::OnNext() {
    const std::string code = WideToUtf8(rich_old_code_->GetText());
    if (code.empty()) return ShowBox(L"请输入验证码");
    CheckChangePhone(code);
}

void InfoForm::OnNewCode() {
    const std::wstring mobile = rich_new_phone_->GetText();
    if (mobile.size() != kMobileLength) return ShowBox(L"请输入新的手机号码");
    StartCountdown(btn_new_code_, rich_new_code_);
    SendCode(WideToUtf8(mobile), "changePhone");
}

void InfoForm::OnBind() {
    const std::wstring mobile = rich_new_phone_->GetText();
    if (mobile.size() != kMobileLength) return ShowBox(L"请输入新的手机号码");
    const std::string code = WideToUtf8(rich_new_code_->GetText());
    if (code.empty()) return ShowBox(L"请输入手机验证码");
    ChangePhone(code, WideToUtf8(mobile));
}

void InfoForm::OnPasswordCode() {
    StartCountdown(btn_sms_code_, rich_sms_code_);
    SendCode(user_.phoneNumber, "passwordLogin");
}

void InfoForm::OnSavePassword() {
    // The service judges the password's length and mix.
    const std::string password = WideToUtf8(rich_new_password_->GetText());
    const std::string code = WideToUtf8(rich_sms_code_->GetText());
    if (password.empty()) return ShowBox(L"请输入您的密码");
    if (code.empty()) return ShowBox(L"请输入验证码");
    ModifyPassword(user_.phoneNumber, password, code);
}

void InfoForm::OnLogout() {
    auto answered = ToWeakCallback([this](MsgBoxResult result) {
        if (result == MB_YES) SignOut();
    });
    OpenMsgBox(GetHWND(), answered, L"是否需要退出当前账号", L"系统提示", L"确定", false, L"取消", false);
}

void InfoForm::OnSwitchAccount() {
    // The phone windows close whether or not a switch follows.
    for (ui::Window* window : ui::GetAllWindows()) {
        if (window->GetWindowClassName() == kPadFormClass && !window->IsDestroyed()) window->Close(1);
    }
    ShowAccountSwitchForm(GetHWND());
}

void InfoForm::SendCode(const std::string& mobile, const std::string& businessType) {
    PostAccountRequest("/app/sendCode", StringBody({{"mobile", mobile}, {"businessType", businessType}}),
                       [](const Json::Value&) {});
}

void InfoForm::CheckChangePhone(const std::string& code) {
    auto next = ToWeakCallback([this](const std::string& ticket) {
        ticket_ = ticket;
        tabbox_sub_->SelectItem(1);
        StopCountdown();
        btn_new_code_->SetEnabled(true);
        btn_new_code_->SetText(L"发送验证码");
        rich_new_code_->SetText(L"");
        rich_new_phone_->SetText(L"");
    });
    PostAccountRequest(
        "/app/user/checkChangePhone", StringBody({{"code", code}}),
        [next](const Json::Value& reply) {
            const Json::Value& data = JsonMember(reply, "data");
            std::string ticket =
                data.isObject() && data["ticket"].isString() ? data["ticket"].asString() : std::string();
            nbase::TaskThreads::Post(kThreadUI, [next, ticket] { next(ticket); });
        },
        "POST", ReleaseOnAnswer(HoldUntilAnswer(FindControl(L"btn_next"))));
}

void InfoForm::ChangePhone(const std::string& code, const std::string& mobile) {
    auto done = ToWeakCallback([this] { SignOut(); });
    PostAccountRequest(
        "/app/user/changePhone", StringBody({{"code", code}, {"mobile", mobile}, {"ticket", ticket_}}),
        [done](const Json::Value&) { nbase::TaskThreads::Post(kThreadUI, done); }, "POST",
        ReleaseOnAnswer(HoldUntilAnswer(FindControl(L"btn_bind"))));
}

void InfoForm::CheckPassword() {
    auto answered = ToWeakCallback([this](bool has) { has_password_ = has; });
    PostAccountRequest(
        "/app/user/check/password", std::string(),
        [answered](const Json::Value& reply) {
            // A boolean, or the number 1 or 0.
            const Json::Value& data = JsonMember(reply, "data");
            const bool has = data.isBool() ? data.asBool() : data.isIntegral() && data.asLargestInt() == 1;
            nbase::TaskThreads::Post(kThreadUI, [answered, has] { answered(has); });
        },
        "GET");
}

void InfoForm::ModifyPassword(const std::string& phoneNumber, const std::string& password, const std::string& code) {
    Json::Value body(Json::objectValue);
    body["password"] = password;
    body["phoneNumber"] = phoneNumber;
    body["code"] = code;
    body["type"] = has_password_ ? 2 : 1;
    auto done = ToWeakCallback([this] { OnPasswordModified(); });
    PostAccountRequest(
        "/app/modify/password", CompactJson(body),
        [done](const Json::Value&) { nbase::TaskThreads::Post(kThreadUI, done); }, "POST",
        ReleaseOnAnswer(HoldUntilAnswer(FindControl(L"btn_save_password"))));
}

void InfoForm::OnPasswordModified() {
    if (has_password_) {
        SignOut();
        return;
    }
    auto closed = ToWeakCallback([this](MsgBoxResult) { Close(1); });
    OpenMsgBox(GetHWND(), closed, L"设置密码成功！", L"提示", L"STRING_OK", true, L"", false);
}

void InfoForm::SignOut() {
    if (!owner_) return;
    owner_->SignOutLater();
}

void InfoForm::StartCountdown(ui::Button* button, ui::RichEdit* field) {
    StopCountdown();
    countdown_button_ = button;
    countdown_.Start(kResendSeconds, [this](std::int64_t left) { CountdownTick(left); });
    field->SetFocus();
    button->SetEnabled(false);
    button->SetText(L"重新发送(" + std::to_wstring(kResendSeconds) + L"s)");
}

void InfoForm::StopCountdown() {
    countdown_.Cancel();
    if (countdown_button_) {
        countdown_button_->SetEnabled(true);
        countdown_button_->SetText(L"发送验证码");
        countdown_button_ = nullptr;
    }
}

void InfoForm::CountdownTick(std::int64_t left) {
    if (!countdown_button_) return;
    if (left > 0) {
        countdown_button_->SetText(L"重新发送(" + std::to_wstring(left) + L"s)");
        return;
    }
    StopCountdown();
}

void InfoForm::ShowBox(const std::wstring& text) {
    OpenMsgBox(GetHWND(), nullptr, text, L"系统提示", L"STRING_OK", true, L"", false);
}

InfoForm* ShowInfoForm(AccountWindowOwner* owner, bool openPasswordPage) {
    auto* form = new InfoForm(owner, openPasswordPage);
    const ui::HWND parent = owner ? owner->AccountOwnerWindow() : nullptr;
    if (!form->RegisterAndCreate(parent, window_class::InfoForm, kFormStyle, 0, true)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    if (parent) {
        form->ShowModalFake(parent);
    } else {
        form->ShowWindow();
    }
    return form;
}
