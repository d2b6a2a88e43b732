// Orders of the purchase page: creating them, showing the payment, asking for their
// state, the group-buying poll and the order list.
#include <chrono>
#include <ctime>

#include "base/text_convert.h"
#include "browser/open_then.h"
#include "core/store/config_manager.h"
#include "core/net/json_parse.h"
#include "core/util/qr_bmp.h"
#include "core/model/user_data.h"
#include "core/util/util_string.h"
#include "os/url_opener.h"
#include "shop/price.h"
#include "shop/shop_pages.h"
#include "shop/shop_send.h"
#include "ui/base/task_threads.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/core/window.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/msgbox.h"

void ShopPages::OnPay() {
    std::vector<std::int64_t> ids;
    if (IsRenewalKind(page_.purchaseKind)) {
        ids = CollectRenewIds();
        if (ids.empty()) {
            OpenMsgBox(window_ ? window_->GetHWND() : nullptr, {}, L"请选择续费设备", L"系统提示", L"STRING_OK", true,
                       L"", false);
            return;
        }
    }
    CreateOrder(page_.SelectedPackage(), &ids, nullptr);
}

PaymentInfo ShopPages::OnCreateOrder(const Json::Value& reply) { return ParsePayment(reply); }

OrderState ShopPages::OnOrderInfoResponse(const Json::Value& reply) { return ParseOrderState(reply); }

std::vector<OrderRecord> ShopPages::OnOrderList(const Json::Value& reply) { return ParseOrderList(reply); }

void ShopPages::CreateOrder(const PackageInfo* package, const std::vector<std::int64_t>* renewIds,
                            const OrderRequest* request) {
    if (!package || !renewIds) return;
    const bool groupBuying = request && request->orderSource == kOrderSourceGroupBuying;
    page_.orderSource = groupBuying ? kOrderSourceGroupBuying : 0;
    // A group-buying poll watches its own order only: an order of another source ends it.
    if (!groupBuying) StopPoll();
    // Another window's order (the group renewal) names its own quantity; the page's last
    // quantity belongs to an earlier purchase.
    const int count = request && request->count > 0 ? request->count : page_.count;
    const int phones = static_cast<int>(renewIds->size());
    const double total =
        groupBuying ? 0 : ::ComputeTotal(page_.purchaseKind, count, *package, phones, FullReductionActive);
    Json::Value body = BuildOrderBody(*package, *renewIds, request, count, total, page_.payType);
    Send<PaymentInfo>("/app/order/create", "POST", CompactJson(body), OnCreateOrder, [this](PaymentInfo info) {
        page_.orderNo = info.orderNo;
        page_.codeUrl = info.codeUrl;
        ShowPayment(info.payType, info.payUrl);
    });
}

void ShopPages::ShowPayment(int payType, const std::string& payUrl) {
    ShowNovicePayment(payType, payUrl);
    if (page_.orderSource == kOrderSourceGroupBuying) StartPoll();
}

void ShopPages::ShowNovicePayment(int payType, const std::string& payUrl) {
    if (payType == kPayTypeWebPage) {
        SelectPage(L"tabbox_sub_pay", 1);
        RequestOrderInfo();
        // Only a web address goes to the browser; when none can be started the user is
        // told so once the launcher has said, and the details page stays for "刷新" once paid
        // elsewhere. The launcher is never waited for here.
        if (!opener_) opener_ = os::CreateDesktopUrlOpener();
        browser::OpenUrlThen(*opener_, payUrl, ToWeakCallback([this](os::DesktopError verdict) {
            // A window closed before the launcher said hears nothing.
            if (verdict == os::DesktopError::kNone || !window_ || !ui::IsWindow(window_->GetHWND())) return;
            OpenMsgBox(window_->GetHWND(), {}, L"无法打开支付页面，请稍后重试", L"系统提示", L"STRING_OK", true, L"",
                       false);
        }));
    } else if (payType == kPayTypeQrCode) {
        SelectPage(L"tabbox_sub_pay", 2);
        ShowPaymentQr();
    }
}

std::string ShopPages::QrFileName() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char name[40];
    std::snprintf(name, sizeof name, "%04d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    return name;
}

std::optional<std::filesystem::path> ShopPages::WritePaymentQr(const std::filesystem::path& folder,
                                                               const std::string& codeUrl) {
    // Without a cache folder there is no place for the picture: a relative name would land
    // in whatever the working folder is.
    if (folder.empty()) return std::nullopt;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) return std::nullopt;
    const std::filesystem::path file = folder / QrFileName();
    if (!WriteQrCodeBmp(codeUrl, file)) return std::nullopt;
    return file;
}

void ShopPages::ShowPaymentQr() {
    const auto file = WritePaymentQr(ConfigManager::GetInstance().GetCacheDir(), page_.codeUrl);
    if (!file) return;
    ui::Control* qr = Find(L"ctl_qrcode");
    if (!qr) return;
    // The same name may hold yesterday's order's code: clear first so the picture is read anew.
    qr->SetBkImage(L"");
    qr->SetBkImage(Utf8ToWide(file->string()));
}

