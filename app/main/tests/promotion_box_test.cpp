// The promotion picture the main window lays over its page, against the stand-in: after a
// sign-out and a sign-in, an account switch and an outage, what the user has not seen of it
// takes no click, and what is on the screen takes it and opens its page once, without the
// window standing still while the desktop's launcher decides; the page around it is dimmed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/cef_control.h"
#include "main/tests/account_rounds.h"
#include "os/url_opener.h"
#include "shop/activity_box.h"
#include "ui/render/window_renderer.h"

namespace {

using namespace account_test;
using namespace std::chrono_literals;

// A desktop whose launcher takes its time to say whether the page opened, as xdg-open may
// for a second and more: its verdict comes when the test lets it, or after a second.
class SlowLauncher : public os::UrlOpener {
public:
    ~SlowLauncher() override {
        Release();
        for (std::thread& t : threads_) t.join();
    }
    os::DesktopError Open(const std::string& url) override {
        {
            std::lock_guard lock(mutex_);
            ++asked_;
        }
        return Decide(url);
    }
    // As the desktop's: the verdict is waited for on a thread of the launcher's own.
    void OpenThen(const std::string& url, Verdict done) override {
        std::lock_guard lock(mutex_);
        ++asked_;
        threads_.emplace_back([this, url, done] { done(Decide(url)); });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        release_ = true;
        released_.notify_all();
    }
    // Pages the program handed over, and how many of them wait for their verdict.
    int asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    int deciding() const {
        std::lock_guard lock(mutex_);
        return deciding_;
    }

private:
    os::DesktopError Decide(const std::string& url) {
        std::unique_lock lock(mutex_);
        if (!os::IsWebUrl(url)) return os::DesktopError::kInvalidArgument;
        ++deciding_;
        released_.wait_for(lock, 1s, [this] { return release_; });
        --deciding_;
        return os::DesktopError::kNone;
    }

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    int asked_ = 0;
    int deciding_ = 0;
    std::vector<std::thread> threads_;
};

class PromotionBoxTest : public AccountRoundsTest {
protected:
    void SetUp() override {
        AccountRoundsTest::SetUp();
        nim_comp::CefControl::SetUrlOpener(launcher);
    }
    void TearDown() override {
        launcher->Release();
        AccountRoundsTest::TearDown();
        nim_comp::CefControl::SetUrlOpener(nullptr);
    }

