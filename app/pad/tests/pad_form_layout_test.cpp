#include "pad/tests/pad_form_test_env.h"

#include "core/store/key_mapping.h"
#include "core/store/profile.h"
#include "ui/core/window_backend.h"

namespace {

using pad_test::PadFormTest;
using ui::UiRect;

class PadFormLayoutTest : public PadFormTest {
protected:
    // Headless: one 1920 x 1080 monitor with a 40-pixel task bar; the skin has no shadow.
    static constexpr int kUsable = 1040;
};

TEST_F(PadFormLayoutTest, OrientationScaleStripAndMaximiseGiveTheSizes) {
    struct Case {
        int orientation;
        bool scale;
        bool strip;
        bool maximised;
        ui::UiSize client;  // normal: the window's size
        ui::UiSize minimum;
        ui::UiSize maximum;  // normal only
        ui::UiSize video;    // maximised only: the view's fixed size
    };
    const Case cases[] = {
        {1, true, false, false, {445, 760}, {212, 347}, {585, 1040}, {}},
        {1, false, true, false, {445, 800}, {212, 387}, {0, 0}, {}},
        {0, true, false, false, {760, 445}, {347, 212}, {1848, 1040}, {}},
        {0, true, true, false, {760, 485}, {347, 252}, {1848, 1040}, {}},
        {1, true, false, true, {}, {212, 347}, {}, {562, 1000}},
        {1, true, true, true, {}, {212, 387}, {}, {540, 960}},
        {0, false, false, true, {}, {347, 212}, {}, {1880, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.orientation) + " scale " + std::to_string(c.scale) + " strip " +
                     std::to_string(c.strip) + " max " + std::to_string(c.maximised));
        settings() = UserSettings{};
        settings().screenDirection = c.orientation == 1 ? 2 : 1;
        settings().settingScale = c.scale;
        CurrentKeyMapping().showToolbar = c.strip;
        PadForm* form = Open("PAD-1");
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(driver->IsVisible(form, L"box_keypos"), c.strip);
        EXPECT_EQ(driver->IsVisible(form, L"btn_more"), c.orientation == 0);
        EXPECT_EQ(driver->IsVisible(form, L"btn_shake"), c.orientation == 1);
        if (c.maximised) {
            ASSERT_TRUE(driver->Click(form, L"maxbtn"));
            EXPECT_TRUE(form->IsZoomed());
            EXPECT_FALSE(driver->IsVisible(form, L"maxbtn"));
            EXPECT_TRUE(driver->IsVisible(form, L"restorebtn"));
            EXPECT_EQ(form->GetVideoView()->GetFixedWidth(), c.video.cx);
            EXPECT_EQ(form->GetVideoView()->GetFixedHeight(), c.video.cy);
            EXPECT_EQ(form->GetMinInfo().cx, c.minimum.cx);
            EXPECT_EQ(form->GetMinInfo().cy, c.minimum.cy);
            if (c.orientation == 1) {
                ASSERT_TRUE(driver->Click(form, L"restorebtn"));
            } else {
                // Dragging a maximised window restores it first.
                form->SendMessage(ui::WM_SYSCOMMAND, ui::SC_MOVE, 0);
            }
            EXPECT_FALSE(form->IsZoomed());
            EXPECT_TRUE(driver->IsVisible(form, L"maxbtn"));
            EXPECT_EQ(form->GetVideoView()->GetFixedWidth(), ui::kLengthStretch);
        } else {
            const UiRect rc = form->GetWindowRect();
            EXPECT_EQ(rc.GetWidth(), c.client.cx);
            EXPECT_EQ(rc.GetHeight(), c.client.cy);
            EXPECT_EQ(form->GetMinInfo().cx, c.minimum.cx);
            EXPECT_EQ(form->GetMinInfo().cy, c.minimum.cy);
            EXPECT_EQ(form->GetMaxInfo().cx, c.maximum.cx);
            EXPECT_EQ(form->GetMaxInfo().cy, c.maximum.cy);
        }
        form->DestroyWindow();
        driver->RunUntilIdle();
    }
    CurrentKeyMapping().showToolbar = false;
}

TEST_F(PadFormLayoutTest, SizesFromTheFileAreBoundedAndTheStripGrowsTheWindow) {
    settings().windowWidth = 5;
    settings().windowHeight = 99999;
    PadForm* form = Open("PAD-0");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(settings().windowWidth, PadForm::kMinVideoShort);
    EXPECT_EQ(settings().windowHeight, 1920 - 40);
    form->DestroyWindow();
    driver->RunUntilIdle();

    settings() = UserSettings{};
    form = Open("PAD-0");
    ASSERT_NE(form, nullptr);
    const UiRect before = form->GetWindowRect();
    ASSERT_TRUE(driver->Click(form, L"opt_fold_keypos"));
    EXPECT_TRUE(driver->IsVisible(form, L"box_keypos"));
    EXPECT_EQ(form->GetWindowRect().GetHeight(), before.GetHeight() + 40);
    EXPECT_TRUE(CurrentKeyMapping().showToolbar);
    EXPECT_EQ(CProfile::GetInt(L"CONFIG", L"SHOW_TOOLBAR", 0), 1);
    ASSERT_TRUE(driver->Click(form, L"opt_fold_keypos"));
    EXPECT_EQ(form->GetWindowRect().GetHeight(), before.GetHeight());
    EXPECT_EQ(CProfile::GetInt(L"CONFIG", L"SHOW_TOOLBAR", 1), 0);

    // Folding the tool bar narrows the window by its width, unfolding widens it again.
    ASSERT_TRUE(driver->Click(form, L"btn_fold"));
    EXPECT_FALSE(driver->IsVisible(form, L"box_tool"));
    EXPECT_EQ(form->GetWindowRect().GetWidth(), before.GetWidth() - 40);
    EXPECT_EQ(form->GetWindowRect().GetHeight(), before.GetHeight());
    ASSERT_TRUE(driver->Click(form, L"btn_fold"));
    EXPECT_TRUE(driver->IsVisible(form, L"box_tool"));
    EXPECT_EQ(form->GetWindowRect(), before);
}

TEST_F(PadFormLayoutTest, RestoringAWindowNeverMaximisedOrMinimisedKeepsItsOrientation) {
    // The align command and the settings window restore windows the user never maximised.
    PadForm* form = Open("PAD-1");
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetOrientation(), 1);
    form->ResetWindowSize();
    EXPECT_EQ(form->GetOrientation(), 1);
    EXPECT_TRUE(settings().settingScreen);
}

