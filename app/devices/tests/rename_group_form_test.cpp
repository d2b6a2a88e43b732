#include "devices/group_form.h"
#include "devices/rename_form.h"
#include "devices/tests/devices_test_env.h"

#include "base/text_convert.h"
#include "core/model/startup_tables.h"

namespace {

using devices_test::DevicesTest;

class RenameGroupTest : public DevicesTest {
protected:
    // The group window, for a new group or for renaming group 102.
    GroupForm* OpenGroupForm(bool create) {
        if (create) {
            ShowGroupCreateForm(nullptr);
        } else {
            ShowGroupRenameForm(nullptr, UserData::GetInstance().groups.at(102));
        }
        driver->RunUntilIdle();
        return Registered<GroupForm>(window_class::GroupForm);
    }
    template <class Form>
    Form* Registered(const wchar_t* name) {
        return dynamic_cast<Form*>(nim_comp::WindowsManager::GetInstance()->GetWindow(name, name));
    }
    int Raised(AppEvent id) { return raised.at(static_cast<int>(id)).load(); }
};

TEST_F(RenameGroupTest, RenameTakesOneToTwentyBytesOfUtf8) {
    ShowRenameForm(Pad("CPH-DEV-0001"));
    driver->RunUntilIdle();
    auto* form = Registered<RenameForm>(window_class::RenameForm);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(driver->Text(form, L"lable_title"), L"重命名");
    EXPECT_EQ(driver->Text(form, L"edit_rename"), L"云手机1");

    const struct {
        std::wstring name;
        const wchar_t* refusal;  // null: sent
    } cases[] = {
        {L"", L"请输入设备名称"},
        {std::wstring(21, L'a'), L"设备名长度不能超过20字节！"},
        {L"七个汉字的名字", L"设备名长度不能超过20字节！"},  // 21 bytes
        {std::wstring(20, L'b'), nullptr},
        {L"六个汉字名字", nullptr},  // 18 bytes
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.name));
        ASSERT_NE(Registered<RenameForm>(window_class::RenameForm), nullptr);
        dynamic_cast<ui::RichEdit*>(driver->Find(form, L"edit_rename"))->SetText(L"");
        ASSERT_TRUE(driver->Type(form, L"edit_rename", c.name));
        ASSERT_TRUE(driver->Click(form, L"btn_ok"));
        if (c.refusal) {
            EXPECT_EQ(TakeBox(), std::make_pair(std::wstring(c.refusal), std::wstring(L"提示")));
            DrainNet();
            EXPECT_EQ(Sent("/app/instance/update"), sent);
            continue;
        }
        DrainNet();
        ASSERT_EQ(Sent("/app/instance/update"), ++sent);
        EXPECT_EQ(Bodies("/app/instance/update").back(),
                  J(R"({"id":50001,"instanceName":")" + WideToUtf8(c.name) + "\"}"));
        EXPECT_EQ(Raised(AppEvent::InstancesChanged), static_cast<int>(sent));
        driver->RunUntilIdle();
        EXPECT_EQ(Registered<RenameForm>(window_class::RenameForm), nullptr) << "closed after success";
        Reload();
        EXPECT_EQ(Pad("CPH-DEV-0001")->instanceName, WideToUtf8(c.name)) << "the next list shows it";
        ShowRenameForm(Pad("CPH-DEV-0001"));
        driver->RunUntilIdle();
        form = Registered<RenameForm>(window_class::RenameForm);
        ASSERT_NE(form, nullptr);
    }

    // A second single-mode opener brings the open window forward with its own phone.
    ShowRenameForm(Pad("HW-DEV-0007"));
    driver->RunUntilIdle();
    EXPECT_EQ(Registered<RenameForm>(window_class::RenameForm), form);
    EXPECT_EQ(driver->Text(form, L"edit_rename"), L"六个汉字名字");
}