    static ActivityBox* Picture(MainForm* main) {
        ui::Box* root = main->GetRoot();
        for (size_t i = 0; root && i < root->GetCount(); ++i) {
            if (auto* box = dynamic_cast<ActivityBox*>(root->GetItemAt(i))) return box;
        }
        return nullptr;
    }
    static ui::UiPoint Centre(ui::Control* c) {
        const ui::UiRect& r = c->GetPos();
        return ui::UiPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Runs the main window's clock until the service's reminder has put the picture up (at
    // most `most`), then clicks on it before the window was painted again, paints it, lets
    // its fade run and clicks on it once more.
    void ClickThePictureAsItComesUp(MainForm* main, std::chrono::milliseconds most) {
        ui::WindowRenderer renderer(*main);
        renderer.Render();  // the page as the user sees it
        ActivityBox* box = nullptr;
        for (auto waited = 0ms; waited < most; waited += 100ms) {
            driver->Advance(100ms);
            DrainNet();
            if ((box = Picture(main)) && box->IsVisible()) break;
        }
        ASSERT_TRUE(box && box->IsVisible()) << "the reminder put no picture up";
        main->LayoutIfNeeded();
        // Its 查看详情, which opens the page as the picture does.
        ui::Control* picture = box->FindSubControl(L"btn_detail");
        ASSERT_NE(picture, nullptr);
        const int asked = launcher->asked();

        driver->ClickAt(main, Centre(picture));
        EXPECT_EQ(launcher->asked(), asked) << "the picture took a click before it was on the screen";
        EXPECT_TRUE(box->IsVisible());

        renderer.Render();
        driver->Advance(400ms);
        renderer.Render();
        ASSERT_TRUE(box->IsVisible());
        EXPECT_EQ(box->GetAlpha(), 255);
        driver->ClickAt(main, Centre(picture));
        EXPECT_EQ(launcher->asked(), asked + 1) << "the picture on the screen did not take the click";
        driver->Advance(400ms);
        EXPECT_FALSE(box->IsVisible()) << "the picture stayed up after its click";
        EXPECT_TRUE(driver->RunUntil([&] { return launcher->deciding() == 1; }, 500ms))
            << "the window waited for the launcher's verdict";
        launcher->Release();
    }

    std::shared_ptr<SlowLauncher> launcher = std::make_shared<SlowLauncher>();
};

TEST_F(PromotionBoxTest, TheReminderIsDrawnOrTakesNothingAfterASignOutASwitchAndAnOutage) {
    MainForm* main = Main();
    {
        SCOPED_TRACE("the first sign-in");
        ClickThePictureAsItComesUp(main, 10s);
    }
    {
        SCOPED_TRACE("a sign-out and a sign-in");
        launcher = std::make_shared<SlowLauncher>();
        nim_comp::CefControl::SetUrlOpener(launcher);
        main = SignOutAndInAgain(main);
        ASSERT_NE(main, nullptr);
        ClickThePictureAsItComesUp(main, 10s);
    }
    {
        SCOPED_TRACE("a switch");
        launcher = std::make_shared<SlowLauncher>();
        nim_comp::CefControl::SetUrlOpener(launcher);
        main = SwitchTo(main, 10002);
        ASSERT_NE(main, nullptr);
        ClickThePictureAsItComesUp(main, 10s);
    }
    {
        SCOPED_TRACE("an outage");
        launcher = std::make_shared<SlowLauncher>();
        nim_comp::CefControl::SetUrlOpener(launcher);
        service.InjectFailure("*", devservice::Failure::HttpStatus(503).Times(-1));
        for (int s = 0; s < 600; ++s) driver->Advance(1s);
        DrainNet();
        service.ClearFailures();
        // The user answers what the outage said over the main window.
        for (nim_comp::MsgBox* box : OpenBoxes()) box->GetYesButton()->Activate();
        driver->RunUntilIdle();
        ASSERT_TRUE(main->IsWindowEnabled());
        ClickThePictureAsItComesUp(main, 11min);
    }
}

// The page around the picture is dimmed each time it comes up, as the window paints it (only
// what is due): for the flash-sale account, whose page is empty, and after a sign-out and a
// sign-in of the demo account, whose tree and tool bar are full and whose picture is then in
// the cache and set before the box shows.
TEST_F(PromotionBoxTest, ThePageAroundThePictureIsDimmedForEachAccountSignedIn) {
    // The picture is downloaded on the image threads, as in the program.
    for (ThreadId id : {kThreadHttpImage1, kThreadHttpImage2}) {
        auto worker = std::make_unique<MiscThread>(id, std::string(ThreadName(id)));
        ASSERT_TRUE(worker->Start());
        workers.push_back(std::move(worker));
    }
    MainForm* main = Main();
    for (const char* mobile : {"13500135000", "13800138000"}) {
        SCOPED_TRACE(mobile);
        main = SignOutAndInAgain(main, mobile);
        ASSERT_NE(main, nullptr);
        ui::WindowRenderer renderer(*main);
        renderer.Render();
        // A spot of the tree column, left of the picture and its buttons, and its colour undimmed.
        ui::Control* tree = main->FindControl(L"box_treeview");
        ASSERT_NE(tree, nullptr);
        const int x = static_cast<int>(tree->GetPos().left) + 10, y = static_cast<int>(tree->GetPos().bottom) - 10;
        const std::uint32_t plain = renderer.GetBitmap().GetPixel(x, y);
        ActivityBox* box = nullptr;
        for (auto waited = 0ms; waited < 10s && !(box && box->IsVisible()); waited += 100ms) {
            driver->Advance(100ms);
            DrainNet();
            renderer.Render();
            box = Picture(main);
        }
        ASSERT_TRUE(box && box->IsVisible()) << "the reminder put no picture up";
        // Its fade, a frame a paint.
        for (int frame = 0; frame < 10; ++frame) {
            driver->Advance(40ms);
            DrainNet();
            renderer.Render();
        }
        ASSERT_EQ(box->GetAlpha(), 255);
        // The picture comes over the network on the image threads, in real time while the
        // window's clock stands still: it is waited for, and the window painted with it.
        ui::Control* picture = box->FindSubControl(L"image_url");
        ASSERT_NE(picture, nullptr);
        ASSERT_TRUE(driver->RunUntil(
            [&] {
                main->LayoutIfNeeded();
                return picture->GetPos().GetWidth() > 0;
            },
            10s))
            << "the picture was not downloaded";
        renderer.Render();
        // lightcolor2 (#99000000) over the page: 40 % of each channel is left.
        const std::uint32_t dimmed = renderer.GetBitmap().GetPixel(x, y);
        const auto dimmedBy60Percent = [plain, dimmed] {
            for (int shift : {0, 8, 16}) {
                const double before = (plain >> shift) & 0xFF, after = (dimmed >> shift) & 0xFF;
                if (std::abs(after - before * 0.4) > 2) return false;
            }
            return true;
        };
        EXPECT_TRUE(dimmedBy60Percent()) << std::hex << "the page around the picture: 0x" << plain << " before, 0x"
                                         << dimmed << " with the picture up";
        // The picture and the buttons are drawn over the dim, as they are.
        const ui::UiPoint middle = Centre(picture);
        EXPECT_NE(renderer.GetBitmap().GetPixel(static_cast<int>(middle.x), static_cast<int>(middle.y)), dimmed);
        ui::Control* close = box->FindSubControl(L"btn_close");
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(renderer.GetBitmap().GetPixel(static_cast<int>(close->GetPos().left) + 3,
                                                static_cast<int>(close->GetPos().top) + 3) &
                      0xFFFFFF,
                  0xFFFFFFu);
        ASSERT_TRUE(driver->Click(main, L"btn_close"));
        driver->Advance(400ms);
        renderer.Render();
        EXPECT_FALSE(box->IsVisible());
    }
}

}  // namespace
