#include <gtest/gtest.h>

#include <memory>

#include "settings/update_form.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/resource/global_manager.h"
#include "ui/testing/test_driver.h"

namespace {

// The program's own skin, from the resource folder, with a driver on this thread.
class UpdateFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::GlobalManager::Instance().Startup(L"" SKYLET_RES_DIR, {}, L"themes\\default", L"lang\\zh_CN"));
        driver = std::make_unique<ui::TestDriver>();
    }
    void TearDown() override {
        driver.reset();
        ui::GlobalManager::Instance().Shutdown();
    }

    UpdateForm* Open(std::shared_ptr<VersionInfo> info, int mode) {
        auto* form = new UpdateForm(std::move(info), mode);
        if (!form->RegisterAndCreate(nullptr, L"UpdateForm", ui::WS_CAPTION | ui::WS_SYSMENU, 0)) {
            delete form;
            return nullptr;
        }
        form->ShowWindow();
        driver->RunUntilIdle();
        return form;
    }

    std::unique_ptr<ui::TestDriver> driver;
};

TEST_F(UpdateFormTest, ShowsTheNewVersionAndItsNotes) {
    auto info = std::make_shared<VersionInfo>();
    info->version = "2.0.57";
    info->versionCode = 91;
    info->content = "1. 修复已知问题\n2. 提升稳定性";
    UpdateForm* form = Open(info, 1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(driver->FindWindow(L"UpdateForm"), form);
    EXPECT_EQ(driver->Text(form, L"title"), L"发现新版本");
    EXPECT_EQ(driver->Text(form, L"version"), L"新版本：2.0.57");
    EXPECT_EQ(driver->Text(form, L"content"), L"1. 修复已知问题\n2. 提升稳定性");
    EXPECT_EQ(form->mode(), 1);
    EXPECT_EQ(form->info(), info);
}

TEST_F(UpdateFormTest, WithoutAnAnswerShowsEmptyTexts) {
    UpdateForm* form = Open(nullptr, 1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(driver->Text(form, L"version"), L"新版本：");
    EXPECT_EQ(driver->Text(form, L"content"), L"");
}

TEST_F(UpdateFormTest, ClosingItEndsTheProgramLoop) {
    UpdateForm* form = Open(std::make_shared<VersionInfo>(), 1);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Click(form, L"closebtn"));
    driver->RunUntilIdle();
    EXPECT_EQ(nim_comp::WindowsManager::GetInstance()->GetWindow(L"UpdateForm", L"UpdateForm"), nullptr);
    EXPECT_FALSE(nbase::TaskThreads::Post(0, [] {}));
}

}  // namespace
