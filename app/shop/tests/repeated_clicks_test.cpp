#include <chrono>
#include <functional>

#include "devservice/promo_routes.h"
#include "shop/invite_form.h"
#include "shop/seckill_form.h"
#include "shop/tests/promo_test_env.h"
#include "shop/tests/shop_test_env.h"
#include "shop/verify_form.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/control/richedit.h"
#include "ui/control/tab_box.h"
#include "ui_ext/tests/click_burst.h"
#include "ui_ext/tests/open_boxes.h"

namespace {

using promo_test::PromoTest;

// Three quick clicks on a button of the promotion windows that sends a request send it
// once: the button is inactive until the answer (or the window is gone with the first).
class RepeatedClicksTest : public PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        // The flash sale's sessions hold still: the running one stays running.
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        service.promo().SetClock([now] { return now; });
    }
    using Target = ui_ext_test::ClickTarget;
    std::function<std::size_t()> SentTo(std::string path) {
        return [this, path] { return Sent(path); };
    }
};

TEST_F(RepeatedClicksTest, ATripleClickSendsOneRequest) {
    std::size_t answers = 0;  // what the captcha window handed on
    const std::string grab =
        "/app/activity/flash/seckill/" + std::to_string(devservice::PromoRoutes::kFirstSessionId + 1);
    const struct Case {
        const char* name;
        std::function<std::size_t()> sent;
        std::function<Target()> open;
    } cases[] = {
        {"立即领取 (flash sale)", SentTo(grab),
         [this] {
             SeckillForm* form = ShowSeckillForm(owner_hwnd());
             DrainNet();
             if (!form || form->selected() != 1) return Target{};
             return Target{form, driver->Find(form, L"btn_seckill")};
         }},
        {"兑换 (invitations)", SentTo("/app/activity/reward/exchange"),
         [this] {
             InviteForm* form = ShowInviteForm(owner_hwnd());
             DrainNet();
             if (!form) return Target{};
             return Target{form, driver->Find(form, L"btn_exchange")};
         }},
        {"确定 (the free phone's captcha)", [&answers] { return answers; },
         [this, &answers] {
             VerifyForm* form =
                 ShowVerifyForm(owner_hwnd(), [&answers](const std::string&, const std::string&) { ++answers; });
             DrainNet();
             if (!form) return Target{};
             if (auto* edit = dynamic_cast<ui::RichEdit*>(driver->Find(form, L"edit_verify"))) edit->SetText(L"1234");
             return Target{form, driver->Find(form, L"btn_ok")};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Target target = c.open();
        EXPECT_NE(target.control, nullptr);
        if (!target.control) continue;
        const std::size_t before = c.sent();
        const std::vector<ui::Window*> hit = ui_ext_test::ClickBurst(*driver, target.window, target.control, 3);
        ASSERT_EQ(hit.size(), 3u);
        EXPECT_EQ(hit[0], target.window);
        DrainNet();
        DrainNet();
        EXPECT_EQ(c.sent(), before + 1);
        while (!OpenBoxes().empty()) TakeBox();
        nim_comp::WindowsManager::GetInstance()->DestroyAllWindows();
        nim_comp::WindowsManager::GetInstance()->SetStopRegister(false);
        driver->RunUntilIdle();
    }
}

// 立即去抢 clicked three times, 50 ms apart: the first click opens the flash sale with its
// 立即领取 under the pointer, and the other two press nothing in it (the user has not seen
// the page); one click of its own afterwards claims the phone.
TEST_F(RepeatedClicksTest, ATripleClickThatOpensTheFlashSaleClaimsNothing) {
    const std::string grab =
        "/app/activity/flash/seckill/" + std::to_string(devservice::PromoRoutes::kFirstSessionId + 1);
    // Where the flash sale's 立即领取 comes up over the main window.
    SeckillForm* first = ShowSeckillForm(owner_hwnd());
    DrainNet();
    ASSERT_TRUE(first && first->selected() == 1);
    ui::Control* claim = driver->Find(first, L"btn_seckill");
    ASSERT_NE(claim, nullptr);
    first->LayoutIfNeeded();
    const ui::UiRect& c = claim->GetPos();
    const ui::UiPoint spot =
        first->ClientToScreen(ui::UiPoint{static_cast<double>(static_cast<int>((c.left + c.right) / 2)),
                                          static_cast<double>(static_cast<int>((c.top + c.bottom) / 2))});
    first->Close();
    driver->RunUntilIdle();
    ASSERT_EQ(driver->FindWindow(L"SeckillForm"), nullptr);

    // The main window's 立即去抢 on that spot.
    auto* go = new ui::Button();
    go->SetText(L"立即去抢");
    go->SetFloat(true);
    go->SetFixedWidth(80);
    go->SetFixedHeight(30);
    const ui::UiPoint at = owner->ScreenToClient(spot);
    go->SetMargin(ui::UiRect(at.x - 40, at.y - 15, 0, 0), false);
    go->AttachClick([this](ui::EventArgs*) {
        ShowSeckillForm(owner_hwnd());
        return true;
    });
    ASSERT_TRUE(owner->GetRoot()->Add(go));
    owner->LayoutIfNeeded();
    ASSERT_EQ(owner->FindControlAt(owner->ScreenToClient(spot)), go);

    const std::vector<ui::Window*> hit = ui_ext_test::ClickBurst(*driver, owner.get(), go, 3, [this] {
        driver->Advance(std::chrono::milliseconds(50));
        DrainNet();
    });
    auto* form = dynamic_cast<SeckillForm*>(driver->FindWindow(L"SeckillForm"));
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->selected(), 1);
    EXPECT_EQ(hit, (std::vector<ui::Window*>{owner.get(), form, form})) << "立即领取 was under the pointer";
    DrainNet();
    EXPECT_EQ(Sent(grab), 0u) << "a phone was claimed before the page was seen";
    EXPECT_TRUE(OpenBoxes().empty());

    driver->Advance(std::chrono::milliseconds(600));
    ASSERT_TRUE(driver->Click(form, L"btn_seckill"));
    DrainNet();
    DrainNet();
    EXPECT_EQ(Sent(grab), 1u) << "a click of its own claims";
    while (!OpenBoxes().empty()) TakeBox();
}

}  // namespace

namespace {

// The shop pages' own buttons, where no loading overlay takes the clicks.
class ShopRepeatedClicksTest : public shop_test::ShopTest {};

TEST_F(ShopRepeatedClicksTest, ATripleClickOnTheRedemptionButtonRedeemsOnce) {
    dynamic_cast<ui::TabBox*>(C(L"tabbox_main"))->SelectItem(3);
    driver->RunUntilIdle();
    dynamic_cast<ui::Label*>(C(L"rich_redemption_code"))->SetText(L"NOPE");
    ui::Control* redeem = C(L"btn_redemption");
    ASSERT_NE(redeem, nullptr);
    // The fixture sizes the host's client area only: the window's frame is made to match, so
    // the spot of the clicks lies in it as the window system sees it.
    host->SetWindowPos(nullptr, 0, 0, 1280, 900, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    const std::vector<ui::Window*> hit = ui_ext_test::ClickBurst(*driver, host, redeem, 3);
    ASSERT_EQ(hit.size(), 3u);
    EXPECT_EQ(hit[0], host);
    DrainNet();
    DrainNet();
    EXPECT_EQ(Sent("/app/activation/applyRedemptionCode"), 1u);
    EXPECT_EQ(TakeBox().first, L"兑换失败!");
    EXPECT_TRUE(OpenBoxes().empty());
    EXPECT_TRUE(redeem->IsEnabled()) << "ready for another code";
}

}  // namespace
