// Orders from the purchase page against the service stand-in: the order bodies, the QR and
// web payments, the order state, the group-buying poll and the order list.
#include "shop/tests/shop_test_env.h"

#include <fstream>

#include "core/util/qr_bmp.h"
#include "core/model/user_data.h"
#include "ui/render/image_loader.h"
#include "testsupport/scratch_dir.h"

namespace {

using shop_test::ShopTest;

// With no cache folder (none known, or one that cannot be made) the QR picture is not
// written anywhere, least of all into the working folder.
TEST(PaymentQrTest, WithoutACacheFolderThePictureIsWrittenNowhere) {
    testsupport::ScratchDir scratch;
    std::ofstream(scratch.path() / "blocker") << "a file where a folder would go";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path());
    for (const std::filesystem::path& folder : {std::filesystem::path(), scratch.path() / "blocker" / "cache"}) {
        EXPECT_EQ(ShopPages::WritePaymentQr(folder, "weixin://x"), std::nullopt) << folder;
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / ShopPages::QrFileName()));
    std::filesystem::current_path(before);
    const auto written = ShopPages::WritePaymentQr(scratch.path() / "cache", "weixin://x");
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, scratch.path() / "cache" / ShopPages::QrFileName());
}

class PaymentTest : public ShopTest {
protected:
    void OpenNew() {
        pages->OnOptionPay();
        Settle();
    }
    // The package the page lists first (VIP1, intelligent, V12, 29.90).
    PackageInfo FirstPackage() const { return pages->page().packages.at(0); }
    // The QR picture a code gives, as bytes.
    std::string QrOf(const std::string& text) {
        const auto file = scratch.path() / "expected.bmp";
        EXPECT_TRUE(WriteQrCodeBmp(text, file));
        return testsupport::ReadAll(file);
    }
    // Whether the picture the toolkit shows for ctl_qrcode is the QR code of `text`.
    bool ShowsQrOf(const std::string& text) {
        const auto shown = ui::ImageCache::Instance().Get(C(L"ctl_qrcode")->GetBkImage().file, L"");
        const auto expected = ui::DecodeImage(QrOf(text));
        if (!shown || !expected || shown->GetWidth() != expected->GetWidth() ||
            shown->GetHeight() != expected->GetHeight()) {
            return false;
        }
        for (int y = 0; y < shown->GetHeight(); ++y) {
            for (int x = 0; x < shown->GetWidth(); ++x) {
                if (shown->GetPixel(x, y) != expected->GetPixel(x, y)) return false;
            }
        }
        return shown->GetPixel(0, 0) == 0xFF000000u;  // the finder pattern's black corner
    }
    std::string ShownQr() const {
        const std::wstring file = C(L"ctl_qrcode")->GetBkImage().file;
        return testsupport::ReadAll(std::filesystem::path(WideToUtf8(file)));
    }
    void GroupOrder(int count) {
        const PackageInfo package = FirstPackage();
        const std::vector<std::int64_t> none;
        OrderRequest request;
        request.orderSource = kOrderSourceGroupBuying;
        request.count = count;
        request.package = &package;
        request.renewIds = &none;
        pages->OnCreateOrderMessage(request);
        Settle();
    }
    std::size_t InfoQueries() const {
        std::size_t n = 0;
        for (const auto& r : service.requests()) n += r.path.rfind("/api/app/order/info/", 0) == 0 ? 1 : 0;
        return n;
    }

    testsupport::ScratchDir scratch;
};

