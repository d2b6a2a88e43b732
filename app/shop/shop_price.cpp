// The purchase page's quantity and price, and the renewal list of the phones to renew.
#include <algorithm>
#include <cwchar>

#include "base/text_convert.h"
#include "core/model/user_data.h"
#include "devices/renew_list_item.h"
#include "shop/price.h"
#include "shop/shop_pages.h"
#include "shop/shop_send.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/control/richedit.h"

void ShopPages::OnCountMinus() {
    if (!page_.SelectedPackage()) return;
    page_.count = std::max(1, page_.count - 1);
    UpdatePayTotal();
}

void ShopPages::OnCountPlus() {
    if (!page_.SelectedPackage()) return;
    page_.count = std::min(99, page_.count + 1);
    UpdatePayTotal();
}

double ShopPages::ComputeTotal(const PackageInfo& package, int phones) const {
    return ::ComputeTotal(page_.purchaseKind, page_.count, package, phones, FullReductionActive);
}

void ShopPages::UpdatePayTotal() {
    const int n = static_cast<int>(CollectRenewIds().size());
    const PackageInfo* p = page_.SelectedPackage();
    if (!p) {
        SetText(L"label_total_price", PriceText(L"￥%.02f", 0));
        return;
    }
    const bool renewal = page_.purchaseKind != kPurchaseNew;
    page_.count = std::max(page_.count, MinimumCount(page_.purchaseKind, *p, n));
    if (ui::Control* label = Find(L"label_renew_num")) label->SetVisible(renewal);
    if (renewal) {
        wchar_t text[64];
        std::swprintf(text, 64, L"续费数量：%d 台", n);
        SetText(L"label_renew_num", text);
        SetText(L"label_pay_type", L"续费套餐");
        SetText(L"label_pay_pcs", L" 个     需支付：");
    } else {
        SetText(L"label_pay_type", L"购买数量");
        SetText(L"label_pay_pcs", L" 台     需支付：");
    }
    SetText(L"label_total_price", PriceText(L"￥%.02f", ComputeTotal(*p, n)));
    writing_count_ = true;
    SetText(L"label_total", std::to_wstring(page_.count));
    writing_count_ = false;
}

void ShopPages::OnCountEdited() {
    if (writing_count_ || !page_.SelectedPackage()) return;
    auto* edit = FindAs<ui::Label>(L"label_total");
    if (!edit) return;
    page_.count = ParseCount(edit->GetText());
    UpdatePayTotal();
}

void ShopPages::FillRenewList() {
    const bool renewal = IsRenewalKind(page_.purchaseKind);
    if (ui::Control* box = Find(L"box_renew")) box->SetVisible(renewal);
    if (!renewal) return;
    auto* list = FindAs<ui::ListBox>(L"renew_list");
    if (!list) return;
    list->RemoveAll();
    const UserData& data = UserData::GetInstance();
    for (const std::string& code : data.orderedCodes) {
        auto it = data.padInfos.find(code);
        if (it == data.padInfos.end() || !it->second) continue;
        const PadInfo& pad = *it->second;
        if (pad.channelCode != page_.currentSupplier || pad.vipCode != page_.currentTier ||
            pad.deviceVersionCode != page_.currentSystem) {
            continue;
        }
        RenewListItem* row = RenewListItem::Create();
        if (!row) continue;
        if (!list->Add(row)) {
            delete row;
            continue;
        }
        row->Init(it->second);
    }
}

std::vector<std::int64_t> ShopPages::CollectRenewIds() const {
    std::vector<std::int64_t> ids;
    if (!IsRenewalKind(page_.purchaseKind)) return ids;
    auto* list = FindAs<ui::ListBox>(L"renew_list");
    if (!list) return ids;
    for (std::size_t i = 0; i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<RenewListItem*>(list->GetItemAt(i));
        if (row && row->pad() && row->pad()->renewTicked) ids.push_back(row->pad()->id);
    }
    return ids;
}
