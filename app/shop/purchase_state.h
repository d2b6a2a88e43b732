#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/shop_records.h"
#include "shop/order_request.h"

// What the purchase page is selling: 0 a new purchase, 1 and 2 a renewal (alike on the
// page), 3 novice packages, 4 custom packages.
enum PurchaseKind : int {
    kPurchaseNew = 0,
    kPurchaseRenewOne = 1,
    kPurchaseRenew = 2,
    kPurchaseNovice = 3,
    kPurchaseCustom = 4,
};

inline bool IsRenewalKind(int kind) { return kind == kPurchaseRenewOne || kind == kPurchaseRenew; }

inline constexpr int kOrderSourceGroupBuying = 5;
inline constexpr int kPayTypeWebPage = 2;
inline constexpr int kPayTypeQrCode = 4;

// The purchase page's choices and its last order, kept by the main window for its life.
struct PurchasePage {
    int purchaseKind = kPurchaseNew;
    bool customMode = false;  // the custom-tier option is chosen
    std::string lastGeneralTier;
    std::string lastCustomTier;
    std::wstring currentGame;
    std::string currentTier;
    std::string currentSupplier;
    std::string currentSystem;  // deviceVersionCode
    std::string renewTarget;    // instance code of the phone whose renewal opened the page
    bool selectGeneralModeAfterFill = false;
    bool selectCustomModeAfterFill = false;
    std::vector<PackageInfo> packages;  // for the chosen tier, supplier and system
    int selectedPackage = -1;           // index into packages; -1: none chosen
    int count = 1;
    int payType = kPayTypeQrCode;
    int orderSource = 0;
    std::string orderNo;
    std::string codeUrl;

    const PackageInfo* SelectedPackage() const {
        return selectedPackage >= 0 && selectedPackage < static_cast<int>(packages.size()) ? &packages[selectedPackage]
                                                                                           : nullptr;
    }
};