TEST_F(PaymentTest, QrOrderPaidThenListed) {
    OpenNew();
    Click(L"btn_pay");
    ASSERT_EQ(Bodies("/app/order/create").size(), 1u);
    EXPECT_EQ(CompactJson(Bodies("/app/order/create")[0]),
              R"({"count":1,"packageId":1121,"payType":4,"totalAmount":"29.90"})");
    EXPECT_EQ(Page(L"tabbox_sub_pay"), 2);
    const std::string first = service.shop().LastOrderNo();
    EXPECT_EQ(C(L"ctl_qrcode")->GetBkImage().file,
              Utf8ToWide((ConfigManager::GetInstance().GetCacheDir() / ShopPages::QrFileName()).string()));
    EXPECT_EQ(ShownQr(), QrOf("weixin://wxpay/bizpayurl?pr=" + first));
    EXPECT_TRUE(ShowsQrOf("weixin://wxpay/bizpayurl?pr=" + first));
    EXPECT_FALSE(pages->poll_running());  // no poll for the page's own orders

    // Back to the packages, a second order the same day: the same file, the new code.
    Click(L"btn_pay_back");
    EXPECT_EQ(Page(L"tabbox_sub_pay"), 0);
    ASSERT_TRUE(driver->Click(host, L"btn_add"));
    Click(L"btn_pay");
    const std::string second = service.shop().LastOrderNo();
    ASSERT_NE(second, first);
    EXPECT_EQ(Bodies("/app/order/create")[1]["count"].asInt(), 2);
    EXPECT_EQ(ShownQr(), QrOf("weixin://wxpay/bizpayurl?pr=" + second));
    EXPECT_TRUE(ShowsQrOf("weixin://wxpay/bizpayurl?pr=" + second));

    // Paid outside; "支付完成" asks once and shows the state.
    ASSERT_TRUE(service.shop().PayOrder(second));
    Click(L"btn_pay_ok");
    EXPECT_EQ(Page(L"tabbox_sub_pay"), 1);
    EXPECT_EQ(Text(L"label_detail_status"), L"支付成功");
    EXPECT_EQ(Text(L"label_detail_no"), Utf8ToWide(second));
    EXPECT_EQ(Text(L"label_detail_total"), L"2");
    EXPECT_EQ(Text(L"label_detail_amount"), L"59.80");
    EXPECT_EQ(InfoQueries(), 1u);

    // The order list: newest first, the waiting one with the failure picture.
    Click(L"option_order_list");
    EXPECT_EQ(Page(L"tabbox_sub_pay"), 3);
    EXPECT_EQ(CompactJson(Bodies("/app/order/list").at(0)), R"({"pageNum":1,"pageSize":20})");
    EXPECT_EQ(Page(L"tabbox_order_list"), 0);
    ui::Box* rows = BoxOf(L"order_list");
    ASSERT_EQ(rows->GetCount(), 2u);
    EXPECT_EQ(ItemText(L"order_list", 0, L"label_order_id"), Utf8ToWide(second));
    EXPECT_EQ(ItemText(L"order_list", 0, L"label_order_prcie"), L"￥59.80");
    EXPECT_EQ(ItemText(L"order_list", 0, L"label_order_total"), L"2");
    auto status = [&](int i) {
        return dynamic_cast<ui::Box*>(rows->GetItemAt(i))->FindSubControl(L"control_order_status")->GetBkImage().file;
    };
    EXPECT_EQ(status(0), L"pay/order_success.png");
    EXPECT_EQ(status(1), L"pay/order_fail.png");

    // The paid purchase added a phone to the account.
    Reload();
    EXPECT_NE(Pad("SHOP-0001"), nullptr);
}

