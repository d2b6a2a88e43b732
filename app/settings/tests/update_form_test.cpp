#include <gtest/gtest.h>

#include <memory>

#include "settings/update_form.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/resource/global_manager.h"
#include "ui/testing/test_driver.h"
#include "ui_ext/tests/res_form_test_env.h"

namespace {

class UpdateFormTest : public ui_ext_test::ResSkinTest {
protected:
    UpdateForm* Open(std::shared_ptr<VersionInfo> info, int mode) {
        UpdateForm* form = ui_ext_test::ShowNewForm(new UpdateForm(std::move(info), mode), L"UpdateForm");
        driver->RunUntilIdle();
        return form;
    }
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
