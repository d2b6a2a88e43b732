#include <gtest/gtest.h>

#include "ui_test_env.h"

namespace {

using ui::UiRect;

class BuilderTest : public ui_test::SkinTest {
protected:
    template <typename T>
    T* Find(ui::Window& w, const wchar_t* name) {
        auto* c = dynamic_cast<T*>(w.FindControl(name));
        EXPECT_NE(c, nullptr) << "control missing or of another kind";
        return c;
    }
};

TEST_F(BuilderTest, MessageBoxLayoutFromArchive) {
    StartFromZip();
    ui::Window w;
    ASSERT_TRUE(w.BuildFromLayout(L"formDeck/msgbox.xml"));
    EXPECT_EQ(w.GetInitSize(), (ui::UiSize{340, 180}));
    EXPECT_EQ(w.GetCaptionRect(), UiRect(0, 0, 0, 34));
    EXPECT_FALSE(w.IsShadowAttached());
    EXPECT_EQ(w.GetSkinFolder(), L"formDeck");

    ui::Box* root = w.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), L"root");
    EXPECT_EQ(root->GetType(), L"VBox");
    EXPECT_EQ(root->GetCount(), 3u);
    EXPECT_EQ(root->GetBkColor(), L"bk_wnd_lightcolor");

    auto* caption = Find<ui::HBox>(w, L"caption_bar");
    EXPECT_EQ(caption->GetFixedHeight(), 34);  // from its class
    EXPECT_EQ(caption->GetBkColor(), L"darkcolor");

    // Per element: kind defaults, then classes, then its own attributes.
    auto* title = Find<ui::Label>(w, L"title");
    EXPECT_EQ(title->GetFont(), L"system_14");
    EXPECT_EQ(title->GetStateTextColor(ui::kControlStateNormal), L"darkcolor");
    EXPECT_EQ(title->GetFixedWidth(), ui::kLengthStretch);
    auto* close = Find<ui::Button>(w, L"closebtn");
    EXPECT_EQ(close->GetCursorType(), ui::kCursorHand);  // default of every Button
    EXPECT_EQ(close->GetStateTextColor(ui::kControlStateNormal), L"darkcolor");
    EXPECT_EQ(close->GetMargin(), UiRect(10, 6, 0, 0));
    EXPECT_EQ(close->GetStateImages().images[ui::kControlStateNormal].file, L"common/icon_24x16.png");
    auto* tick = Find<ui::CheckBox>(w, L"ck_no_prompt");
    EXPECT_EQ(tick->GetFont(), L"system_14");                     // own beats class
    EXPECT_EQ(tick->GetTextPadding(), UiRect(20, 0, 0, 0));      // class
    EXPECT_FALSE(tick->IsVisible());
    EXPECT_EQ(tick->GetText(), L"不再提示");
    auto* yes = Find<ui::Button>(w, L"btn_yes");
    EXPECT_EQ(yes->GetText(), L"确定");  // language id resolved
    EXPECT_EQ(yes->GetFixedWidth(), 80);
    EXPECT_EQ(yes->GetStateTextColor(ui::kControlStateNormal), L"white");  // class beats kind default
    auto* no = Find<ui::Button>(w, L"btn_no");
    EXPECT_EQ(no->GetText(), L"取消");
    EXPECT_EQ(no->GetStateTextColor(ui::kControlStateNormal), L"darkcolor");
    auto* content = Find<ui::RichEdit>(w, L"content");
    EXPECT_TRUE(content->IsMultiLine());
    EXPECT_TRUE(content->IsRich());
    EXPECT_FALSE(content->IsEnabled());

    w.LayoutIfNeeded();
    EXPECT_EQ(root->GetPos(), UiRect(0, 0, 340, 180));
    EXPECT_EQ(caption->GetPos(), UiRect(0, 0, 340, 34));
    EXPECT_EQ(close->GetPos(), UiRect(316, 6, 340, 30));
    EXPECT_EQ(title->GetPos().GetWidth(), 306);
    EXPECT_EQ(content->GetPos(), UiRect(20, 64, 320, 64));
    // The button row is 320 wide (right margin 20): the stretched control takes what the
    // two buttons and two child margins leave.
    EXPECT_EQ(yes->GetPos(), UiRect(150, 94, 230, 124));
    EXPECT_EQ(no->GetPos(), UiRect(240, 94, 320, 124));

    // The content's auto height follows its text at its fixed width: 20 characters of
    // 16 pixels wrap into two lines at 300 pixels.
    content->SetText(std::wstring(20, L'字'));
    EXPECT_TRUE(w.IsLayoutPending());
    w.LayoutIfNeeded();
    EXPECT_EQ(content->GetPos(), UiRect(20, 64, 320, 96));
    EXPECT_EQ(yes->GetPos().top, 126);

    EXPECT_EQ(w.FindSubControlByName(caption, L"closebtn"), close);
    EXPECT_EQ(w.FindSubControlByName(caption, L"btn_yes"), nullptr);
    EXPECT_EQ(w.FindControl(L"nothing"), nullptr);
}

