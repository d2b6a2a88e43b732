#include "account/login_form.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "account/account_requests.h"
#include "account/forgot_form.h"
#include "core/startup/program_exit.h"
#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/model/event_bus.h"
#include "core/net/http_client.h"
#include "core/model/startup_tables.h"
#include "core/store/storage_manager.h"
#include "core/threads/thread_id.h"
#include "core/store/user_db.h"
#include "core/util/util_time.h"
#include "os/os_log.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/control/all_controls.h"
#include "ui_ext/menu_box.h"
#include "ui_ext/msgbox.h"
#include "ui_ext/request_hold.h"
#include "ui_ext/window_navigator.h"

namespace {

constexpr std::size_t kMobileLength = 11;
constexpr std::size_t kCodeLength = 6;
constexpr std::size_t kMinPasswordLength = 6;
constexpr int kPasswordLimit = 12;
constexpr int kMenuRows = 10;
constexpr std::uint32_t kFormStyle = ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME | ui::WS_MINIMIZEBOX;

std::mutex g_clock_mutex;
LoginForm::WallClock g_clock;
std::mutex g_chat_mutex;
std::function<void()> g_chat_opener;

// A choice made in the window goes into the settings at once when an account's file is
// chosen; before the first sign-in there is none, and the sign-in stores it.
void StoreChoice(const char* key, bool value) {
    StorageManager& settings = StorageManager::GetInstance();
    if (!settings.GetFilePath().empty()) settings.SetBool(key, value);
}

void StoreChoice(const char* key, int value) {
    StorageManager& settings = StorageManager::GetInstance();
    if (!settings.GetFilePath().empty()) settings.SetInt(key, value);
}

std::int64_t WallNow() {
    {
        std::lock_guard lock(g_clock_mutex);
        if (g_clock) return g_clock();
    }
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

template <class T>
T* Find(ui::Window* window, const wchar_t* name) {
    return dynamic_cast<T*>(window->FindControl(name));
}

}  // namespace

LoginForm::LoginForm(int mode, const char* phone) : mode_(mode), mobile_(phone ? phone : "") {}

LoginForm::~LoginForm() {
    InvalidateCrossThreadCallbacks();
    EventBus::GetInstance().Unsubscribe(AppEvent::ErrorMessage, this);
}

void LoginForm::SetWallClockForTesting(WallClock clock) {
    std::lock_guard lock(g_clock_mutex);
    g_clock = std::move(clock);
}

void LoginForm::SetChatOpener(std::function<void()> opener) {
    std::lock_guard lock(g_chat_mutex);
    g_chat_opener = std::move(opener);
}

std::wstring LoginForm::GetWindowClassName() const { return window_class::LoginForm; }

std::wstring LoginForm::RegistryId() const { return window_class::LoginForm; }

void LoginForm::SetUpControls() {
    btn_code_ = Find<ui::Button>(this, L"btn_code");
    btn_login_ = Find<ui::Button>(this, L"btn_login");
    edit_phone_ = Find<ui::RichEdit>(this, L"edit_phone");
    edit_code_ = Find<ui::RichEdit>(this, L"edit_code");
    edit_account_ = Find<ui::RichEdit>(this, L"edit_account");
    edit_password_ = Find<ui::RichEdit>(this, L"edit_password");
    checkbox_auto_ = Find<ui::CheckBox>(this, L"checkbox_auto");
    checkbox_password_ = Find<ui::CheckBox>(this, L"checkbox_password");
    tabbox_ = Find<ui::TabBox>(this, L"tabbox");
    if (!btn_code_ || !btn_login_ || !edit_phone_ || !edit_code_ || !edit_account_ || !edit_password_ ||
        !checkbox_auto_ || !checkbox_password_ || !tabbox_) {
        return;  // not our skin: nothing to bind
    }

    // 1.
    CenterWindow();
    SetIcon(kIconResource);
    SetWindowText(L"Skylet云手机");
    AttachCaptionButtons();
    // 2. Mode 2 only hands over to a fresh main window.
    if (mode_ == 2) {
        nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this] {
                                     ShowWindow(false, false);
                                     GetWindowNavigator().OpenMainWindow(false);
                                     DestroyWindow();
                                 }));
    }
    // 3.
    StorageManager& settings = StorageManager::GetInstance();
    login_type_ = settings.GetInt("login_type", 0);
    auto_login_ = settings.GetBool("check_auto", false);
    remember_password_ = settings.GetBool("check_password", false);
    token_ = settings.GetString("token", "");
    // 4. and 5.
    tabbox_->SelectItem(login_type_);
    if (ui::Control* to_code = FindControl(L"btn_code_type")) {
        to_code->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            SelectPage(0);
            return true;
        }));
    }
    if (ui::Control* to_password = FindControl(L"btn_password_type")) {
        to_password->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            SelectPage(1);
            return true;
        }));
    }
    if (ui::Control* forgot = FindControl(L"btn_password_forgot")) {
        forgot->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            ShowForgotForm(GetHWND());
            return true;
        }));
    }
    // 6. and 7. Adding an account (mode 1) offers nothing of the signed-in one, whose
    // settings are the ones in use here.
    if (mobile_.empty() && mode_ != 1) mobile_ = settings.GetString("phone_number", "");
    edit_phone_->SetLimitText(static_cast<int>(kMobileLength));
    edit_phone_->SetText(Utf8ToWide(mobile_));
    edit_code_->SetLimitText(static_cast<int>(kCodeLength));
    edit_code_->AttachEvent(ui::kEventReturn, ToWeakCallback([this](ui::EventArgs*) {
                                OnCodeLogin();
                                return true;
                            }));
    // 8.
    checkbox_password_->Selected(remember_password_, false);
    checkbox_password_->SetVisible(login_type_ == 1);
    checkbox_password_->AttachSelect(ToWeakCallback([](ui::EventArgs*) {
        StoreChoice("check_password", true);
        return true;
    }));
    checkbox_password_->AttachUnSelect(ToWeakCallback([](ui::EventArgs*) {
        StoreChoice("check_password", false);
        return true;
    }));
    // 9.
    edit_account_->SetLimitText(static_cast<int>(kMobileLength));
    edit_account_->SetText(Utf8ToWide(mobile_));
    // 10. The remembered account; the account table keeps no token.
    UserRecord record;
    UserDB::GetInstance().GetUser(mobile_, record);
    record.token = token_;
    bool may_sign_in = true;
    const std::optional<std::int64_t> signed_in_at = ParseDateTime(record.loginDate);
    if (!signed_in_at || WallNow() - *signed_in_at > kRememberSeconds) {
        record.password.clear();
        may_sign_in = false;
    }
    // 11.
    edit_password_->SetLimitText(kPasswordLimit);
    if (checkbox_password_->IsSelected()) edit_password_->SetText(Utf8ToWide(record.password));
    edit_password_->AttachEvent(ui::kEventReturn, ToWeakCallback([this](ui::EventArgs*) {
                                    OnPasswordLogin();
                                    return true;
                                }));
    // 12.
    btn_code_->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
        OnSendCode();
        return true;
    }));
    btn_login_->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
        OnCodeLogin();
        return true;
    }));
    if (ui::Control* login_password = FindControl(L"btn_login_password")) {
        btn_login_password_ = login_password;
        login_password->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            OnPasswordLogin();
            return true;
        }));
    }
    // 13.
    checkbox_auto_->Selected(auto_login_, false);
    checkbox_auto_->AttachSelect(ToWeakCallback([](ui::EventArgs*) {
        StoreChoice("check_auto", true);
        return true;
    }));
    checkbox_auto_->AttachUnSelect(ToWeakCallback([](ui::EventArgs*) {
        StoreChoice("check_auto", false);
        return true;
    }));
    // 14.
    if (ui::Control* chat = FindControl(L"btn_chat")) {
        chat->AttachClick(ToWeakCallback([](ui::EventArgs*) {
            std::function<void()> open;
            {
                std::lock_guard lock(g_chat_mutex);
                open = g_chat_opener;
            }
            if (open) open();
            return true;
        }));
    }
    if (ui::Control* list = FindControl(L"btn_list")) {
        list->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            ShowAccountMenu(0);
            return true;
        }));
    }
    if (ui::Control* list = FindControl(L"btn_account_list")) {
        list->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            ShowAccountMenu(1);
            return true;
        }));
    }
    // 15.
    error_box_.Subscribe(this);
    // 16.
    if (may_sign_in) TryAutoLogin(record);
}