TEST_F(PadFormLayoutTest, DraggedEdgesKeepThePictureRatioAndWriteThePortraitSizes) {
    struct Case {
        int orientation;
        bool scale;
        int edge;
        UiRect proposed;  // relative to the window's top-left
        UiRect result;
        int windowWidth, windowHeight;
    };
    // Portrait 445 x 760 (video 405 x 720); landscape 760 x 445.
    const Case cases[] = {
        {1, true, ui::kSizingRight, {0, 0, 490, 760}, {0, 0, 490, 840}, 450, 800},
        {1, true, ui::kSizingBottomLeft, {-10, 0, 445, 840}, {-45, 0, 445, 840}, 450, 800},
        {1, true, ui::kSizingBottom, {0, 0, 445, 840}, {0, 0, 490, 840}, 450, 800},
        {1, false, ui::kSizingRight, {0, 0, 500, 760}, {0, 0, 500, 760}, 460, 720},
        {0, true, ui::kSizingRight, {0, 0, 840, 445}, {0, 0, 840, 490}, 450, 800},
        {0, true, ui::kSizingTopLeft, {0, -45, 760, 445}, {-80, -45, 760, 445}, 450, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.orientation) + " edge " + std::to_string(c.edge));
        settings() = UserSettings{};
        settings().screenDirection = c.orientation == 1 ? 2 : 1;
        settings().settingScale = c.scale;
        settings().settingPosition = false;
        PadForm* form = Open("PAD-0");
        ASSERT_NE(form, nullptr);
        const UiRect start = form->GetWindowRect();
        UiRect proposed = c.proposed;
        proposed.Offset(start.left, start.top);
        UiRect expected = c.result;
        expected.Offset(start.left, start.top);
        form->ResizeFromFrame(c.edge, proposed);
        EXPECT_EQ(form->GetWindowRect(), expected);
        EXPECT_EQ(settings().windowWidth, c.windowWidth);
        EXPECT_EQ(settings().windowHeight, c.windowHeight);
        form->DestroyWindow();
        driver->RunUntilIdle();
    }
}