TEST_F(RenameGroupTest, BatchRenameSendsTickedIdsInListOrderOrNull) {
    ShowBatchRenameForm(nullptr);
    driver->RunUntilIdle();
    auto* form = Registered<RenameForm>(window_class::RenameForm);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(driver->Text(form, L"lable_title"), L"批量重命名");
    EXPECT_EQ(driver->Text(form, L"edit_rename"), L"");

    // Nothing ticked: null goes out; the service refuses and the dialog keeps the name.
    ASSERT_TRUE(driver->Type(form, L"edit_rename", L"批量"));
    ASSERT_TRUE(driver->Click(form, L"btn_ok"));
    DrainNet();
    ASSERT_EQ(Sent("/app/instance/rename"), 1u);
    EXPECT_EQ(Bodies("/app/instance/rename")[0], J(R"({"instanceIds":null,"newName":"批量"})"));
    EXPECT_EQ(Raised(AppEvent::InstancesChanged), 0);
    EXPECT_EQ(Raised(AppEvent::ErrorMessage), 1);
    ASSERT_EQ(Registered<RenameForm>(window_class::RenameForm), form);
    EXPECT_EQ(driver->Text(form, L"edit_rename"), L"批量");

    // Ticked later in the list first: the body keeps the list's order.
    Tick({"HS-DEV-0009", "CPH-DEV-0002"});
    ASSERT_TRUE(driver->Click(form, L"btn_ok"));
    DrainNet();
    ASSERT_EQ(Sent("/app/instance/rename"), 2u);
    EXPECT_EQ(Bodies("/app/instance/rename")[1], J(R"({"instanceIds":[50002,50009],"newName":"批量"})"));
    EXPECT_EQ(Raised(AppEvent::InstancesChanged), 1);
    driver->RunUntilIdle();
    EXPECT_EQ(Registered<RenameForm>(window_class::RenameForm), nullptr);
    Reload();
    EXPECT_EQ(Pad("CPH-DEV-0002")->instanceName, "批量");
    EXPECT_EQ(Pad("HS-DEV-0009")->instanceName, "批量");
    EXPECT_EQ(Pad("CPH-DEV-0001")->instanceName, "云手机1");
}

TEST_F(RenameGroupTest, RenameClosedBeforeTheReplyRaisesNothing) {
    service.InjectFailure("/app/instance/update", devservice::Failure::Delay(300));
    ShowRenameForm(Pad("CPH-DEV-0001"));
    driver->RunUntilIdle();
    auto* form = Registered<RenameForm>(window_class::RenameForm);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Click(form, L"btn_ok"));
    form->DestroyWindow();
    DrainNet();
    EXPECT_EQ(Sent("/app/instance/update"), 1u);
    EXPECT_EQ(Raised(AppEvent::InstancesChanged), 0);
}

TEST_F(RenameGroupTest, GroupDialogClosesOnTheAnswerWhichAnnouncesTheGroups) {
    const struct {
        bool create;
        std::wstring name;
        const char* path;
        const char* body;
    } cases[] = {
        {true, L"  ", "/app/group/add", R"({"groupName":"  "})"},  // spaces are a name
        {true, L"新分组", "/app/group/add", R"({"groupName":"新分组"})"},
        {false, L"改名", "/app/group/update", R"({"groupName":"改名","id":102})"},
    };
    int announced = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        service.InjectFailure(c.path, devservice::Failure::Delay(1000));
        auto* form = OpenGroupForm(c.create);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(driver->Text(form, L"label_window_title"), c.create ? L"新建分组" : L"修改分组名称");
        EXPECT_EQ(driver->Text(form, L"edit_rename"), L"");

        ASSERT_TRUE(driver->Click(form, L"btn_ok"));
        EXPECT_EQ(TakeBox(), std::make_pair(std::wstring(L"请输入分组名称"), std::wstring(L"提示")));
        ASSERT_EQ(Registered<GroupForm>(window_class::GroupForm), form);

        ASSERT_TRUE(driver->Type(form, L"edit_rename", c.name));
        ASSERT_TRUE(driver->Click(form, L"btn_ok"));
        driver->RunUntilIdle();
        ASSERT_EQ(Registered<GroupForm>(window_class::GroupForm), form) << "open until the answer";
        EXPECT_FALSE(driver->IsEnabled(form, L"btn_ok"));
        EXPECT_EQ(Raised(AppEvent::GroupsChanged), announced);
        DrainNet();
        EXPECT_EQ(Raised(AppEvent::GroupsChanged), ++announced);
        EXPECT_EQ(Bodies(c.path).back(), J(c.body));
        driver->RunUntilIdle();
        EXPECT_EQ(Registered<GroupForm>(window_class::GroupForm), nullptr) << "closed on the answer";
    }
    Reload();
    std::vector<std::string> names;
    for (std::int64_t id : UserData::GetInstance().groupOrder)
        names.push_back(UserData::GetInstance().groups[id]->groupName);
    EXPECT_EQ(names, (std::vector<std::string>{"默认分组", "游戏多开", "改名", "空分组", "  ", "新分组"}));

    // A refused request announces nothing; the dialog stays with the name, ready again.
    service.InjectFailure("/app/group/add", devservice::Failure::ServiceCode(500, "分组已存在"));
    ShowGroupCreateForm(nullptr);
    driver->RunUntilIdle();
    auto* form = Registered<GroupForm>(window_class::GroupForm);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Type(form, L"edit_rename", L"新分组"));
    ASSERT_TRUE(driver->Click(form, L"btn_ok"));
    DrainNet();
    EXPECT_EQ(Raised(AppEvent::GroupsChanged), announced);
    EXPECT_EQ(Raised(AppEvent::ErrorMessage), 1);
    ASSERT_EQ(Registered<GroupForm>(window_class::GroupForm), form);
    EXPECT_EQ(driver->Text(form, L"edit_rename"), L"新分组");
    EXPECT_TRUE(driver->IsEnabled(form, L"btn_ok"));
}

