#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/model/user_record.h"
#include "devices/device_picker_items.h"
#include "devices/device_request.h"
#include "devices/sms_code_button.h"
#include "ui/comp/window_ex.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/control/richedit.h"
#include "ui/control/tab_box.h"
#include "ui/control/tree_view.h"

// The device transfer window, one at a time, modal over the main window: the user ticks
// phones in the picker tree (only phones that may be transferred are offered), types the
// target account twice, proves he is the owner with his password or an SMS code and
// confirms. The service answers with the phones it refused; the window reports both
// counts in colour, puts the refused ids on the clipboard and, when a phone moved, has
// the main window reload its list and rebuilds the tree 3500 ms later.
class TransferForm : public nim_comp::WindowEx, public DevicePickerHost {
public:
    enum class TickChange { kNone, kTickAll, kUntickAll };

    static constexpr const wchar_t* kCheckNoImage = kPickerCheckNoImage;
    static constexpr const wchar_t* kPartCheckImage = L"../public/checkbox/part_check.png";
    static constexpr std::size_t kMaxPhones = 10;
    static constexpr unsigned kRebuildDelayMs = 3500;

    // `owner`: the main window, which gets the reload message.
    explicit TransferForm(ui::HWND owner);
    ~TransferForm() override;

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"transfer_form.xml"; }
    ui::UINT GetClassStyle() const override { return ui::CS_HREDRAW | ui::CS_VREDRAW | ui::CS_DBLCLKS; }
    void InitWindow() override { SetUpControls(); }

    void SetUpControls();
    void BuildTree();
    void RefreshTicks(TickChange change);
    void ShowSelectedCount(int count);
    // DevicePickerHost.
    void TickGroupRows(DeviceGroupItem* group, bool tick) override;
    void PhoneTickChanged() override { RefreshTicks(TickChange::kNone); }
    // Double click in the tree: every shown row is unselected, and so unticked.
    void UntickShownRows();

    void OnSendCode();
    void OnConfirm();
    // Net thread: hands the reply and the number of ids sent to ShowTransferResult on the
    // window.
    static void OnTransferReply(const Json::Value& reply, std::size_t sent, const PostToForm<TransferForm>& post);
    void ShowTransferResult(const Json::Value& reply, std::size_t sent);

    // The ids of the ticked phone rows, in the order of the phone list.
    std::vector<std::int64_t> TickedIds() const;
    int row_count() const { return row_count_; }

    // Where "联系客服" of the result box leads (the customer-service chat); none: nowhere.
    static void SetChatOpener(std::function<void()> opener);

private:
    void ShowHint(const wchar_t* text);
    std::wstring GroupTitle(const DeviceGroupItem* row, int ticked, int rows) const;

    ui::HWND owner_ = nullptr;
    ui::TabBox* auth_tabbox_ = nullptr;
    ui::TreeView* transfer_tree_ = nullptr;
    ui::CheckBox* opt_transfer_all_ = nullptr;
    ui::CheckBox* chk_transfer_agreement_ = nullptr;
    ui::Label* label_selected_num_ = nullptr;
    ui::RichEdit* rich_transfer_acc_ = nullptr;
    ui::RichEdit* rich_transfer_acc_ack_ = nullptr;
    ui::RichEdit* rich_auth_pwd_ = nullptr;
    ui::RichEdit* rich_sms_code_ = nullptr;
    SmsCodeButton sms_code_;
    int row_count_ = 0;
    UserRecord user_;
};

// Opens the transfer window modal over `owner` (the main window).
void ShowTransferForm(ui::HWND owner);
