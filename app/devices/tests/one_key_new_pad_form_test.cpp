#include "devices/one_key_new_pad_form.h"
#include "devices/tests/devices_test_env.h"
#include "devices/tests/window_double.h"

namespace {

using devices_test::DevicesTest;
using devices_test::WindowDouble;
using namespace std::chrono_literals;

class OneKeyTest : public DevicesTest {
protected:
    void SetUp() override {
        DevicesTest::SetUp();
        main = WindowDouble::Open(L"MainDouble");
        ASSERT_NE(main, nullptr);
    }
    oneKeyNewPadForm* Open() {
        ShowOneKeyNewPadForm(main->GetHWND());
        driver->RunUntilIdle();
        DrainNet();
        return Registered();
    }
    static oneKeyNewPadForm* Registered() {
        return dynamic_cast<oneKeyNewPadForm*>(
            nim_comp::WindowsManager::GetInstance()->GetWindow(L"oneKeyNewPadForm", L"oneKeyNewPadForm"));
    }
    std::vector<std::wstring> Items(oneKeyNewPadForm* form, const wchar_t* name) {
        std::vector<std::wstring> items;
        ui::Control* control = driver->Find(form, name);
        if (auto* combo = dynamic_cast<ui::Combo*>(control)) {
            for (std::size_t i = 0; i < combo->GetRowCount(); ++i) {
                items.push_back(dynamic_cast<ui::ListContainerElement*>(combo->GetRowAt(i))->GetText());
            }
        } else if (auto* list = dynamic_cast<ui::ListBox*>(control)) {
            for (std::size_t i = 0; i < list->GetCount(); ++i) {
                items.push_back(dynamic_cast<ui::ListContainerElement*>(list->GetItemAt(i))->GetText());
            }
        }
        return items;
    }
    std::wstring ComboText(oneKeyNewPadForm* form, const wchar_t* name) {
        return dynamic_cast<ui::Combo*>(driver->Find(form, name))->GetText();
    }
    void SetBox(oneKeyNewPadForm* form, const wchar_t* name, const std::wstring& text) {
        dynamic_cast<ui::RichEdit*>(driver->Find(form, name))->SetText(text);
    }
    // Chooses a row of a brand or model list, whose box lies over it, as its drop-down does.
    void Choose(oneKeyNewPadForm* form, const wchar_t* name, int index) {
        ASSERT_TRUE(dynamic_cast<ui::Combo*>(driver->Find(form, name))->SelectItem(index, true));
        driver->RunUntilIdle();
    }
    // Answers the confirmation (yes or no) and says what it asked.
    std::wstring Confirm(bool yes) { return TakeBox(yes).first; }

    WindowDouble* main = nullptr;
};

TEST_F(OneKeyTest, BrandsAndModelsAreListedOnceInTheOrderFirstNamed) {
    oneKeyNewPadForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Items(form, L"combo_change_model"), (std::vector<std::wstring>{L"选择品牌", L"随机型号", L"平板模式"}));
    EXPECT_EQ(ComboText(form, L"combo_change_model"), L"选择品牌");
    EXPECT_EQ(Items(form, L"combo_phone_brand"), (std::vector<std::wstring>{L"Xiaomi", L"HUAWEI", L"OPPO"}));
    EXPECT_EQ(Items(form, L"combo_phone_model"), (std::vector<std::wstring>{L"Mi 11", L"Redmi K40"}));
    EXPECT_EQ(driver->Text(form, L"rich_phone_brand"), L"Xiaomi");
    EXPECT_EQ(driver->Text(form, L"rich_phone_model"), L"Mi 11");
    EXPECT_EQ(service.requests_to("/api/admin/app/instance/phoneModelList")[0].method, "GET");

    // A second opener brings the same window forward.
    ShowOneKeyNewPadForm(main->GetHWND());
    driver->RunUntilIdle();
    EXPECT_EQ(Registered(), form);
}

