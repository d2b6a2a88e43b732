#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "core/net/http_client.h"
#include "core/threads/thread_id.h"
#include "custom_controls.h"
#include "pad/video_view.h"
#include "startup_forms.h"
#include "startup_test_env.h"
#include "ui/comp/window_ex.h"
#include "ui/control/richedit.h"
#include "ui/core/box.h"
#include "ui/core/window.h"
#include "ui/core/window_builder.h"
#include "ui_ext/drag_box.h"
#include "ui_ext/hot_key.h"
#include "ui_ext/http_image.h"
#include "ui_ext/msgbox.h"
#include "ui_ext/tests/open_boxes.h"
#include "ui_ext/tile_box_select.h"

namespace {

using startup_test::OnUi;
using startup_test::WaitOnUi;

TEST(CreateCustomControl, KnowsTheUrlImageByItsExactName) {
    std::unique_ptr<ui::Control> image(CreateCustomControl(L"HttpImage"));
    EXPECT_NE(dynamic_cast<ui::HttpImage*>(image.get()), nullptr);
    for (const wchar_t* other : {L"httpimage", L"HttpImage ", L"", L"Label"}) {
        SCOPED_TRACE(testing::Message() << other);
        std::unique_ptr<ui::Control> none(CreateCustomControl(other));
        EXPECT_EQ(none, nullptr);
    }
}

TEST(CreateCustomControl, KnowsTheVideoViewsByTheirExactNames) {
    std::unique_ptr<ui::Control> view(CreateCustomControl(L"DuiVideoView"));
    std::unique_ptr<ui::Control> viewEx(CreateCustomControl(L"DuiVideoViewEx"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(viewEx, nullptr);
    EXPECT_EQ(view->GetType(), L"DuiVideoView");
    EXPECT_NE(dynamic_cast<ui::DuiVideoViewEx*>(viewEx.get()), nullptr);
    std::unique_ptr<ui::Control> none(CreateCustomControl(L"duivideoview"));
    EXPECT_EQ(none, nullptr);
}

class ProgramToolkitTest : public startup_test::StartupTest {
protected:
    // The program's own start-up, with the service answering the version check so that
    // the sign-in window opens; the test then works on thread 0.
    void StartProgram() {
        Start(ProgramStartupOptions());
        ASSERT_TRUE(WaitOnUi([] { return startup_test::Registered(L"LoginForm") != nullptr; }));
    }
    static std::vector<nim_comp::MsgBox*> OpenBoxes() { return ui_ext_test::OpenMsgBoxes(); }
    // Waits until the net thread has finished what it was given so far and thread 0 has
    // run what that handed to it.
    static void DrainNetThread() {
        auto done = std::make_shared<std::atomic<bool>>(false);
        ASSERT_TRUE(nbase::TaskThreads::Post(kThreadNet, [done] {
            nbase::TaskThreads::Post(kThreadUI, [done] { done->store(true); });
        }));
        ASSERT_TRUE(WaitOnUi([done] { return done->load(); }));
    }
    void ExpireSignIn(const char* msg) {
        service.InjectFailure("/app/probe", devservice::Failure::ServiceCode(401, msg));
        HttpClient::GetInstance().Request(service.api_base_url() + "/app/probe", {}, "POST", "{}", kThreadNet);
    }
};

TEST_F(ProgramToolkitTest, TheClientsControlsBuildFromTheirElementNames) {
    StartProgram();
    OnUi([] {
        auto node = ui::ParseLayoutXml(
            "<VBox><HotKey name=\"hk\"/><DragBox name=\"drag\"/><TileBoxSelect name=\"tiles\"/>"
            "<HttpImage name=\"pic\"/><DuiVideoView name=\"tile_view\"/><DuiVideoViewEx name=\"pad_view\"/></VBox>");
        ui::WindowBuilder builder;
        std::unique_ptr<ui::Control> root(node ? builder.CreateFromNode(*node) : nullptr);
        auto* box = dynamic_cast<ui::Box*>(root.get());
        EXPECT_NE(box, nullptr);
        if (!box) return 0;
        EXPECT_NE(dynamic_cast<ui::HotKey*>(box->FindSubControl(L"hk")), nullptr);
        EXPECT_NE(dynamic_cast<ui::DragBox*>(box->FindSubControl(L"drag")), nullptr);
        EXPECT_NE(dynamic_cast<ui::TileBoxSelect*>(box->FindSubControl(L"tiles")), nullptr);
        EXPECT_NE(dynamic_cast<ui::HttpImage*>(box->FindSubControl(L"pic")), nullptr);
        EXPECT_NE(dynamic_cast<ui::DuiVideoView*>(box->FindSubControl(L"tile_view")), nullptr);
        EXPECT_NE(dynamic_cast<ui::DuiVideoViewEx*>(box->FindSubControl(L"pad_view")), nullptr);
        return 0;
    });
}

TEST_F(ProgramToolkitTest, AnExpiredSignInShowsOneBoxUntilItIsClosed) {
    StartProgram();
    ExpireSignIn("登录已过期");
    ASSERT_TRUE(WaitOnUi([] { return OpenBoxes().size() == 1; }));
    OnUi([] {
        nim_comp::MsgBox* box = OpenBoxes().front();
        EXPECT_EQ(box->GetContent()->GetText(), L"登录已过期");
        EXPECT_EQ(box->GetTitleLabel()->GetText(), L"提示");
        EXPECT_EQ(box->GetYesButton()->GetText(), L"确定");
        EXPECT_FALSE(box->GetNoButton()->IsVisible());
        return 0;
    });

    // Another expired answer while the box is open adds none: once the net thread has
    // handled the answer and thread 0 has run what it was handed, still one box.
    service.ClearRequests();
    ExpireSignIn("again");
    DrainNetThread();
    EXPECT_EQ(service.requests_to("/api/app/probe").size(), 1u);
    ASSERT_TRUE(OnUi([] { return OpenBoxes().size() == 1; }));

    // Once the user has closed it, the next expired answer prompts again.
    OnUi([] {
        OpenBoxes().front()->GetYesButton()->Activate();
        return 0;
    });
    ASSERT_TRUE(WaitOnUi([] { return OpenBoxes().empty(); }));
    // The box answers only after it is gone, in a task thread 0 runs next: one more turn
    // of thread 0 has run that answer before the next reply can reach the client.
    OnUi([] { return 0; });
    ExpireSignIn("第二次");
    ASSERT_TRUE(WaitOnUi([] { return OpenBoxes().size() == 1; }));
    EXPECT_TRUE(OnUi([] { return OpenBoxes().front()->GetContent()->GetText() == L"第二次"; }));

    // The prompt is the process's: closed here, the next run in this process can prompt
    // again (a box still open at shut-down never answers).
    OnUi([] {
        OpenBoxes().front()->GetYesButton()->Activate();
        return 0;
    });
    ASSERT_TRUE(WaitOnUi([] { return OpenBoxes().empty(); }));
    OnUi([] { return 0; });
}

// The box opens where the user sees it: owned by the window in front, or above every
// window when none is shown, so a window shown after it stays below it.
TEST_F(ProgramToolkitTest, TheExpiredSignInBoxOpensInFrontOfEveryWindow) {
    StartProgram();
    const ui::HWND login = OnUi([] { return startup_test::Registered(L"LoginForm")->GetHWND(); });
    ExpireSignIn("登录已过期");
    ASSERT_TRUE(WaitOnUi([] { return OpenBoxes().size() == 1; }));
    OnUi([login] {
        nim_comp::MsgBox* box = OpenBoxes().front();
        EXPECT_EQ(box->GetParentHWND(), login);
        EXPECT_EQ(ui::GetAllWindows().front(), box);
        box->GetYesButton()->Activate();
        return 0;
    });
    ASSERT_TRUE(WaitOnUi([] { return OpenBoxes().empty(); }));

    OnUi([login] {
        ui::WindowFromHandle(login)->ShowWindow(false, false);
        return 0;
    });
    ExpireSignIn("第二次");
    ASSERT_TRUE(WaitOnUi([] { return OpenBoxes().size() == 1; }));
    OnUi([login] {
        nim_comp::MsgBox* box = OpenBoxes().front();
        ui::WindowFromHandle(login)->ShowWindow();
        EXPECT_EQ(ui::GetAllWindows().front(), box);
        box->GetYesButton()->Activate();
        return 0;
    });
    ASSERT_TRUE(WaitOnUi([] { return OpenBoxes().empty(); }));
}

}  // namespace