TEST_F(BuilderTest, UnknownElementsReachTheProgramFactory) {
    std::vector<std::wstring> asked;
    StartFromFolder([&asked](const std::wstring& name) -> ui::Control* {
        asked.push_back(name);
        if (name == L"HttpImage" || name == L"DuiVideoView") return new ui::Control;
        return nullptr;
    });
    ui::Window w;
    ASSERT_TRUE(w.BuildFromLayout(L"formDeck/custom.xml"));
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"HttpImage", L"Mystery", L"DuiVideoView"}));
    EXPECT_NE(w.FindControl(L"avatar"), nullptr);
    EXPECT_NE(w.FindControl(L"video_view"), nullptr);
    // What nobody knows is skipped with everything inside it.
    EXPECT_EQ(w.FindControl(L"unknown"), nullptr);
    EXPECT_EQ(w.FindControl(L"inside_unknown"), nullptr);

    // The included row and the child box's row, each with a picture found beside the layout.
    w.LayoutIfNeeded();
    ui::Control* row_icon = w.FindControl(L"row_icon");
    ASSERT_NE(row_icon, nullptr);
    EXPECT_EQ(row_icon->GetPos().GetWidth(), 40);
    EXPECT_EQ(row_icon->GetPos().GetHeight(), 30);
    ui::Control* child = w.FindControl(L"child");
    ASSERT_NE(child, nullptr);
    ui::Control* child_row = child->FindSubControl(L"row");
    ASSERT_NE(child_row, nullptr);
    EXPECT_NE(child_row, w.FindControl(L"row"));

    // A web picture is never read for a size estimate: each auto dimension counts 1 pixel.
    ui::Control* avatar = w.FindControl(L"avatar");
    EXPECT_EQ(avatar->GetPos().GetWidth(), 1);
    EXPECT_EQ(avatar->GetPos().GetHeight(), 1);

    // A builder's own callback is asked before the program's factory.
    ui::WindowBuilder builder;
    std::unique_ptr<ui::Control> built(builder.Create(L"formDeck/custom.xml", [](const std::wstring& name) -> ui::Control* {
        return name == L"Mystery" ? new ui::Label : nullptr;
    }));
    ASSERT_NE(built, nullptr);
    EXPECT_NE(built->FindSubControl(L"unknown"), nullptr);
}

TEST_F(BuilderTest, BadAttributesKeepDefaultsAndBadFilesFail) {
    StartFromFolder();
    auto node = ui::ParseLayoutXml(
        "<VBox name='box' padding='1,2'>"
        "  <Control name='c' width='abc' height='-7' margin='1,2' visible='maybe' minwidth='x' alpha='12a'"
        "           halign='middle' cursortype='99' foo='bar'/>"
        "  <Button name='b' width='100' class='btn_global_blue_80x30'/>"
        "  <Label name='l' text='a\\nb' class='no_such_class'/>"
        "</VBox>");
    ASSERT_NE(node, nullptr);
    ui::WindowBuilder builder;
    std::unique_ptr<ui::Control> root(builder.CreateFromNode(*node));
    ASSERT_NE(root, nullptr);
    auto* box = dynamic_cast<ui::Box*>(root.get());
    EXPECT_EQ(box->GetPadding(), UiRect());
    ui::Control* c = root->FindSubControl(L"c");
    EXPECT_EQ(c->GetFixedWidth(), ui::kLengthStretch);
    EXPECT_EQ(c->GetFixedHeight(), ui::kLengthStretch);
    EXPECT_EQ(c->GetMargin(), UiRect());
    EXPECT_TRUE(c->IsVisible());
    EXPECT_EQ(c->GetMinWidth(), 0);
    EXPECT_EQ(c->GetAlpha(), 12);
    EXPECT_EQ(c->GetHorAlignType(), ui::HorAlignType::kLeft);
    EXPECT_EQ(c->GetCursorType(), ui::kCursorArrow);
    // Classes apply first wherever the attribute stands.
    EXPECT_EQ(root->FindSubControl(L"b")->GetFixedWidth(), 100);
    EXPECT_EQ(dynamic_cast<ui::Label*>(root->FindSubControl(L"l"))->GetText(), L"a\nb");

    EXPECT_EQ(ui::ParseLayoutXml("<VBox><Label></VBox>"), nullptr);
    EXPECT_EQ(builder.Create(L"formDeck/none.xml"), nullptr);
    ui::Window w;
    EXPECT_FALSE(w.BuildFromLayout(L"formDeck/none.xml"));
}

