#include "window_test_env.h"

#include <string>
#include <utility>

#include "ui/render/window_renderer.h"

namespace {

using ui_test::TestForm;
using ui::UiRect;

class WindowTest : public ui_test::WindowTest {};

TEST_F(WindowTest, CreateGivesAHandleValidUntilDestroyed) {
    TestForm* form = TestForm::Open(L"LoginForm", L"LoginForm");
    ASSERT_NE(form, nullptr);
    const ui::HWND h = form->GetHWND();
    EXPECT_TRUE(ui::IsWindow(h));
    EXPECT_EQ(ui::WindowFromHandle(h), form);
    EXPECT_EQ(form->init_count, 1);
    EXPECT_EQ(form->GetWindowText(), L"LoginForm");
    EXPECT_EQ(ui::FindWindow(L"LoginForm", L"LoginForm"), h);
    EXPECT_EQ(ui::FindWindow(L"LoginForm", L"other"), nullptr);
    // The layout's 400 x 300 plus the shadow of a layered window.
    EXPECT_EQ(form->GetShadowCorner(), UiRect(14, 6, 14, 14));
    EXPECT_EQ(form->GetWindowRect().GetWidth(), 428);
    EXPECT_EQ(form->GetWindowRect().GetHeight(), 320);
    // The content sits inside the shadow.
    EXPECT_EQ(driver->Pos(form, L"btn_close_self").left, 14);
    form->DestroyWindow();
    EXPECT_FALSE(ui::IsWindow(h));
    EXPECT_FALSE(ui::IsWindow(nullptr));
}

// A layered window draws its drop shadow in the margins around its content: dark right at the
// content's edge (most below it, where the shadow falls), fading to nothing at the window's
// own edge, and never opaque.
TEST_F(WindowTest, ALayeredWindowDrawsItsShadowAroundItsContent) {
    TestForm* form = TestForm::Open(L"LoginForm", L"LoginForm");
    ASSERT_NE(form, nullptr);
    const UiRect inset = form->GetShadowCorner();
    ASSERT_FALSE(inset.IsZero());
    const ui::Bitmap picture = ui::RenderWindow(*form);
    const int w = picture.GetWidth(), h = picture.GetHeight();
    ASSERT_EQ(w, 428);
    auto alpha = [&](int x, int y) { return picture.GetPixel(x, y) >> 24; };
    const int mid_x = w / 2, mid_y = h / 2;
    const int below = h - static_cast<int>(inset.bottom);  // first row under the content
    const int left = static_cast<int>(inset.left) - 1;     // last column before it
    // Next to the content on each side it shows, and it is a shadow: dark, see-through.
    for (const auto& [x, y] : {std::pair{mid_x, below}, {left, mid_y}, {w - left - 1, mid_y}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_GT(alpha(x, y), 40u);
        EXPECT_LT(alpha(x, y), 160u);
        const std::uint32_t p = picture.GetPixel(x, y);
        EXPECT_EQ(p & 0x00FFFFFFu, 0u) << std::hex << p;  // black, premultiplied
    }
    // Fading outwards, gone at the window's edges.
    EXPECT_GT(alpha(mid_x, below), alpha(mid_x, below + 6));
    EXPECT_GT(alpha(left, mid_y), alpha(left - 6, mid_y));
    for (const auto& [x, y] : {std::pair{0, 0}, {mid_x, h - 1}, {0, mid_y}, {w - 1, mid_y}, {mid_x, 0}}) {
        EXPECT_LT(alpha(x, y), 8u) << x << "," << y;
    }

    // Without transparency the window has no margins and draws none.
    form->DestroyWindow();
    ui::SetTransparencyDisabled(true);
    form = TestForm::Open(L"LoginForm", L"LoginForm");
    EXPECT_TRUE(form->GetShadowCorner().IsZero());
    EXPECT_EQ(ui::RenderWindow(*form).GetWidth(), 400);
}

TEST_F(WindowTest, AFailedCreationLeavesTheObjectToTheCallerAndTheRegistryEmpty) {
    auto* form = new TestForm(L"BrokenForm", L"BrokenForm", L"no_such_layout.xml");
    std::vector<std::wstring> log;
    form->destroyed_log = &log;
    EXPECT_EQ(form->RegisterAndCreate(nullptr, L"", 0, 0), nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(nim_comp::WindowsManager::GetInstance()->GetWindow(L"BrokenForm", L"BrokenForm"), nullptr);
    EXPECT_TRUE(ui::GetAllWindows().empty());
    delete form;
}

TEST_F(WindowTest, DisableTransparentMakesNoLayeredWindowAndNoShadow) {
    ui::SetTransparencyDisabled(true);
    TestForm* form = TestForm::Open(L"LoginForm", L"LoginForm");
    EXPECT_FALSE(form->IsLayeredWindow());
    EXPECT_EQ(form->GetShadowCorner(), UiRect());
    EXPECT_EQ(form->GetWindowRect().GetWidth(), 400);
    EXPECT_EQ(driver->Pos(form, L"btn_close_self").left, 0);
}

TEST_F(WindowTest, AWindowClosesItselfFromItsOwnClickHandler) {
    bool handler_finished = false;
    TestForm* form = TestForm::Open(L"LoginForm", L"LoginForm", nullptr, [&](TestForm* f) {
        f->FindControl(L"btn_close_self")->AttachClick([f, &handler_finished](ui::EventArgs*) {
            f->Close(7);
            // Still alive: the close runs after this handler.
            EXPECT_TRUE(ui::IsWindow(f->GetHWND()));
            handler_finished = true;
            return true;
        });
    });
    const ui::HWND h = form->GetHWND();
    std::vector<std::wstring> log;
    form->destroyed_log = &log;
    ASSERT_TRUE(driver->Click(form, L"btn_close_self"));
    EXPECT_TRUE(handler_finished);
    EXPECT_FALSE(ui::IsWindow(h));
    EXPECT_EQ(log.size(), 1u);

    // Destroying from inside a handler is safe too: the object lives until the
    // handling unwinds.
    TestForm* second = TestForm::Open(L"LoginForm", L"LoginForm", nullptr, [](TestForm* f) {
        f->FindControl(L"btn_close_self")->AttachClick([f](ui::EventArgs*) {
            f->DestroyWindow();
            return true;
        });
    });
    const ui::HWND h2 = second->GetHWND();
    ASSERT_TRUE(driver->Click(second, L"btn_close_self"));
    EXPECT_FALSE(ui::IsWindow(h2));
}

TEST_F(WindowTest, TheOwnerIsDisabledWhileAnOwnedBoxIsOpenAndEnabledAfter) {
    int owner_clicks = 0;
    TestForm* owner = TestForm::Open(L"MainForm", L"MainForm", nullptr, [&](TestForm* f) {
        f->FindControl(L"btn_child")->AttachClick([&](ui::EventArgs*) {
            ++owner_clicks;
            return true;
        });
    });
    auto* box = new TestForm(L"MsgBox", L"box");
    ASSERT_TRUE(box->Create(owner->GetHWND(), L"", ui::WS_CAPTION, 0));
    box->CenterWindow();
    box->ShowModalFake(owner->GetHWND());
    EXPECT_FALSE(owner->IsWindowEnabled());
    EXPECT_EQ(ui::GetActiveWindow(), box->GetHWND());
    // The box is centred over its owner.
    const UiRect o = owner->GetWindowRect(), b = box->GetWindowRect();
    EXPECT_EQ(b.left + b.GetWidth() / 2, o.left + o.GetWidth() / 2);
    // Input to the disabled owner does nothing.
    ASSERT_TRUE(driver->Click(owner, L"btn_child"));
    EXPECT_EQ(owner_clicks, 0);
    EXPECT_EQ(ui::GetActiveWindow(), box->GetHWND());

    // The system close command closes the box with code 0; the owner comes back.
    ui::SendMessage(box->GetHWND(), ui::WM_SYSCOMMAND, ui::SC_CLOSE, 0);
    EXPECT_TRUE(owner->IsWindowEnabled());
    EXPECT_EQ(ui::GetActiveWindow(), owner->GetHWND());
    ASSERT_TRUE(driver->Click(owner, L"btn_child"));
    EXPECT_EQ(owner_clicks, 1);
}

TEST_F(WindowTest, ShowModalRunsANestedLoopAndReturnsTheCloseCode) {
    TestForm* owner = TestForm::Open(L"MainForm", L"MainForm");
    auto* box = new TestForm(L"MsgBox", L"box");
    ASSERT_TRUE(box->Create(owner->GetHWND(), L"", 0, 0));
    box->FindControl(L"btn_close_self")->AttachClick([box](ui::EventArgs*) {
        box->Close(4);
        return true;
    });
    // Something posted while the box is open clicks its button.
    ui::PostToUiThread([&] {
        EXPECT_FALSE(owner->IsWindowEnabled());
        driver->Click(box, L"btn_close_self");
    });
    EXPECT_EQ(box->ShowModal(), 4u);
    EXPECT_TRUE(owner->IsWindowEnabled());
}

TEST_F(WindowTest, PlaceSizeAndShowStates) {
    TestForm* form = TestForm::Open(L"PadForm", L"AC001");
    // Centred on the default work area (1920 x 1040).
    EXPECT_EQ(form->GetWindowRect().left, (1920 - 428) / 2);
    EXPECT_EQ(form->GetWindowRect().top, (1040 - 320) / 2);

    // The minimum client size from the layout ("mininfo" 200,150) holds.
    form->SetWindowPos(nullptr, 10, 20, 50, 50, ui::SWP_NOZORDER);
    EXPECT_EQ(form->GetWindowRect(), UiRect(10, 20, 10 + 228, 20 + 170));
    form->SetMaxInfo(300, 250);
    form->SetClientSize(1000, 1000);
    EXPECT_EQ(form->GetWindowRect().GetWidth(), 328);
    EXPECT_EQ(form->GetWindowRect().GetHeight(), 270);

    form->SetWindowPos(ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    EXPECT_TRUE(form->IsTopmost());
    TestForm* other = TestForm::Open(L"PadForm", L"AC002");
    // A topmost window stays above normal ones that are activated later.
    EXPECT_EQ(ui::GetAllWindows().front(), form);
    EXPECT_EQ(ui::GetActiveWindow(), other->GetHWND());
    form->SetWindowPos(ui::HWND_NOTOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    EXPECT_FALSE(form->IsTopmost());

    const UiRect before = other->GetWindowRect();
    other->Maximize();
    EXPECT_TRUE(other->IsZoomed());
    EXPECT_EQ(other->GetWindowRect(), UiRect(-14, -6, 1920 + 14, 1040 + 14));
    other->Restore();
    EXPECT_EQ(other->GetWindowRect(), before);
    other->Minimize();
    EXPECT_TRUE(other->IsIconic());
    EXPECT_NE(ui::GetActiveWindow(), other->GetHWND());
    other->ActivateWindow();
    EXPECT_FALSE(other->IsIconic());
    EXPECT_EQ(ui::GetActiveWindow(), other->GetHWND());

    // Hiding the active window gives the activation to its owner.
    auto* child = TestForm::Open(L"UploadForm", L"UploadForm", other->GetHWND());
    EXPECT_EQ(ui::GetActiveWindow(), child->GetHWND());
    child->ShowWindow(false);
    EXPECT_EQ(ui::GetActiveWindow(), other->GetHWND());
    // Destroying the owner takes its owned windows with it.
    const ui::HWND child_handle = child->GetHWND();
    other->DestroyWindow();
    EXPECT_FALSE(ui::IsWindow(child_handle));

    form->SetWindowText(L"标题");
    EXPECT_EQ(ui::FindWindow(L"PadForm", L"标题"), form->GetHWND());
}

TEST_F(WindowTest, DestroyListenersHearOfEveryWindowThatGoes) {
    std::vector<ui::HWND> gone;
    const int id = ui::AddWindowDestroyListener([&](ui::HWND h) { gone.push_back(h); });
    TestForm* form = TestForm::Open(L"MainForm", L"MainForm");
    const ui::HWND h1 = form->GetHWND();
    form->DestroyWindow();
    // A plain window object deleted while its native window is open.
    auto plain = std::make_unique<ui::Window>();
    plain->AttachBox(new ui::VBox);
    const ui::HWND h2 = plain->Create(nullptr, L"", 0, 0);
    ASSERT_NE(h2, nullptr);
    plain.reset();
    EXPECT_FALSE(ui::IsWindow(h2));
    ui::RemoveWindowDestroyListener(id);
    TestForm::Open(L"PadForm", L"AC001")->DestroyWindow();
    EXPECT_EQ(gone, (std::vector<ui::HWND>{h1, h2}));
}

TEST_F(WindowTest, ScreenValuesAreSettable) {
    ui::Screen::SetMonitors({{UiRect(0, 0, 1280, 720), UiRect(0, 0, 1280, 680)},
                             {UiRect(1280, 0, 2560, 1024), UiRect(1300, 0, 2560, 1024)}});
    EXPECT_EQ(ui::Screen::GetScreenSize().cx, 1280);
    EXPECT_EQ(ui::Screen::MonitorFromPoint({1500, 10}).work.left, 1300);
    EXPECT_EQ(ui::Screen::MonitorFromPoint({-5, -5}).rect.right, 1280);
    ui::Screen::SetCursorPos({33, 44});
    EXPECT_EQ(ui::Screen::GetCursorPos().x, 33);
    TestForm* form = TestForm::Open(L"PadForm", L"AC001");
    EXPECT_EQ(form->GetWindowRect().left, (1280 - 428) / 2);
}

}  // namespace

namespace {

// Keeps every frame drag square, whatever the edge.
class SquareForm : public ui_test::TestForm {
public:
    SquareForm() : TestForm(L"SquareForm", L"SquareForm") {}
    ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override {
        if (msg != ui::WM_SIZING) return TestForm::MessageHandler(msg, wparam, lparam, handled);
        edges.push_back(static_cast<int>(wparam));
        auto* rc = reinterpret_cast<UiRect*>(lparam);
        rc->bottom = rc->top + rc->GetWidth();
        handled = true;
        return 1;
    }
    std::vector<int> edges;
};

TEST_F(WindowTest, AFrameDragAsksTheFormAndTakesTheRectangleItLeaves) {
    auto* form = new SquareForm();
    ASSERT_NE(form->RegisterAndCreate(nullptr, L"SquareForm", ui::WS_CAPTION | ui::WS_THICKFRAME, 0, false), nullptr);
    const UiRect start = form->GetWindowRect();
    form->ResizeFromFrame(ui::kSizingRight, UiRect(start.left, start.top, start.left + 500, start.bottom));
    EXPECT_EQ(form->GetWindowRect(), UiRect(start.left, start.top, start.left + 500, start.top + 500));
    form->ResizeFromFrame(ui::kSizingBottomLeft, UiRect(start.left - 20, start.top, start.left + 500, start.top + 300));
    EXPECT_EQ(form->GetWindowRect(), UiRect(start.left - 20, start.top, start.left + 500, start.top + 520));
    EXPECT_EQ(form->edges, (std::vector<int>{ui::kSizingRight, ui::kSizingBottomLeft}));
    form->DestroyWindow();
}

}  // namespace
