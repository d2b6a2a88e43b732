#include <gtest/gtest.h>

#include "account/login_form.h"
#include "core/model/event_bus.h"
#include "core/model/startup_tables.h"
#include "main/main_form.h"
#include "startup_forms.h"
#include "startup_test_env.h"
#include "ui/control/richedit.h"
#include "ui_ext/msgbox.h"

namespace {

using startup_test::OnUi;
using startup_test::Registered;
using startup_test::WaitOnUi;

class ReloginSignOutTest : public startup_test::StartupTest {};

nim_comp::MsgBox* OpenBox() {
    for (ui::Window* w : ui::GetAllWindows()) {
        if (auto* box = dynamic_cast<nim_comp::MsgBox*>(w); box && ui::IsWindow(box->GetHWND())) return box;
    }
    return nullptr;
}

TEST_F(ReloginSignOutTest, ARevokedTokenSignsOutAndShowsTheServiceTextOverTheSignInWindow) {
    service.SetLatestVersionCode(89);
    Start(ProgramStartupOptions());
    ASSERT_TRUE(WaitOnUi([] { return Registered(window_class::LoginForm) != nullptr; }));
    OnUi([] {
        auto* login = dynamic_cast<LoginForm*>(Registered(window_class::LoginForm));
        dynamic_cast<ui::RichEdit*>(login->FindControl(L"edit_account"))->SetText(L"13800138000");
        dynamic_cast<ui::RichEdit*>(login->FindControl(L"edit_password"))->SetText(L"Skylet2024");
        login->OnPasswordLogin();
        return 0;
    });
    ASSERT_TRUE(WaitOnUi([] { return Registered(window_class::MainForm) != nullptr; }));
    ASSERT_TRUE(WaitOnUi([this] { return !service.requests_to("/api/app/group/list").empty(); }));

    service.accounts().RevokeTokens("13800138000");
    OnUi([] {
        EventBus::GetInstance().Notify(AppEvent::InstancesChanged, 0);
        return 0;
    });
    ASSERT_TRUE(WaitOnUi([] { return OpenBox() != nullptr; }));
    OnUi([] {
        auto* login = dynamic_cast<LoginForm*>(Registered(window_class::LoginForm));
        EXPECT_NE(login, nullptr);
        EXPECT_EQ(Registered(window_class::MainForm), nullptr);
        nim_comp::MsgBox* box = OpenBox();
        EXPECT_EQ(box->GetContent()->GetText(), L"登录已过期，请重新登录");
        if (login) {
            EXPECT_EQ(login->mode(), 0);
            EXPECT_EQ(box->GetParentHWND(), login->GetHWND());
            EXPECT_FALSE(login->IsWindowEnabled());
        }
        return 0;
    });
}

}  // namespace