TEST_F(BuilderTest, FillBoxBuildsTheLoadingOverlayIntoAGivenBox) {
    StartFromZip();
    ui::Window w;
    auto* root = new ui::Box;
    ASSERT_TRUE(w.AttachBox(root));
    w.Resize(400, 300);
    auto* button = new ui::Button;
    button->SetFixedWidth(400);
    button->SetFixedHeight(300);
    root->Add(button);

    auto* overlay = new ui::Box;
    ASSERT_TRUE(ui::GlobalManager::Instance().FillBox(overlay, L"formDeck/loading_tips.xml"));
    EXPECT_TRUE(overlay->IsFloat());
    EXPECT_TRUE(overlay->IsMouseEnabled());
    EXPECT_FALSE(overlay->IsMouseChildEnabled());
    ASSERT_EQ(overlay->GetCount(), 1u);
    root->Add(overlay);
    w.LayoutIfNeeded();

    EXPECT_EQ(overlay->GetPos(), UiRect(0, 0, 400, 300));
    auto* panel = dynamic_cast<ui::Box*>(overlay->GetItemAt(0));
    EXPECT_EQ(panel->GetPos(), UiRect(164, 114, 236, 186));
    EXPECT_EQ(panel->GetItemAt(0)->GetPos(), UiRect(176, 114, 224, 162));
    // "加载中..." at 12 pixels: three wide characters and three narrow ones.
    EXPECT_EQ(overlay->FindSubControl(L"loading_text")->GetPos(), UiRect(173, 168, 227, 180));

    // The overlay takes the clicks over everything under it; hidden, it lets them through.
    EXPECT_EQ(w.FindControlAt({200, 150}), overlay);
    EXPECT_EQ(w.FindControlAt({5, 5}), overlay);
    overlay->SetVisible(false);
    w.LayoutIfNeeded();
    EXPECT_EQ(w.FindControlAt({200, 150}), button);
    EXPECT_EQ(w.FindControlAt({400, 150}), nullptr);  // right edge is outside
}

TEST_F(BuilderTest, TilesBuiltFromOneLayoutFileIntoATileBox) {
    StartFromZip();
    ui::Window w;
    auto* grid = new ui::TileBox;
    w.AttachBox(grid);
    w.Resize(900, 900);
    grid->ApplyAttribute(L"itemsize", L"200,388");
    grid->ApplyAttribute(L"columns", L"4");
    grid->ApplyAttribute(L"childmargin", L"45");
    for (int i = 0; i < 5; ++i) {
        // The given box keeps its own layout kind (a program's tile class decides it);
        // the file's top element only gives it attributes and children.
        auto* tile = new ui::VBox;
        ASSERT_TRUE(ui::GlobalManager::Instance().FillBox(tile, L"formDeck\\tile_item.xml"));
        tile->SetName(L"tile" + std::to_wstring(i));
        grid->Add(tile);
    }
    w.LayoutIfNeeded();
    ui::Control* last = w.FindControl(L"tile4");
    EXPECT_EQ(last->GetPos(), UiRect(0, 433, 200, 821));
    EXPECT_EQ(last->GetBkColor(), L"white");
    // Each tile has its own controls; a lookup inside a tile finds that tile's.
    ui::Control* title = w.FindSubControlByName(last, L"label_title");
    ASSERT_NE(title, nullptr);
    EXPECT_NE(title, w.FindControl(L"label_title"));
    EXPECT_EQ(title->GetPos(), UiRect(2, 435, 198, 447));
    EXPECT_EQ(w.FindSubControlByName(last, L"video_view")->GetPos(), UiRect(2, 447, 198, 819));
}

TEST_F(BuilderTest, ClassesDeclaredInALayoutFile) {
    StartFromFolder();
    auto node = ui::ParseLayoutXml(
        "<Window><Class name='local_class' value='width=\"33\" height=\"12\"'/><HBox><Control name='c' class='local_class caption'/></HBox></Window>");
    ASSERT_NE(node, nullptr);
    ui::WindowBuilder builder;
    std::unique_ptr<ui::Control> root(builder.CreateFromNode(*node));
    ui::Control* c = root->FindSubControl(L"c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetFixedWidth(), 33);
    EXPECT_EQ(c->GetFixedHeight(), 34);  // the later class wins
}

}  // namespace