TEST_F(PadFormLayoutTest, ASavedPositionOffTheMainWindowsMonitorIsCorrectedAndWrittenBack) {
    ui::Screen::SetMonitors({{UiRect(0, 0, 1920, 1080), UiRect(0, 0, 1920, 1040)},
                             {UiRect(1920, 0, 3200, 1024), UiRect(1920, 0, 3200, 984)}});
    struct Case {
        UiRect ownerAt;
        int padX, padY;
        int x, y;
    };
    const Case cases[] = {
        {UiRect(100, 100, 900, 700), 300, 200, 300, 200},
        {UiRect(100, 100, 900, 700), 2500, 200, 960, 200},
        // Below the work area: to the middle, then up until the whole window is on it.
        {UiRect(100, 100, 900, 700), 300, 1041, 300, 1040 - 760},
        {UiRect(2000, 100, 2600, 700), 300, 200, 2560, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.padX) + "," + std::to_string(c.padY));
        owner->SetWindowPos(nullptr, static_cast<int>(c.ownerAt.left), static_cast<int>(c.ownerAt.top),
                            static_cast<int>(c.ownerAt.GetWidth()), static_cast<int>(c.ownerAt.GetHeight()),
                            ui::SWP_NOZORDER);
        settings().padX = c.padX;
        settings().padY = c.padY;
        PadForm* form = Open("PAD-0");
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(settings().padX, c.x);
        EXPECT_EQ(settings().padY, c.y);
        EXPECT_EQ(form->GetWindowRect().left, c.x);
        EXPECT_EQ(form->GetWindowRect().top, c.y);
        // Placed once: a later move stays, and closing remembers it.
        form->MoveWindow(c.x + 7, c.y + 9);
        form->PlaceAtSavedPosition();
        EXPECT_EQ(form->GetWindowRect().left, c.x + 7);
        ASSERT_TRUE(driver->Click(form, L"closebtn"));
        EXPECT_EQ(settings().padX, c.x + 7);
        EXPECT_EQ(settings().padY, c.y + 9);
    }
    ui::Screen::Reset();
}

// A turn grows the window from its left edge; it stays wholly on the work area of its
// monitor, the second monitor's too.
TEST_F(PadFormLayoutTest, ATurnedWindowStaysOnItsMonitorsWorkArea) {
    ui::Screen::SetMonitors({{UiRect(0, 0, 1600, 1000), UiRect(0, 0, 1600, 960)},
                             {UiRect(1600, 0, 2880, 1024), UiRect(1600, 0, 2880, 984)}});
    settings().screenDirection = 2;  // portrait
    settings().settingScale = true;
    PadForm* form = Open("PAD-1");
    ASSERT_NE(form, nullptr);
    for (const int left : {1100, 2300}) {
        SCOPED_TRACE(left);
        form->SetOrientation(1, false);
        form->MoveWindow(left, 150);
        const UiRect work = ui::Screen::MonitorFromRect(form->GetWindowRect()).work;
        form->SetOrientation(0, false);
        const UiRect rc = form->GetWindowRect();
        EXPECT_GT(rc.GetWidth(), rc.GetHeight());
        EXPECT_EQ(rc.right, work.right);
        EXPECT_GE(rc.left, work.left);
        EXPECT_LE(rc.bottom, work.bottom);
        EXPECT_EQ(rc.top, 150);
    }
    ui::Screen::Reset();
}

// Without a remembered place (the settings' 0, 0) a window opens centred, never in the
// screen's corner; the next one steps off it instead of covering it.
TEST_F(PadFormLayoutTest, WindowsWithoutARememberedPlaceOpenCentredAndCascaded) {
    settings().screenDirection = 2;
    ASSERT_EQ(settings().padX, 0);
    ASSERT_EQ(settings().padY, 0);
    PadForm* first = Open("PAD-0");
    ASSERT_NE(first, nullptr);
    const UiRect a = first->GetWindowRect();
    const UiRect work = ui::Screen::GetPrimaryMonitor().work;
    EXPECT_NEAR((a.left + a.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((a.top + a.bottom) / 2, (work.top + work.bottom) / 2, 1);
    PadForm* second = Open("PAD-1");
    ASSERT_NE(second, nullptr);
    const UiRect b = second->GetWindowRect();
    EXPECT_EQ(b.left, a.left + 30);
    EXPECT_EQ(b.top, a.top + 30);
    // A remembered place is used as it is.
    first->DestroyWindow();
    second->DestroyWindow();
    driver->RunUntilIdle();
    settings().padX = 400;
    settings().padY = 120;
    PadForm* third = Open("PAD-2");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetWindowRect().left, 400);
    EXPECT_EQ(third->GetWindowRect().top, 120);
}

}  // namespace