void LoginForm::SelectPage(int page) {
    tabbox_->SelectItem(page);
    StoreChoice("login_type", page);
    checkbox_password_->SetVisible(page == 1);
}

void LoginForm::TryAutoLogin(UserRecord& record) {
    if (mode_ != 0 || !auto_login_ || token_.empty()) return;
    if (login_type_ == 1) {
        OnPasswordLogin();
        return;
    }
    // The code page signs in with the remembered token alone: no request, and the account
    // lock is left to the main window's first request that needs it.
    ConfigManager::GetInstance().SetUserRecord(record);
    const bool no_password = record.md5pwd.empty();
    nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this, no_password] {
                                 ShowWindow(false, false);
                                 GetWindowNavigator().OpenMainWindow(no_password);
                                 DestroyWindow();
                             }));
}

void LoginForm::ShowAccountMenu(int page) {
    std::vector<UserRecord> rows;
    UserDB::GetInstance().GetRecentUsers(rows);
    if (rows.empty() || ui::FindWindow(MenuBox::kClassName, MenuBox::kWindowName)) return;
    // The list drops from the number's box, the one holding the arrow that opened it.
    ui::Control* arrow = FindControl(page == 0 ? L"btn_list" : L"btn_account_list");
    ui::Control* field = arrow ? arrow->GetParent() : nullptr;
    if (!field) return;
    LayoutIfNeeded();
    const ui::UiRect box = field->GetPos();
    auto* menu = new MenuBox;
    if (!menu->ShowAt(L"account_menu.xml", ClientToScreen(ui::UiPoint{box.left, box.bottom}))) {
        delete menu;
        return;
    }
    // As wide as the box: its entries fill the list inside the list's own border, which a
    // lit entry would otherwise cover.
    ui::Box* list = menu->GetRoot();
    const int width = static_cast<int>(box.GetWidth());
    const ui::UiRect border = list ? list->GetBorderSize() : ui::UiRect();
    if (list) {
        list->SetFixedWidth(width, true, false);
        list->SetPadding(border, false);
    }
    const int inner = std::max(0, width - static_cast<int>(border.left + border.right));
    for (int i = 0; i < kMenuRows; ++i) {
        ui::Control* element = menu->FindControl(L"menu_" + std::to_wstring(i));
        if (!element) continue;
        element->SetFixedWidth(inner, true, false);
        if (i >= static_cast<int>(rows.size())) {
            element->SetVisible(false);
            continue;
        }
        const UserRecord row = rows[static_cast<std::size_t>(i)];
        if (auto* label = dynamic_cast<ui::Label*>(element->FindSubControl(L"label_phone"))) {
            label->SetText(Utf8ToWide(row.phoneNumber));
        }
        if (ui::Control* remove = element->FindSubControl(L"btn_delete")) {
            remove->AttachClick(ToWeakCallback([menu, row](ui::EventArgs*) {
                UserDB::GetInstance().DeleteUser(row.phoneNumber);
                menu->Close();
                return true;
            }));
        }
        element->AttachSelect(ToWeakCallback([this, menu, row, page](ui::EventArgs*) {
            ChooseAccount(page, row);
            menu->Close();
            return true;
        }));
    }
    // Sized once the unused entries are hidden: as tall as the accounts it lists.
    menu->AdjustPosition();
}

