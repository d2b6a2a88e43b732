#pragma once

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/group_info.h"
#include "core/model/pad_info.h"
#include "core/model/shop_records.h"
#include "shop/activation_codes.h"
#include "shop/novice_packages.h"
#include "shop/order.h"
#include "shop/purchase_state.h"
#include "shop/shop_send.h"
#include "ui/base/weak_callback.h"
#include "ui/core/window_types.h"

namespace os {
class UrlOpener;
}
namespace ui {
class Window;
class Control;
class TreeNode;
}  // namespace ui

// Process-wide switch of the group-buying campaign (configuration key "multi_group_buy"):
// while it is on, opening the shop shows the group-buying panel instead. UI thread only.
extern bool GroupBuyingActive;

// What the shop pages need of the window that hosts them. Empty members do nothing.
struct ShopHost {
    std::function<void(bool)> showLoading;   // the window's loading overlay
    std::function<void()> requestPhoneList;  // ask for the phone list again
    // Message 3073 to the main window: the group-buying panel (wparam 1), and for lparam 1
    // its payment-successful page.
    std::function<void(ui::WPARAM, ui::LPARAM)> showGroupBuying;
    // The main window's shared sort context: 1 the renewal list, 2 the activation tree.
    std::function<int()> sortTarget;
    std::function<void(int)> setSortTarget;
    // Stable sort of the phone list's order in a sort mode.
    std::function<void(int)> sortPhones;
    // Opens the sort menu at the cursor; the callback gets the chosen mode.
    std::function<void(std::function<void(int)>)> showSortMenu;
    // Rows of the activation tree: a package row and a phone row (filled from the records).
    std::function<ui::TreeNode*(const std::shared_ptr<GroupInfo>&)> makePackageRow;
    std::function<ui::TreeNode*(const std::shared_ptr<PadInfo>&)> makePhoneRow;
};

// The shop's pages of the main window: the purchase area (catalogue, renewal, price,
// orders and payment, order list), the activation-code page and the redemption box. It
// finds its controls by name in the window, binds them once (Init) and keeps the
// purchase state; the window forwards its events and messages to the operations below.
// Requests run on the net thread; replies are parsed there and applied on the UI thread
// while this object lives. UI thread only.
class ShopPages : public nbase::SupportWeakCallback {
public:
    static constexpr std::int64_t kPollMicroseconds = 6000000;
    static constexpr int kSortRenewList = 1;
    static constexpr int kSortActiveTree = 2;

    ShopPages(ui::Window* window, ShopHost host);
    ~ShopPages();
    ShopPages(const ShopPages&) = delete;
    ShopPages& operator=(const ShopPages&) = delete;

    // Binds the pages' controls once (the purchase area, the activation page, the
    // redemption box).
    void Init();

    // Where a web payment page goes (the desktop's browser by default).
    void SetUrlOpener(std::shared_ptr<os::UrlOpener> opener);

    // The activation page's mode.
    enum ActivationMode : int { kActivateNewPhones = 0, kActivateRenewal = 1 };

    PurchasePage& page() { return page_; }
    const ActivationCodes& codes() const { return codes_; }
    int activation_mode() const { return activation_mode_; }

    // --- replies, read on the net thread; what they return is applied on the UI thread
    // while the pages live (see Send)
    static std::vector<CustomGameInfo> OnCustomizeGameList(const Json::Value& reply);
    static std::vector<VipTierInfo> OnVersionList(const Json::Value& reply);
    static std::vector<NoviceGroup> OnNovicePackageList(const Json::Value& reply);
    static std::vector<NoviceGroup> OnCustomizePackageList(const Json::Value& reply);
    static std::vector<OrderRecord> OnOrderList(const Json::Value& reply);
    static PaymentInfo OnCreateOrder(const Json::Value& reply);
    static PaymentInfo OnCreateNoviceOrder(const Json::Value& reply);
    static OrderState OnOrderInfoResponse(const Json::Value& reply);
    static std::vector<ActivationCodeEntry> OnUseActivationCodes(const Json::Value& reply);
    static std::vector<ActivationCodeEntry> OnExtendWithActivationCodes(const Json::Value& reply);
    static std::vector<ActivationPackage> OnActivationPackageList(const Json::Value& reply);
    static bool OnRedemptionCode(const Json::Value& reply);

    // --- entries of the main window
    void SelectPayTab(int t);
    void ShowMainTab(int tab, int kind);
    void OnOptionPay();                                      // main tab option_pay selected
    void OnOpenStore();                                      // AppEvent 9
    void OnRenewDevice(const std::string& code);             // AppEvent 6
    void OnRenewButton();                                    // btn_renew of the device page
    void OnCreateOrderMessage(const OrderRequest& request);  // message 3063
    void OnGroupBuyingShown(ui::WPARAM wparam);              // message 3073: wparam not 0 stops the poll

    // --- catalogue
    void RequestPackageCatalog();
    void RequestVersionList();
    void SelectDefaultTier();
    void FillGeneralTierTiles();
    void FillGameTiles();
    void FillCustomTierTiles(const std::wstring& game);
    void FillSupplierList();
    void FillSystemList();
    void FillPackageList();
    void UpdateEmptyNotice();

