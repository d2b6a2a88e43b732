#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/shop_records.h"
#include "shop/second_ticker.h"
#include "ui/comp/window_ex.h"
#include "ui/control/label.h"

// The group-renewal offer of the service's package list: one phone, the offer's time left
// and up to three renewal packages.
struct GroupRenewOffer {
    int seconds = 0;  // "groupRenewActivityTime", clamped to an int
    std::string vipCode;
    std::vector<PackageInfo> packages;  // at most three
};

// The offer in a reply; none when "data" holds no element.
std::optional<GroupRenewOffer> ParseGroupRenewOffer(const Json::Value& reply);

// "续费特权": renews one phone that is about to expire at privileged prices for a limited
// time. Buying hands the package to the main window (3063); declining hands the time left
// to the countdown window (3065). Created once and hidden, never destroyed, by buying,
// declining and the end of the offer.
class GroupRenewForm : public nim_comp::WindowEx {
public:
    static constexpr int kWidth = 888;
    static constexpr int kHeight = 508;
    static constexpr const wchar_t* kRowLayout = L"formDeck/group_renew_package_item.xml";

    GroupRenewForm(ui::HWND owner, std::string instanceCode);

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"group_renew_form.xml"; }
    void InitWindow() override;
    // The offer is given up only through the close button's question, never by a key.
    void EscapePressed(bool& handled) override { handled = true; }

    // Asks the service for the phone's renewal packages under the offer. A phone no longer
    // in the phone list cannot be renewed: nothing is asked and the window hides.
    void RequestPackages();
    void Buy(std::size_t row);
    const std::string& instance_code() const { return instance_code_; }
    int seconds() const { return seconds_; }

private:
    void ShowOffer(const GroupRenewOffer& offer);
    void OnSecond();
    void ShowRemaining();
    void AskDecline();
    void EndOffer();

    const ui::HWND owner_;
    const std::string instance_code_;
    ui::Label* label_device_name_ = nullptr;
    ui::Label* label_remain_time_ = nullptr;
    ui::Box* package_list_ = nullptr;
    std::vector<std::int64_t> renew_ids_;
    std::vector<PackageInfo> packages_;
    int seconds_ = 0;
    SecondTicker ticker_;
};

// What the main window does for 3064 with its offer phone: nothing without one; otherwise
// shows the open window (keeping its phone) or creates it owned by the main window, centred,
// 888 x 508, and asks for the packages.
GroupRenewForm* ShowGroupRenewForm(ui::HWND mainWindow, const std::string& offerInstanceCode);