// The dialog sends any name as typed; the service holds names to 20 bytes of UTF-8, as
// for phone names, and its refusal reaches the user as the common error text.
TEST_F(RenameGroupTest, GroupNamesBeyondTwentyBytesAreRefusedByTheService) {
    std::vector<std::wstring> errors;
    auto event = std::make_shared<Event>();
    event->owner = &errors;
    event->callback = [&errors](void* param) { errors.push_back(*EventBus::ParamPointer<std::wstring>(param)); };
    EventBus::GetInstance().Subscribe(AppEvent::ErrorMessage, event);
    const struct {
        bool create;
        std::wstring name;
        bool accepted;
    } cases[] = {
        {true, std::wstring(20, L'g'), true},   {true, L"六个汉字分组", true},  // 18 bytes
        {true, L"七个汉字的分组", false},                                       // 21 bytes
        {true, std::wstring(500, L'x'), false}, {false, std::wstring(21, L'r'), false}, {false, L"改好的名字", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.name).substr(0, 30));
        const std::size_t before = errors.size();
        const int announced = Raised(AppEvent::GroupsChanged);
        auto* form = OpenGroupForm(c.create);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(driver->Type(form, L"edit_rename", c.name));
        ASSERT_TRUE(driver->Click(form, L"btn_ok"));
        DrainNet();
        EXPECT_EQ(Bodies(c.create ? "/app/group/add" : "/app/group/update").back()["groupName"].asString(),
                  WideToUtf8(c.name))
            << "sent as typed";
        Reload();
        bool listed = false;
        for (const auto& [id, group] : UserData::GetInstance().groups)
            listed = listed || group->groupName == WideToUtf8(c.name);
        EXPECT_EQ(listed, c.accepted);
        EXPECT_EQ(Raised(AppEvent::GroupsChanged), announced + (c.accepted ? 1 : 0));
        if (c.accepted) {
            EXPECT_EQ(errors.size(), before);
        } else {
            EXPECT_EQ(errors, std::vector<std::wstring>(before + 1, L"分组名称长度不能超过20字节"));
        }
        errors.clear();
        driver->RunUntilIdle();
        if (c.accepted) {
            EXPECT_EQ(Registered<GroupForm>(window_class::GroupForm), nullptr);
            continue;
        }
        // Refused: the dialog stays open with what was typed and its prompt's words.
        ASSERT_EQ(Registered<GroupForm>(window_class::GroupForm), form);
        EXPECT_EQ(driver->Text(form, L"edit_rename"), c.name);
        EXPECT_EQ(dynamic_cast<ui::RichEdit*>(driver->Find(form, L"edit_rename"))->GetPromptText(),
                  L"请输入1-16个数字字母或字符");
        EXPECT_TRUE(driver->IsEnabled(form, L"btn_ok"));
        form->Close();
        driver->RunUntilIdle();
    }
    EventBus::GetInstance().Unsubscribe(AppEvent::ErrorMessage, &errors);
}

}  // namespace