TEST_F(OneKeyTest, OkChecksTheChoiceThenAsksAndSendsItByMode) {
    // No list at all, then a brand without models.
    service.InjectFailure("/admin/app/instance/phoneModelList", devservice::Failure::HttpStatus(500));
    oneKeyNewPadForm* form = Open();
    ASSERT_TRUE(driver->Click(form, L"btn_ok"));
    EXPECT_EQ(TakeBox(), std::make_pair(std::wstring(L"请先选择手机品牌"), std::wstring(L"系统提示")));
    form->Close();
    driver->RunUntilIdle();
    service.InjectFailure(
        "/admin/app/instance/phoneModelList",
        devservice::Failure::RawBody(R"({"code":200,"msg":"ok","data":{"modelList":[{"brand":"Nokia","model":""}]}})"));
    form = Open();
    ASSERT_TRUE(driver->Click(form, L"btn_ok"));
    EXPECT_EQ(Confirm(true), L"请先选择手机型号");
    EXPECT_TRUE(main->newPads.empty());
    form->Close();
    driver->RunUntilIdle();

    form = Open();
    Choose(form, L"combo_phone_brand", 1);
    EXPECT_EQ(Items(form, L"combo_phone_model"), (std::vector<std::wstring>{L"P40", L"Mate 40"}));
    Choose(form, L"combo_phone_model", 1);
    EXPECT_EQ(driver->Text(form, L"rich_phone_model"), L"Mate 40");
    // Typed text is not the choice.
    SetBox(form, L"rich_phone_brand", L"OPPO");
    ASSERT_TRUE(driver->Click(form, L"btn_ok"));
    EXPECT_EQ(Confirm(false), L"确定更换云手机品牌型号，期间云手机需要重启无法操作");
    EXPECT_TRUE(main->newPads.empty()) << "取消 sends nothing";
    ASSERT_EQ(Registered(), form);
    ASSERT_TRUE(driver->Click(form, L"btn_ok"));
    Confirm(true);
    ASSERT_EQ(main->newPads.size(), 1u);
    EXPECT_EQ(main->newPads[0].mode, 0);
    EXPECT_EQ(main->newPads[0].brand, "HUAWEI");
    EXPECT_EQ(main->newPads[0].model, "Mate 40");
    EXPECT_EQ(Registered(), nullptr) << "closed after sending";

    // Random model and tablet mode clear and disable the choosers; going back restores them.
    for (int mode : {1, 2}) {
        form = Open();
        Choose(form, L"combo_phone_brand", 2);
        ASSERT_TRUE(driver->SelectComboItem(form, L"combo_change_model", mode));
        EXPECT_EQ(driver->Text(form, L"rich_phone_brand"), L"");
        EXPECT_EQ(driver->Text(form, L"rich_phone_model"), L"");
        for (const wchar_t* name :
             {L"rich_phone_brand", L"rich_phone_model", L"combo_phone_brand", L"combo_phone_model"}) {
            EXPECT_FALSE(driver->IsEnabled(form, name)) << name;
        }
        if (mode == 1) {
            ASSERT_TRUE(driver->SelectComboItem(form, L"combo_change_model", 0));
            EXPECT_TRUE(driver->IsEnabled(form, L"combo_phone_brand"));
            EXPECT_EQ(ComboText(form, L"combo_phone_brand"), L"OPPO");
            EXPECT_EQ(driver->Text(form, L"rich_phone_model"), L"Find X3");
            ASSERT_TRUE(driver->SelectComboItem(form, L"combo_change_model", mode));
        }
        ASSERT_TRUE(driver->Click(form, L"btn_ok"));
        Confirm(true);
        ASSERT_EQ(main->newPads.size(), static_cast<std::size_t>(mode + 1));
        EXPECT_EQ(main->newPads.back().mode, mode);
        EXPECT_EQ(main->newPads.back().brand, "");
        EXPECT_EQ(main->newPads.back().model, "");
    }
}

