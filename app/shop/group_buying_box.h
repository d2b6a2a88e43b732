#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/shop_records.h"
#include "shop/group_buying_campaign.h"
#include "shop/second_ticker.h"
#include "ui/base/weak_callback.h"
#include "ui/core/box.h"
#include "ui/core/window.h"
#include "ui/core/window_types.h"

namespace ui {
class ListBox;
class Window;
}  // namespace ui

// A phone model of the group-buying offer: a standard model sells its supplier's first
// tier, a custom model the supplier's other tiers.
struct GroupBuyingModel {
    const wchar_t* caption;
    const char* supplier;
    bool standard;
};
// The four models, standard ones first: baidu, intelligent, then the same two custom.
const std::vector<GroupBuyingModel>& GroupBuyingModels();
// The indices of the packages a model lists, in order.
std::vector<int> FilterGroupBuyingPackages(const std::vector<PackageInfo>& packages, const GroupBuyingModel& model);
// A typed count: the text's decimal number (empty: 1) held to 1..99.
int ParseGroupBuyingCount(const std::wstring& text);

// The group-buying panel laid over the main window: the campaign with its countdown, the
// order page (model, package and count; the order goes to the main window as 3063), the
// invitation link, the rules and the payment-successful page. Closing it hands the seconds
// left to the countdown window (3074); Esc closes the open page, else the panel. Kept for the
// main window's life. UI thread only.
class GroupBuyingBox : public ui::Box, public nbase::SupportWeakCallback, public ui::IUIMessageFilter {
public:
    ~GroupBuyingBox() override;

    static constexpr const wchar_t* kLayout = L"formDeck/group_buying/layout/group_buying_form.xml";
    static constexpr int kMaxCount = 99;

    std::wstring GetType() const override { return L"GroupBuyingBox"; }
    using ui::Control::GetWeakFlag;

    // Binds the main page's controls; `mainWindow` gets 3063 and 3074.
    void InitLayout(ui::HWND mainWindow);
    void ShowPaySuccess(bool show);
    void ShowActivityRule();
    void ShowCreateOrder();
    // The package types (the list emptied first) and the newest campaign.
    void RequestPackageTypes();
    void RequestNewestGroupBuying();
    // The main page from the current campaign; (re)starts the countdown of a running one.
    void ShowCampaign();
    // A campaign answer: stored and shown, then 3074 with the seconds left.
    void ApplyCampaign(const GroupBuyingCampaign& campaign);
    void ApplyPackages(std::vector<PackageInfo> packages);
    // Sees each of the window's messages before the toolkit routes them: Esc while the panel shows.
    ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;

    const GroupBuyingCampaign& campaign() const { return campaign_; }
    std::int64_t seconds() const { return seconds_; }
    int count() const { return count_; }
    int selected_package() const { return selectedPackage_; }
    int selected_model() const { return selectedModel_; }
    const std::vector<PackageInfo>& packages() const { return packages_; }

private:
    ui::Box* ShowPage(ui::Box*& page, const wchar_t* layout, bool show);
    void BindCreateOrder();
    void FillModelList();
    void FillPackageList();
    void OnPackageSelectionChanged();
    void UpdateSummary();
    void SetCount(int count);
    void OnPay();
    void OnClose();
    void OnEscape();
    void OnSecond();
    void SendCountdown();
    const PackageInfo* SelectedPackage() const;
    ui::Control* Sub(const wchar_t* name) const;
    void SetText(const wchar_t* name, const std::wstring& text) const;

    ui::HWND main_ = nullptr;
    ui::Window* filtered_ = nullptr;  // the window whose keys the panel watches
    ui::Box* createOrder_ = nullptr;
    ui::Box* paySuccess_ = nullptr;
    ui::Box* activityRule_ = nullptr;
    ui::ListBox* vendorList_ = nullptr;
    ui::ListBox* packageList_ = nullptr;
    std::vector<PackageInfo> packages_;
    int selectedModel_ = 0;
    int selectedPackage_ = -1;
    std::string selectedTier_;
    int count_ = 1;
    bool writingCount_ = false;  // our own write of the count edit
    GroupBuyingCampaign campaign_;
    std::int64_t seconds_ = 0;
    SecondTicker ticker_;
};

// The main window's 3073: the panel is created over `main`'s content on the first call and
// bound; it is shown or hidden, its payment-successful page follows `paySuccess`, and a
// shown panel asks for the package types and the campaign. The panel, or null.
GroupBuyingBox* ShowGroupBuyingBox(ui::Window* main, GroupBuyingBox* box, bool show, bool paySuccess);
