// The main window's device tree as the user sees it, laid out from the real skin: a phone's row
// shows its whole time left inside the tree, whatever the length of its name.

#include <string>
#include <vector>

#include "res_form_test_env.h"
#include "ui_ext/client_controls.h"

namespace {

using ui_ext_test::ResForm;
using ui_ext_test::ResSkinTest;

class TreeRowsTest : public ResSkinTest {
protected:
    void SetUp() override {
        ResSkinTest::SetUp();
        ui::RegisterClientControls();
        form = ui_ext_test::ShowNewForm(new ResForm(L"tree_rows", L"formDeck", L"main_form.xml"), L"tree_rows");
        ASSERT_NE(form, nullptr);
        form->Resize(1280, 800);
        driver->RunUntilIdle();
        tree = dynamic_cast<ui::TreeView*>(driver->Find(form, L"padcode_tree"));
        ASSERT_NE(tree, nullptr);
    }
    void TearDown() override {
        if (form && Alive(form->GetHWND())) form->Close();
        driver->RunUntilIdle();
        ResSkinTest::TearDown();
    }
    // A group row and, under it, a phone row with this name and time left.
    ui::TreeNode* AddPhone(const std::wstring& name, const std::wstring& left) {
        auto* group = new ui::TreeNode();
        EXPECT_TRUE(ui::GlobalManager::Instance().FillBox(group, L"formDeck/group_item.xml"));
        EXPECT_TRUE(tree->GetRootNode()->AddChildNode(group));
        auto* phone = new ui::TreeNode();
        EXPECT_TRUE(ui::GlobalManager::Instance().FillBox(phone, L"formDeck/device_item.xml"));
        EXPECT_TRUE(group->AddChildNode(phone));
        group->SetExpand(true);
        dynamic_cast<ui::Label*>(phone->FindSubControl(L"label_title"))->SetText(name);
        dynamic_cast<ui::Label*>(phone->FindSubControl(L"label_desc"))->SetText(left);
        return phone;
    }

    ResForm* form = nullptr;
    ui::TreeView* tree = nullptr;
};

TEST_F(TreeRowsTest, APhoneRowShowsItsWholeTimeLeftInsideTheTree) {
    const struct {
        std::wstring name, left;
    } rows[] = {
        {L"云手机1", L"29天23时"},
        {L"定制手机8", L"59天1时"},
        {L"一个很长很长很长很长的云手机名字", L"365天23时"},
        {L"云手机4", L""},
    };
    std::vector<ui::TreeNode*> phones;
    for (const auto& row : rows) phones.push_back(AddPhone(row.name, row.left));
    driver->RunUntilIdle();
    // Inside the tree and left of its scroll bar, when it has one.
    double inside = tree->GetPos().right - tree->GetPadding().right;
    if (ui::ScrollBar* bar = tree->GetVScrollBar(); bar && bar->IsVisible()) inside = bar->GetPos().left;
    for (std::size_t i = 0; i < phones.size(); ++i) {
        SCOPED_TRACE(testing::Message() << rows[i].name << " " << rows[i].left);
        auto* title = dynamic_cast<ui::Label*>(phones[i]->FindSubControl(L"label_title"));
        auto* desc = dynamic_cast<ui::Label*>(phones[i]->FindSubControl(L"label_desc"));
        const ui::UiRect t = title->GetPos(), d = desc->GetPos();
        EXPECT_LE(d.right, inside) << "the time left runs out of the tree";
        const double needed = desc->EstimateContent(ui::UiSize{10000, 30}).cx;
        EXPECT_GE(d.GetWidth() + 0.5, needed) << "the time left is cut";
        EXPECT_LE(t.right, d.left) << "the name runs over the time left";
        EXPECT_GT(t.GetWidth(), 60) << "no room left for the name";
    }
}

}  // namespace
