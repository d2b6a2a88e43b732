#pragma once

#include <json/value.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/comp/window_ex.h"

// One friend's reward.
struct InviteRewardRecord {
    std::string nickName;
    int rewardHours = 0;
};

// "邀请好友": the hours earned by inviting friends, the friends' rewards, and the exchange of
// the hours left for phone time (AppEvent 0 then reloads the phone list). The invitation
// itself has ended: its button only says so. Modal over the main window.
class InviteForm : public nim_comp::WindowEx {
public:
    static constexpr const wchar_t* kRowLayout = L"formDeck/invite_item.xml";
    static constexpr int kRowHeight = 24;

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"invite_form.xml"; }
    void InitWindow() override;

    void RequestRewardTime();
    void RequestRewardList();
    void ExchangeReward();
    // The answers, read on the net thread; their results go to the UI step given, which is
    // bound to the window's weak flag.
    static void OnRewardTime(const Json::Value& reply, const std::function<void(int total, int available)>& apply);
    static void OnRewardList(const Json::Value& reply,
                             const std::function<void(const std::vector<InviteRewardRecord>&)>& apply);
    static void OnExchangeReward(const Json::Value& reply, const std::function<void(const std::string&)>& show);
    void ShowRewardTime();
    void ShowRewardList();
    void ShowExchangeResult(const std::string& instanceName);
    void ShowActivityOffline();

private:
    int total_hours_ = 0;
    int available_hours_ = 0;
    std::vector<InviteRewardRecord> rewards_;
};

// The invite button: a new window, modal over `owner`.
InviteForm* ShowInviteForm(ui::HWND owner);