TEST_F(PaymentTest, WebPaymentOpensOnlyWebAddressesAndOtherTypesShowNothing) {
    OpenNew();
    Click(L"option_alipay");
    Click(L"btn_pay");
    EXPECT_EQ(Bodies("/app/order/create").at(0)["payType"].asInt(), 2);
    EXPECT_EQ(Page(L"tabbox_sub_pay"), 1);
    const std::string order = service.shop().LastOrderNo();
    EXPECT_EQ(opener->opened(), std::vector<std::string>{service.base_url() + "/pay/" + order});
    EXPECT_EQ(Text(L"label_detail_status"), L"等待支付");
    EXPECT_EQ(InfoQueries(), 1u);
    EXPECT_TRUE(OpenBoxes().empty());
    ASSERT_TRUE(service.shop().PayOrder(order));
    Click(L"btn_pay_refresh");
    EXPECT_EQ(Text(L"label_detail_status"), L"支付成功");

    // No browser: a box says so, without the address; the details page stays.
    opener->SetAvailable(false);
    pages->ShowPayment(kPayTypeWebPage, "https://pay.example/x");
    Settle();
    EXPECT_EQ(TakeBox().first, L"无法打开支付页面，请稍后重试");
    EXPECT_EQ(Page(L"tabbox_sub_pay"), 1);
    opener->SetAvailable(true);
    pages->ShowPayment(kPayTypeWebPage, "file:///etc/passwd");  // not a web address: never opened
    Settle();
    EXPECT_EQ(TakeBox().first, L"无法打开支付页面，请稍后重试");
    EXPECT_EQ(opener->opened().size(), 1u);

    // Any other payment type leaves the page as it is.
    Click(L"btn_pay_return");
    EXPECT_EQ(Page(L"tabbox_sub_pay"), 0);
    pages->ShowPayment(3, "https://pay.example/x");
    Settle();
    EXPECT_EQ(Page(L"tabbox_sub_pay"), 0);

    // A refused order changes nothing.
    service.InjectFailure("/app/order/create", devservice::Failure::ServiceCode(500, "库存不足"));
    Click(L"btn_pay");
    EXPECT_EQ(Page(L"tabbox_sub_pay"), 0);
    EXPECT_EQ(raised[static_cast<int>(AppEvent::ErrorMessage)], 1);
}

TEST_F(PaymentTest, GroupBuyingOrdersArePolledUntilFinal) {
    OpenNew();
    service.ClearRequests();
    GroupOrder(2);
    EXPECT_EQ(CompactJson(Bodies("/app/order/create").at(0)),
              R"({"count":2,"orderSource":5,"packageId":1121,"payType":4,"totalAmount":"59.80"})");
    EXPECT_EQ(Page(L"tabbox_sub_pay"), 2);
    EXPECT_TRUE(pages->poll_running());
    EXPECT_EQ(InfoQueries(), 0u);  // the first query one period later
    driver->Advance(std::chrono::milliseconds(6000));
    Settle();
    EXPECT_EQ(InfoQueries(), 1u);  // waiting: the poll goes on
    EXPECT_TRUE(groupBuying.empty());

    GroupOrder(1);  // a second payment replaces the poll
    const std::string order = service.shop().LastOrderNo();
    driver->Advance(std::chrono::milliseconds(6000));
    Settle();
    EXPECT_EQ(InfoQueries(), 2u);
    EXPECT_EQ(service.requests_to("/api/app/order/info/" + order).size(), 1u);

    ASSERT_TRUE(service.shop().PayOrder(order));
    driver->Advance(std::chrono::milliseconds(6000));
    Settle();
    EXPECT_EQ(groupBuying, (std::vector<std::pair<ui::WPARAM, ui::LPARAM>>{{1, 1}}));
    EXPECT_EQ(Page(L"tabbox_main"), 0);
    EXPECT_EQ(phoneListRequests, 1);
    EXPECT_FALSE(pages->poll_running());
    driver->Advance(std::chrono::milliseconds(18000));
    Settle();
    EXPECT_EQ(InfoQueries(), 3u);

    // A failed query ends the poll.
    GroupOrder(1);
    const std::string failing = service.shop().LastOrderNo();
    service.InjectFailure("/app/order/info/" + failing, devservice::Failure::HttpStatus(500));
    driver->Advance(std::chrono::milliseconds(6000));
    Settle();
    EXPECT_FALSE(pages->poll_running());
    driver->Advance(std::chrono::milliseconds(12000));
    Settle();
    EXPECT_EQ(service.requests_to("/api/app/order/info/" + failing).size(), 1u);

    // Leaving a waiting group order through "返回" goes back to the phones and the panel.
    GroupOrder(1);
    groupBuying.clear();
    Click(L"btn_pay_back");
    EXPECT_EQ(groupBuying, (std::vector<std::pair<ui::WPARAM, ui::LPARAM>>{{1, 0}}));
    EXPECT_FALSE(pages->poll_running());
    EXPECT_EQ(Page(L"tabbox_main"), 0);
}

