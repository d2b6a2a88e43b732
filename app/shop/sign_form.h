#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "shop/weekly_sign.h"
#include "ui/comp/window_ex.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/control/progress.h"

// The weekly sign-in window: the week as seven day tiles, the days signed with a progress
// bar, the make-up signs left and the time earned; signs today or a missed day. One per
// main window, created hidden at the main window's set-up and never destroyed before it:
// its close button, Esc and any close request only hide it.
class SignForm : public nim_comp::WindowEx {
public:
    static constexpr const wchar_t* kTileLayout = L"formDeck/sign_list_item.xml";

    // `owner`: the main window, told of the red dot (3066) and asked to reload the phone
    // list after a sign (3067).
    explicit SignForm(ui::HWND owner);
    ~SignForm() override;

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"sign_form.xml"; }
    void InitWindow() override { SetUpControls(); }
    void EscapePressed(bool& handled) override;
    ui::LRESULT OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;

    void SetUpControls();
    // Rebuilds the tiles, the counts and the sign button from the record.
    void UpdateWeek(const WeeklySignRecord& record);
    void SetSignProgress(int daysSigned);
    // Signs a day: today (`makeUp` false) or a missed day with a make-up sign.
    void UserSign(int dayIndex, bool makeUp);
    void ShowSignSuccess();

    const WeeklySignRecord& record() const { return record_; }
    ui::HWND owner() const { return owner_; }

private:
    friend void RequestWeeklySignStatus(SignForm* form, int mode);
    // Net thread: the status reply. Sends the red dot to the main window and hands the
    // record to the UI thread.
    static void OnWeeklySignStatus(ui::HWND owner, const std::shared_ptr<std::atomic<int>>& todayIndex,
                                   const Json::Value& reply,
                                   const std::function<void(const WeeklySignRecord&)>& applyOnUi);
    // The sign's answer; `before` is the week as it was before the request.
    void OnUserSign(const Json::Value& reply, const WeeklySignRecord& before);
    // A sign the service did not take (refused or not answered): the week as it was.
    void SignNotTaken(const WeeklySignRecord& before);

    const ui::HWND owner_;
    ui::Label* gain_hour_ = nullptr;
    ui::Label* sign_days_ = nullptr;
    ui::Progress* sign_progress_ = nullptr;
    ui::Label* late_sign_count_ = nullptr;
    ui::Box* weeks_list_ = nullptr;
    ui::Button* btn_normal_sign_ = nullptr;
    WeeklySignRecord record_;
    // Today's index as last read, for a reply whose weekday name is unknown; read on the
    // net thread.
    std::shared_ptr<std::atomic<int>> today_index_ = std::make_shared<std::atomic<int>>(0);
};

// Asks for the week's record on the net thread: mode 1 also rebuilds the window, mode 0
// only refreshes the main window's red dot. Callable from any thread (the main window's
// 600-second task runs on the timer thread); the reply is dropped once the window is gone.
void RequestWeeklySignStatus(SignForm* form, int mode);

// Creates the sign-in window owned by `owner`, without showing it. Null when no window
// could be made.
SignForm* CreateSignForm(ui::HWND owner);

// The sign-in button's handler: centres the window over its owner, shows it, asks for the
// record (mode 1) and sizes it 888 x 508.
void ShowSignForm(SignForm* form);