void LoginForm::ChooseAccount(int page, const UserRecord& row) {
    // The tick boxes, the page and the token stay as the set-up read them.
    ConfigManager::GetInstance().LoadUserSettings(Utf8ToWide(row.phoneNumber));
    if (page == 0) {
        edit_phone_->SetText(Utf8ToWide(row.phoneNumber));
    } else {
        edit_account_->SetText(Utf8ToWide(row.phoneNumber));
        edit_password_->SetText(Utf8ToWide(row.password));
    }
}

void LoginForm::OnSendCode() {
    const std::wstring number = edit_phone_->GetText();
    if (number.size() < kMobileLength) {
        ShowBox(L"请输入正确的手机号", L"提示");
        return;
    }
    countdown_.Start(kResendSeconds, [this](std::int64_t left) { OnCountdownTick(left); });
    edit_code_->SetFocus();
    btn_code_->SetEnabled(false);
    btn_code_->SetText(L"重新发送(" + std::to_wstring(kResendSeconds) + L"s)");
    // A failure reaches the user as an error text; the countdown runs on regardless.
    SendLoginRequest("/app/sendCode", StringBody({{"mobile", WideToUtf8(number)}, {"businessType", "login"}}),
                     [](const Json::Value&) {});
}

void LoginForm::OnCountdownTick(std::int64_t left) {
    if (left > 0) {
        btn_code_->SetText(L"重新发送(" + std::to_wstring(left) + L"s)");
        return;
    }
    btn_code_->SetEnabled(true);
    btn_code_->SetText(L"发送验证码");
}

