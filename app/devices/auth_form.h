#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "devices/sms_code_button.h"
#include "ui/comp/window_ex.h"
#include "ui_ext/msgbox.h"
#include "ui/control/button.h"
#include "ui/control/list_box.h"
#include "ui/control/richedit.h"
#include "ui/control/tab_box.h"

// The authorization window, one at a time. Mode 0 grants the phones ticked in the main
// list (those neither authorized to others nor by others) to another account for some
// hours, confirmed by an SMS code sent to the user's own number; mode 1 lists the
// authorizations in force both ways, each cancellable with one click, and the records.
// A grant and each cancellation announce that the phone list changed (AppEvent 0); the
// button that sent one (保存, a row's cancel) is inactive until the answer.
class AuthForm : public nim_comp::WindowEx {
public:
    explicit AuthForm(int mode);
    ~AuthForm() override;

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"auth_form.xml"; }
    void InitWindow() override { SetUpControls(); }

    int mode() const { return mode_; }

    void SetUpControls();
    void OnSendCode();
    void SendSmsCode();
    void OnSaveClicked();
    // The confirmation's answer with the inputs as they were when it was asked.
    void SubmitAuthorization(MsgBoxResult result, const std::string& account, const std::string& code,
                             std::int64_t hours);
    void OnAuthorized();
    void OpenAgreement();

    void RequestAuthList();
    void RequestRecordList();
    void CancelAuthorization(std::int64_t id, ui::ListBox* list, ui::Control* button);
    void FillAuthLists(const Json::Value& reply);
    void FillRecordList(const Json::Value& reply);

    // The hours typed: 1 to 6 digits; anything else counts as nothing typed.
    static std::optional<std::int64_t> ParseHours(const std::string& text);

private:
    void ShowPage(int page);
    void AddAuthRow(ui::ListBox* list, const Json::Value& entry);

    ui::TabBox* tabbox_ = nullptr;
    ui::TabBox* tabbox_sub_ = nullptr;
    ui::Button* btn_auth_code_ = nullptr;
    ui::Button* btn_auth_save_ = nullptr;
    SmsCodeButton code_button_;
    ui::RichEdit* rich_auth_account_ = nullptr;
    ui::RichEdit* rich_auth_code_ = nullptr;
    ui::RichEdit* rich_auth_time_ = nullptr;
    const int mode_;
    ui::ListBox* list_owner_ = nullptr;   // listbox_auth_list1
    ui::ListBox* list_grant_ = nullptr;   // listbox_auth_list2
    ui::ListBox* list_record_ = nullptr;  // listbox_auth_record
};

// Opens the authorization window in `mode`, modal over `owner`. Mode 0 first checks the
// phones ticked in the main list: without one that is neither authorized to others nor
// by others it shows the reason over the owner and opens nothing.
void ShowAuthForm(ui::HWND owner, int mode);