TEST_F(PaymentTest, AGroupBuyingPollEndsWhenAnOrderOfAnotherSourceIsCreated) {
    OpenNew();
    GroupOrder(1);
    const std::string group = service.shop().LastOrderNo();
    ASSERT_TRUE(pages->poll_running());

    // The user leaves the QR page through the main tabs and buys on the page.
    OpenNew();
    Click(L"btn_pay");
    const std::string own = service.shop().LastOrderNo();
    ASSERT_NE(own, group);
    EXPECT_FALSE(pages->poll_running());
    driver->Advance(std::chrono::milliseconds(18000));
    Settle();
    EXPECT_EQ(InfoQueries(), 0u);
    EXPECT_TRUE(groupBuying.empty());
    EXPECT_EQ(Page(L"tabbox_main"), 1);

    // A novice order ends it too.
    GroupOrder(1);
    ASSERT_TRUE(pages->poll_running());
    pages->ShowMainTab(1, kPurchaseNovice);
    Settle();
    Click(L"btn_novice_pay");
    EXPECT_FALSE(pages->poll_running());
    driver->Advance(std::chrono::milliseconds(12000));
    Settle();
    EXPECT_EQ(InfoQueries(), 0u);
}

// Each failed request shows the common error once, keeps what the page showed and never
// leaves the loading overlay over the window.
TEST_F(PaymentTest, FailedRequestsKeepThePageAndReleaseTheWindow) {
    OpenNew();
    const std::size_t tiles = BoxOf(L"tilebox_paylist")->GetCount();
    ASSERT_GT(tiles, 0u);
    Click(L"btn_pay");
    Click(L"option_order_list");
    ASSERT_EQ(BoxOf(L"order_list")->GetCount(), 1u);
    const std::wstring listed = ItemText(L"order_list", 0, L"label_order_id");

    const struct {
        const char* what;
        const char* path;
        std::function<void()> act;
        std::function<void()> check;
    } cases[] = {
        {"catalogue", "/app/vip/v2/pc/package/versionList", [&] { OpenNew(); },
         [&] {
             EXPECT_EQ(Page(L"tabbox_sub_pay"), 0);
             EXPECT_EQ(BoxOf(L"tilebox_paylist")->GetCount(), tiles);
         }},
        {"order list", "/app/order/list", [&] { Click(L"option_order_list"); },
         [&] {
             EXPECT_EQ(Page(L"tabbox_order_list"), 0);
             ASSERT_EQ(BoxOf(L"order_list")->GetCount(), 1u);
             EXPECT_EQ(ItemText(L"order_list", 0, L"label_order_id"), listed);
             EXPECT_EQ(UserData::GetInstance().orders.size(), 1u);
         }},
        {"novice list, nothing chosen", "/app/vip/v4/novice/package/list",
         [&] {
             pages->ShowMainTab(1, kPurchaseNovice);
             Settle();
             Click(L"btn_novice_pay");
         },
         [&] {
             EXPECT_EQ(Page(L"tabbox_sub_pay"), 4);
             EXPECT_EQ(pages->selected_novice_package(), -1);
             EXPECT_EQ(Sent("/app/order/create"), 1u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.InjectFailure(c.path, devservice::Failure::HttpStatus(500));
        const int errors = raised[static_cast<int>(AppEvent::ErrorMessage)];
        loading.clear();
        c.act();
        c.check();
        EXPECT_EQ(raised[static_cast<int>(AppEvent::ErrorMessage)], errors + 1);
        EXPECT_TRUE(loading.empty() || !loading.back()) << "the loading overlay stays over the window";
        service.ClearFailures();
    }
}

TEST_F(PaymentTest, EmptyOrderListShowsTheNotice) {
    pages->ShowMainTab(1, kPurchaseNew);
    Settle();
    Click(L"option_order_list");
    EXPECT_EQ(Page(L"tabbox_order_list"), 1);
    EXPECT_EQ(BoxOf(L"order_list")->GetCount(), 0u);
}

}  // namespace