void LoginForm::OnCodeLogin() {
    if (!btn_login_->IsEnabled()) return;  // a sign-in is out
    const std::wstring number = edit_phone_->GetText();
    const std::wstring code = edit_code_->GetText();
    if (number.size() < kMobileLength) return ShowBox(L"请输入正确的手机号", L"提示");
    if (code.size() < kCodeLength) return ShowBox(L"请输入正确的验证码", L"提示");
    if (!ConfigManager::GetInstance().IsAccountFree(number)) return ShowBox(L"该账号已经在本机登录！", L"系统提示");
    KeepChoices();
    SendLoginRequest(
        "/app/mobileLogin", StringBody({{"mobile", WideToUtf8(number)}, {"code", WideToUtf8(code)}}),
        [this](const Json::Value& reply) { OnLoginResponse(reply); }, btn_login_);
}

void LoginForm::OnPasswordLogin() {
    // Enter in the password box as well as the button: nothing while a sign-in is out.
    if (btn_login_password_ && !btn_login_password_->IsEnabled()) return;
    const std::wstring number = edit_account_->GetText();
    const std::wstring password = edit_password_->GetText();
    if (number.size() < kMobileLength) return ShowBox(L"请输入正确的手机号", L"提示");
    if (password.size() < kMinPasswordLength) return ShowBox(L"请输入正确的密码", L"提示");
    if (!ConfigManager::GetInstance().IsAccountFree(number)) return ShowBox(L"该账号已经在本机登录！", L"系统提示");
    // The completion touches no control: whether to remember the password is decided now.
    const std::string typed = WideToUtf8(password);
    const std::string remembered = checkbox_password_->IsSelected() ? typed : std::string();
    KeepChoices();
    SendLoginRequest(
        "/app/account/login", StringBody({{"phoneNumber", WideToUtf8(number)}, {"password", typed}}),
        [this, remembered](const Json::Value& reply) { OnPasswordLoginResponse(reply, remembered); },
        btn_login_password_);
}

void LoginForm::SendLoginRequest(const char* path, std::string body, std::function<void(const Json::Value&)> onResponse,
                                 ui::Control* hold) {
    // Bound to the window across threads: a reply that comes after it is gone completes
    // nothing, and one being completed holds the window's end until it is done.
    HttpClient::GetInstance().Request(ConfigManager::GetInstance().GetServiceBaseUrl() + path,
                                      ToCrossThreadCallback(std::move(onResponse)), "POST", std::move(body), kThreadNet,
                                      hold ? ReleaseOnAnswer(HoldUntilAnswer(hold)) : nullptr);
}