void ShopPages::StartPoll() {
    StopPoll();
    poll_running_ = true;
    nbase::TaskThreads::PostEvery(kThreadUI, poll_timer_.ToWeakCallback(ToWeakCallback([this] { RequestOrderInfo(); })),
                                  kPollMicroseconds, -1);
}

void ShopPages::StopPoll() {
    poll_timer_.Cancel();
    poll_running_ = false;
}

void ShopPages::OnGroupBuyingShown(ui::WPARAM wparam) {
    if (wparam != 0) StopPoll();
}

void ShopPages::RequestOrderInfo() {
    const std::string path = "/app/order/info/" + UrlEncodeComponent(page_.orderNo);
    Send<OrderState>(
        path, "GET", "", OnOrderInfoResponse, [this](OrderState state) { OnOrderInfo(state); },
        [this] {
            if (page_.orderSource == kOrderSourceGroupBuying) StopPoll();
        });
}

void ShopPages::OnOrderInfo(const OrderState& state) {
    if (page_.orderSource != kOrderSourceGroupBuying) {
        SetText(L"label_detail_status", state.orderStatus == "WAIT_PAY"  ? L"等待支付"
                                        : state.orderStatus == "SUCCESS" ? L"支付成功"
                                                                         : L"订单关闭");
        SetText(L"label_detail_no", Utf8ToWide(state.orderNo));
        SetText(L"label_detail_name", Utf8ToWide(state.packageName));
        SetText(L"label_detail_total", std::to_wstring(state.buyCount));
        SetText(L"label_detail_amount", Utf8ToWide(FormatAmount(state.totalAmount)));
        SetText(L"label_detail_time", Utf8ToWide(state.createTime));
        return;
    }
    if (state.orderStatus == "WAIT_PAY") return;
    BackToDevicePage();
    if (host_.showGroupBuying) host_.showGroupBuying(1, state.orderStatus == "SUCCESS" ? 1 : 0);
    // The panel's handler stops the poll; without one it stops here.
    StopPoll();
}

void ShopPages::OnPayBack() {
    if (page_.orderSource == kOrderSourceGroupBuying) {
        BackToDevicePage();
        if (host_.showGroupBuying) host_.showGroupBuying(1, 0);
        StopPoll();
        return;
    }
    if (page_.purchaseKind == kPurchaseNovice || page_.purchaseKind == kPurchaseCustom) {
        // The novice and custom packages live on page 4; their list is asked for again.
        SelectPage(L"tabbox_sub_pay", 4);
        if (page_.purchaseKind == kPurchaseNovice) {
            RequestNovicePackageList();
        } else {
            RequestCustomizePackageList();
        }
        return;
    }
    SelectPage(L"tabbox_sub_pay", 0);
    RequestPackageCatalog();
}

void ShopPages::RequestOrderList() {
    Json::Value body(Json::objectValue);
    body["pageNum"] = 1;
    body["pageSize"] = 20;
    Send<std::vector<OrderRecord>>("/app/order/list", "POST", CompactJson(body), OnOrderList,
                                   [this](std::vector<OrderRecord> orders) {
                                       UserData::GetInstance().orders = std::move(orders);
                                       FillOrderList();
                                   });
}

void ShopPages::FillOrderList() {
    const std::vector<OrderRecord>& orders = UserData::GetInstance().orders;
    SelectPage(L"tabbox_order_list", orders.empty() ? 1 : 0);
    auto* list = FindAs<ui::ListBox>(L"order_list");
    if (!list) return;
    list->RemoveAll();
    for (const OrderRecord& order : orders) {
        auto* row = new ui::ListContainerElement();
        if (!ui::GlobalManager::Instance().FillBox(row, L"formDeck/order_item.xml") || !list->Add(row)) {
            delete row;
            continue;
        }
        auto set = [row](const wchar_t* name, const std::wstring& text) {
            if (auto* label = dynamic_cast<ui::Label*>(row->FindSubControl(name))) label->SetText(text);
        };
        set(L"label_order_time", Utf8ToWide(order.createTime));
        set(L"label_order_type", Utf8ToWide(order.orderTypeDesc));
        set(L"label_order_id", Utf8ToWide(order.orderNo));
        set(L"label_order_vip", Utf8ToWide(order.packageName));
        set(L"label_order_total", std::to_wstring(order.buyCount));
        set(L"label_order_prcie", L"￥" + Utf8ToWide(FormatAmount(order.totalAmount)));
        if (ui::Control* status = row->FindSubControl(L"control_order_status")) {
            status->SetBkImage(order.orderStatus == "SUCCESS" ? L"pay/order_success.png" : L"pay/order_fail.png");
        }
    }
}
