// Pages laid over the main window's content, laid out from the real skin. The group-buying
// panel's pages (the order page, the rules, the paid notice), each filled into a vertical box
// as the panel holds them: each dialog stands in the middle of the panel (at the panel's top it
// lay under the group-buying countdown window, which hid the order page's close button). The
// activity pop-up: its buttons stand under its picture.

#include <string>

#include "res_form_test_env.h"
#include "ui_ext/client_controls.h"
#include "ui_ext/http_image.h"
#include "ui/render/window_renderer.h"

namespace {

using ui_ext_test::ResSkinTest;

class GroupBuyingPagesTest : public ResSkinTest {};

TEST_F(GroupBuyingPagesTest, EachDialogStandsInTheMiddleOfThePanel) {
    ui::RegisterClientControls();
    for (const wchar_t* layout : {L"formDeck/group_buying/layout/group_buying_create_order.xml",
                                  L"formDeck/group_buying/layout/group_buying_activity_rule.xml",
                                  L"formDeck/group_buying/layout/group_buying_pay_successful.xml"}) {
        SCOPED_TRACE(testing::Message() << layout);
        ui::Window window;
        auto* area = new ui::Box();
        auto* page = new ui::VBox();
        ASSERT_TRUE(ui::GlobalManager::Instance().FillBox(page, layout));
        ASSERT_TRUE(area->Add(page));
        window.AttachBox(area);
        window.Resize(1372, 800);
        window.LayoutIfNeeded();
        ui::Control* dialog = page->FindSubControl(L"selection");
        ASSERT_NE(dialog, nullptr);
        const ui::UiRect panel = page->GetPos(), box = dialog->GetPos();
        EXPECT_NEAR((box.top + box.bottom) / 2, (panel.top + panel.bottom) / 2, 1.0)
            << "not in the middle from top to bottom";
        EXPECT_NEAR((box.left + box.right) / 2, (panel.left + panel.right) / 2, 1.0)
            << "not in the middle from side to side";
    }
}

}  // namespace

namespace {

// The activity pop-up: its two buttons stand centred under the activity's picture.
TEST_F(GroupBuyingPagesTest, ActivityPopupButtonsStandUnderThePicturesMiddle) {
    ui::RegisterClientControls();
    ui::RegisterHttpImageControl();
    ui::Window window;
    auto* root = new ui::Box();
    ASSERT_TRUE(ui::GlobalManager::Instance().FillBox(root, L"formDeck/activity_form.xml"));
    window.AttachBox(root);
    // The picture as loaded from the service.
    ui::Control* picture = root->FindSubControl(L"image_url");
    ASSERT_NE(picture, nullptr);
    picture->ApplyAttribute(L"width", L"480");
    picture->ApplyAttribute(L"height", L"300");
    window.Resize(1372, 800);
    window.LayoutIfNeeded();
    const ui::UiRect shown = picture->GetPos();
    const ui::UiRect close = root->FindSubControl(L"btn_close")->GetPos();
    const ui::UiRect detail = root->FindSubControl(L"btn_detail")->GetPos();
    EXPECT_NEAR((close.left + detail.right) / 2, (shown.left + shown.right) / 2, 1.0);
    EXPECT_GT(close.top, shown.bottom);
}

}  // namespace

namespace {

// The order page's package picker (a box that unfolds the lists) shows its words alone: no
// check mark drawn over the start of the chosen tier's name.
TEST_F(GroupBuyingPagesTest, PackagePickerDrawsNoMarkOverItsWords) {
    ui::RegisterClientControls();
    ui::Window window;
    auto* area = new ui::Box();
    auto* page = new ui::VBox();
    ASSERT_TRUE(
        ui::GlobalManager::Instance().FillBox(page, L"formDeck/group_buying/layout/group_buying_create_order.xml"));
    ASSERT_TRUE(area->Add(page));
    window.AttachBox(area);
    window.Resize(1372, 800);
    auto* picker = dynamic_cast<ui::CheckBoxBox*>(page->FindSubControl(L"opt_package_unfold"));
    auto* tier = dynamic_cast<ui::Label*>(page->FindSubControl(L"gb_lable_vip_name"));
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(tier, nullptr);
    tier->SetText(L"畅玩型");
    for (const bool unfolded : {false, true}) {
        SCOPED_TRACE(unfolded ? "unfolded" : "folded");
        picker->Selected(unfolded, false);
        window.LayoutIfNeeded();
        const ui::Bitmap shot = ui::RenderWindow(window);
        // From inside the picker's border to the first word: the picker's own white only.
        const ui::UiRect box = picker->GetPos(), words = tier->GetPos();
        int marked = 0;
        for (int y = static_cast<int>(box.top) + 2; y < static_cast<int>(box.bottom) - 2; ++y) {
            for (int x = static_cast<int>(box.left) + 2; x < static_cast<int>(words.left); ++x) {
                if ((shot.GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++marked;
            }
        }
        EXPECT_EQ(marked, 0) << "something is drawn before the words";
    }
}

}  // namespace