void LoginForm::OnLoginResponse(const Json::Value& reply) { CompleteLogin(reply, false, {}); }

void LoginForm::OnPasswordLoginResponse(const Json::Value& reply, const std::string& password) {
    CompleteLogin(reply, true, password);
}

void LoginForm::KeepChoices() {
    std::lock_guard lock(choices_mutex_);
    choices_.autoLogin = checkbox_auto_->IsSelected();
    choices_.rememberPassword = checkbox_password_->IsSelected();
    choices_.loginType = tabbox_->GetCurSel();
}

void LoginForm::CompleteLogin(const Json::Value& reply, bool byPassword, const std::string& password) {
    // The account's settings are the UI thread's: the answer is taken there, so the choices
    // below go into the account's file once the sign-in has chosen it.
    if (!nbase::TaskThreads::IsOnThread(kThreadUI)) {
        nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this, reply, byPassword, password] {
                                     CompleteLogin(reply, byPassword, password);
                                 }));
        return;
    }
    // The window's controls are not touched here; what changes the window is FinishLogin.
    UserRecord record;
    UserDB::GetInstance().GetUser(ReplyPhoneNumber(reply), record);
    ParseLoginData(record, reply);
    if (byPassword) record.password = password;
    ConfigManager::GetInstance().SetCurrentUser(record);
    // The account's file is chosen now: the window's choices go into it, the first
    // sign-in's included, whose ticks had no file to go to.
    Choices choices;
    {
        std::lock_guard lock(choices_mutex_);
        choices = choices_;
    }
    StorageManager::Batch batch;
    batch.SetBool("check_auto", choices.autoLogin);
    batch.SetBool("check_password", choices.rememberPassword);
    batch.SetInt("login_type", choices.loginType);
    if (!StorageManager::GetInstance().Commit(batch)) {
        os::LogWarning("the sign-in's choices (automatic sign-in, remember password, page) were not stored");
    }
    const bool no_password = !byPassword && record.md5pwd.empty();
    nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this, no_password] { FinishLogin(no_password); }));
}

void LoginForm::FinishLogin(bool noPasswordFlag) {
    if (mode_ == 2) return;
    ShowWindow(false, false);
    if (mode_ == 1) {
        EventBus::GetInstance().Notify(AppEvent::AccountSwitched, 0);
    } else {
        GetWindowNavigator().OpenMainWindow(noPasswordFlag);
    }
    DestroyWindow();
}

void LoginForm::ShowBox(const std::wstring& text, const std::wstring& title) {
    OpenMsgBox(GetHWND(), nullptr, text, title, L"STRING_OK", true, L"", false);
}

ui::LRESULT LoginForm::OnClose(ui::UINT, ui::WPARAM, ui::LPARAM, bool& handled) {
    handled = OnCloseRequest();
    return 0;
}

bool LoginForm::OnCloseRequest() {
    // Modes 1 and 2 leave it to the kit: only this window closes.
    if (mode_ != 0) return false;
    // The first window's close request ends the program once no browser is open.
    nim_comp::WindowsManager::GetInstance()->DestroyAllWindows();
    EndProgramWhenNoBrowser();
    return true;
}

void LoginForm::OnFinalMessage(ui::HWND hwnd) {
    EventBus::GetInstance().Unsubscribe(AppEvent::ErrorMessage, this);
    nim_comp::WindowEx::OnFinalMessage(hwnd);
}

LoginForm* ShowLoginForm(int mode, const std::string& phone) {
    auto* manager = nim_comp::WindowsManager::GetInstance();
    if (auto* open = dynamic_cast<LoginForm*>(manager->GetWindow(window_class::LoginForm, window_class::LoginForm))) {
        open->ActivateWindow();
        return open;
    }
    auto* form = new LoginForm(mode, phone.c_str());
    if (!form->RegisterAndCreate(nullptr, window_class::LoginForm, kFormStyle, 0, true)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowWindow();
    return form;
}