TEST_F(OneKeyTest, SearchListsMatchesAndHidesAfterTheBoxLosesFocus) {
    oneKeyNewPadForm* form = Open();
    SetBox(form, L"rich_phone_brand", L"");
    ASSERT_TRUE(driver->Type(form, L"rich_phone_brand", L"i"));
    EXPECT_TRUE(driver->IsVisible(form, L"search_list"));
    EXPECT_EQ(Items(form, L"search_list"), (std::vector<std::wstring>{L"Xiaomi"})) << "case-sensitive";
    SetBox(form, L"rich_phone_brand", L"");
    ASSERT_TRUE(driver->Type(form, L"rich_phone_brand", L"O"));
    EXPECT_EQ(Items(form, L"search_list"), (std::vector<std::wstring>{L"OPPO"}));
    ASSERT_TRUE(driver->SelectItem(form, L"search_list", 0));
    EXPECT_EQ(ComboText(form, L"combo_phone_brand"), L"OPPO");
    EXPECT_EQ(driver->Text(form, L"rich_phone_brand"), L"OPPO");
    EXPECT_EQ(Items(form, L"combo_phone_model"), (std::vector<std::wstring>{L"Find X3"}));
    // The box lost the focus to the list: hidden 150 ms later.
    driver->Advance(149ms);
    EXPECT_TRUE(driver->IsVisible(form, L"search_list"));
    driver->Advance(1ms);
    EXPECT_FALSE(driver->IsVisible(form, L"search_list"));

    // Models of the brand in the brand box.
    Choose(form, L"combo_phone_brand", 1);
    SetBox(form, L"rich_phone_model", L"");
    ASSERT_TRUE(driver->Type(form, L"rich_phone_model", L"a"));
    EXPECT_EQ(Items(form, L"search_list"), (std::vector<std::wstring>{L"Mate 40"}));
    ASSERT_TRUE(driver->SelectItem(form, L"search_list", 0));
    EXPECT_EQ(ComboText(form, L"combo_phone_model"), L"Mate 40");
    driver->Advance(150ms);

    ASSERT_TRUE(driver->Click(form, L"btn_ok"));
    Confirm(true);
    ASSERT_EQ(main->newPads.size(), 1u);
    EXPECT_EQ(main->newPads[0].brand, "HUAWEI");
    EXPECT_EQ(main->newPads[0].model, "Mate 40");
}

}  // namespace

// The search follows what the user types: the window's own writes to the boxes (a result or
// a list row chosen, the mode changed) leave the last search's results as they were.
TEST_F(OneKeyTest, TheWindowsOwnWritesToTheBoxesSearchNothing) {
    oneKeyNewPadForm* form = Open();
    ASSERT_NE(form, nullptr);
    SetBox(form, L"rich_phone_brand", L"");
    ASSERT_TRUE(driver->Type(form, L"rich_phone_brand", L"O"));
    const std::vector<std::wstring> searched{L"OPPO"};
    ASSERT_EQ(Items(form, L"search_list"), searched);
    const struct {
        const char* what;
        std::function<void()> write;
    } cases[] = {
        {"a search result chosen", [&] { ASSERT_TRUE(driver->SelectItem(form, L"search_list", 0)); }},
        {"a brand chosen from its list", [&] { Choose(form, L"combo_phone_brand", 1); }},
        {"a model chosen from its list", [&] { Choose(form, L"combo_phone_model", 1); }},
        {"another mode and back",
         [&] {
             Choose(form, L"combo_change_model", 1);
             Choose(form, L"combo_change_model", 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.write();
        EXPECT_EQ(Items(form, L"search_list"), searched);
    }
    // The way back to the first mode wrote the choice into the boxes.
    EXPECT_EQ(driver->Text(form, L"rich_phone_brand"), L"HUAWEI");
    EXPECT_EQ(driver->Text(form, L"rich_phone_model"), L"Mate 40");
}