    // --- price and renewal
    double ComputeTotal(const PackageInfo& package, int phones) const;
    void UpdatePayTotal();
    void FillRenewList();
    std::vector<std::int64_t> CollectRenewIds() const;

    // --- orders and payment
    void OnPay();
    void CreateOrder(const PackageInfo* package, const std::vector<std::int64_t>* renewIds,
                     const OrderRequest* request);
    void ShowPayment(int payType, const std::string& payUrl);
    // The payment page of an answer (details page and browser, or the QR page), without
    // the group-buying poll: all a novice order shows.
    void ShowNovicePayment(int payType, const std::string& payUrl);
    void ShowPaymentQr();
    void RequestOrderInfo();
    void OnOrderInfo(const OrderState& state);
    void OnPayBack();
    void RequestOrderList();
    void FillOrderList();
    bool poll_running() const { return poll_running_; }
    // The QR picture's file for today (UTC).
    static std::string QrFileName();
    // Writes the QR picture of `codeUrl` as today's file in `folder` (made when missing);
    // the file, or nothing when it could not be written.
    static std::optional<std::filesystem::path> WritePaymentQr(const std::filesystem::path& folder,
                                                               const std::string& codeUrl);

    // --- novice and custom packages (purchase sub-page 4)
    void RequestNovicePackageList();
    void RequestCustomizePackageList();
    void FillNovicePage(const std::vector<NoviceGroup>& groups);
    void UpdateNovicePrice();
    void CreateNoviceOrder();
    const std::vector<NovicePackage>& novice_packages() const { return novicePackages_; }
    int selected_novice_package() const { return selectedNovicePackage_; }

    // --- activation and redemption
    void OnActiveNewSelected();
    void OnActiveRenewSelected();
    void AddActivationCodes();
    void UseActivationCodes();
    // The verdicts of a use or extend answer: applied, the overlay hidden, the list refilled.
    void ShowActivationResult(const std::vector<ActivationCodeEntry>& answer);
    void ExtendWithActivationCodes(const std::vector<std::string>& codes, const std::vector<std::int64_t>& ids,
                                   std::int64_t skuId);
    void DeleteUsedActivationCodes();
    void ClearActivationCodes();
    void FillActivationCodeList();
    void ApplyRedemptionCode(const std::string& code);
    void ShowRedemptionResult(bool success);
    void InitActiveTree();
    void RequestActivationPackageList();
    void BuildActiveTree();
    void RefreshActiveTree();

private:
    // A service call: `parse` runs on the net thread, `apply` on the UI thread while this
    // object lives; `failed`, when set, on the UI thread after a failure.
    template <class T>
    void Send(const std::string& path, const std::string& method, std::string body,
              std::function<T(const Json::Value&)> parse, std::function<void(T)> apply,
              std::function<void()> failed = {}) {
        SendShopRequest<T>(*this, path, method, std::move(body), std::move(parse), std::move(apply), std::move(failed));
    }
    ui::Control* Find(const wchar_t* name) const;
    template <class T>
    T* FindAs(const wchar_t* name) const {
        return dynamic_cast<T*>(Find(name));
    }
    void SetText(const wchar_t* name, const std::wstring& text) const;
    void SelectPage(const wchar_t* tabbox, int page) const;
    void MarkOption(const wchar_t* name) const;
    void ShowLoading(bool show) const;
    void BackToDevicePage();
    void InitPayPage();
    void InitActivationPage();
    void InitNovicePage();
    void SetNoviceOffer(ui::Control* offer, const NovicePackage& package) const;
    ui::Control* MakeTierTile(const std::wstring& layout, const std::wstring& text, const std::string& pictureUrl,
                              int badge, const std::wstring& key);
    void OnGeneralTierSelected(const std::string& code);
    void OnGameSelected(const CustomGameInfo& game);
    // The game fold box's name and picture.
    void ShowSelectedGame(const std::wstring& name, const std::wstring& picture);
    void OnOrderRenewSelected();
    void OnCountMinus();
    void OnCountPlus();
    // Any select event of the activation tree: the recount runs after the event.
    void OnActiveTreeEvent();
    void OnCustomTierSelected(const std::string& code);
    void OnGeneralVipSelected();
    void OnCustomVipSelected();
    void FillTierTips(const VipTierInfo& tier);
    void OnCountEdited();
    void StartPoll();
    void StopPoll();
    void SortOnceFor(int target);
    bool TickedActivationPhones(std::vector<std::int64_t>& ids, std::int64_t& skuId, bool& mixed) const;

    ui::Window* window_;
    ShopHost host_;
    std::shared_ptr<os::UrlOpener> opener_;
    PurchasePage page_;
    ActivationCodes codes_;
    int activation_mode_ = kActivateNewPhones;
    bool active_tree_bound_ = false;
    bool mode_selected_ = false;  // a mode option's select event came with the current click
    bool writing_count_ = false;  // our own write of label_total
    bool poll_running_ = false;
    nbase::WeakCallbackFlag poll_timer_;
    std::vector<NovicePackage> novicePackages_;  // refilled by every answer
    int selectedNovicePackage_ = -1;             // survives refills
};
