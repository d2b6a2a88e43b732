#include <gtest/gtest.h>

#include "ui_test_env.h"

namespace {

using ui::UiRect;

class LayoutTest : public ui_test::SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        StartFromFolder();
    }
    static ui::Control* Fixed(ui::Box* parent, int w, int h) {
        auto* c = new ui::Control;
        c->SetFixedWidth(w);
        c->SetFixedHeight(h);
        parent->Add(c);
        return c;
    }
    static ui::Label* Text(ui::Box* parent, const wchar_t* text) {
        auto* l = new ui::Label;
        l->SetText(text);
        parent->Add(l);
        return l;
    }
};

TEST_F(LayoutTest, VerticalFixedAutoStretchWithMarginsPaddingAndBounds) {
    ui::VBox box;
    box.SetPadding(UiRect(10, 10, 10, 10));
    box.SetChildMargin(5);
    ui::Control* c1 = Fixed(&box, 100, 50);
    c1->SetHorAlignType(ui::HorAlignType::kCenter);
    ui::Label* c2 = Text(&box, L"abcd");  // 4 narrow characters of 12 px: 24 x 12
    c2->SetHorAlignType(ui::HorAlignType::kRight);
    c2->SetMargin(UiRect(0, 2, 4, 0));
    ui::Control* c3 = Fixed(&box, ui::kLengthStretch, ui::kLengthStretch);
    c3->SetMaxHeight(100);
    ui::Control* c4 = Fixed(&box, ui::kLengthStretch, ui::kLengthStretch);
    box.SetPlacement(UiRect(0, 0, 200, 400));

    EXPECT_EQ(c1->GetPos(), UiRect(50, 10, 150, 60));
    EXPECT_EQ(c2->GetPos(), UiRect(162, 67, 186, 79));
    // 301 pixels are left for the two stretched children; the first stops at its maximum
    // and the second takes the rest.
    EXPECT_EQ(c3->GetPos(), UiRect(10, 84, 190, 184));
    EXPECT_EQ(c4->GetPos(), UiRect(10, 189, 190, 390));

    // A hidden child takes no room.
    c3->SetVisible(false);
    box.SetPlacement(UiRect(0, 0, 200, 400));
    EXPECT_EQ(c4->GetPos(), UiRect(10, 84, 190, 390));
}

TEST_F(LayoutTest, HorizontalSharingHonoursMinimaAndMaxima) {
    ui::HBox box;
    ui::Control* a = Fixed(&box, ui::kLengthStretch, ui::kLengthStretch);
    ui::Control* b = Fixed(&box, ui::kLengthStretch, 20);
    b->SetMinWidth(200);
    b->SetVerAlignType(ui::VerAlignType::kCenter);
    ui::Control* c = Fixed(&box, ui::kLengthStretch, 20);
    c->SetVerAlignType(ui::VerAlignType::kBottom);
    box.SetPlacement(UiRect(0, 0, 300, 100));
    EXPECT_EQ(a->GetPos(), UiRect(0, 0, 50, 100));
    EXPECT_EQ(b->GetPos(), UiRect(50, 40, 250, 60));
    EXPECT_EQ(c->GetPos(), UiRect(250, 80, 300, 100));

    // Stretched lengths are shared exactly, fractions included.
    b->SetMinWidth(0);
    box.SetPlacement(UiRect(0, 0, 100, 100));
    EXPECT_DOUBLE_EQ(a->GetPos().GetWidth(), 100.0 / 3);
    EXPECT_DOUBLE_EQ(c->GetPos().left, 200.0 / 3);

    // A fixed length is clamped too; with too little room stretched children get nothing.
    ui::HBox tight;
    ui::Control* big = Fixed(&tight, 500, 10);
    big->SetMaxWidth(120);
    ui::Control* rest = Fixed(&tight, ui::kLengthStretch, 10);
    tight.SetPlacement(UiRect(0, 0, 100, 10));
    EXPECT_EQ(big->GetPos(), UiRect(0, 0, 120, 10));
    EXPECT_EQ(rest->GetPos().GetWidth(), 0);
}

TEST_F(LayoutTest, PlainLayoutAlignsEachChildOverTheWholeBox) {
    ui::Box box;
    box.SetPadding(UiRect(5, 5, 5, 5));
    ui::Control* corner = Fixed(&box, 20, 20);
    corner->SetHorAlignType(ui::HorAlignType::kRight);
    corner->SetVerAlignType(ui::VerAlignType::kBottom);
    corner->SetMargin(UiRect(0, 0, 5, 5));
    ui::Control* fill = Fixed(&box, ui::kLengthStretch, ui::kLengthStretch);
    fill->SetMargin(UiRect(1, 2, 3, 4));
    ui::Control* middle = Fixed(&box, 10, 10);
    middle->SetHorAlignType(ui::HorAlignType::kCenter);
    middle->SetVerAlignType(ui::VerAlignType::kCenter);
    box.SetPlacement(UiRect(100, 100, 200, 200));
    EXPECT_EQ(corner->GetPos(), UiRect(170, 170, 190, 190));
    EXPECT_EQ(fill->GetPos(), UiRect(106, 107, 192, 191));
    EXPECT_EQ(middle->GetPos(), UiRect(145, 145, 155, 155));
}

TEST_F(LayoutTest, FloatingControlsByMarginsOrByCentreFractions) {
    ui::VBox box;
    box.SetPadding(UiRect(7, 7, 7, 7));
    ui::Control* flow = Fixed(&box, ui::kLengthStretch, 30);
    ui::Control* pinned = Fixed(&box, 40, 20);
    pinned->SetFloat(true);
    pinned->SetMargin(UiRect(15, 20, 0, 0));
    ui::Control* right = Fixed(&box, 40, 20);
    right->SetFloat(true);
    right->SetHorAlignType(ui::HorAlignType::kRight);
    right->SetMargin(UiRect(0, 0, 5, 0));
    ui::Control* centred = Fixed(&box, 40, 20);
    centred->SetFloat(true);
    centred->SetFloatCenter(0.25f, 0.5f);
    centred->SetMargin(UiRect(3, 3, 0, 0));  // not used while both fractions are set
    box.SetPlacement(UiRect(100, 50, 500, 350));

    EXPECT_EQ(flow->GetPos(), UiRect(107, 57, 493, 87));  // floats take no room in the flow
    EXPECT_EQ(pinned->GetPos(), UiRect(115, 70, 155, 90));
    EXPECT_EQ(right->GetPos(), UiRect(455, 50, 495, 70));
    EXPECT_EQ(centred->GetPos(), UiRect(180, 190, 220, 210));

    // With one fraction zero the control goes back to its alignment and margins.
    centred->SetFloatCenter(0.0f, 0.5f);
    box.SetPlacement(UiRect(100, 50, 500, 350));
    EXPECT_EQ(centred->GetPos(), UiRect(103, 53, 143, 73));
    // A fixed size beyond the maximum is clamped before the centre is placed.
    centred->SetFloatCenter(0.5f, 0.5f);
    centred->SetMaxWidth(20);
    box.SetPlacement(UiRect(100, 50, 500, 350));
    EXPECT_EQ(centred->GetPos(), UiRect(290, 190, 310, 210));
}

TEST_F(LayoutTest, TileRowsColumnsAndRunTimeAttributes) {
    ui::TileBox tiles;
    tiles.ApplyAttribute(L"itemsize", L"100,80");
    tiles.ApplyAttribute(L"columns", L"3");
    tiles.ApplyAttribute(L"childmargin", L"10");
    std::vector<ui::Control*> items;
    for (int i = 0; i < 7; ++i) items.push_back(Fixed(&tiles, ui::kLengthStretch, ui::kLengthStretch));
    items[2]->SetVisible(false);
    tiles.SetPlacement(UiRect(0, 0, 500, 400));
    EXPECT_EQ(items[0]->GetPos(), UiRect(0, 0, 100, 80));
    EXPECT_EQ(items[3]->GetPos(), UiRect(220, 0, 320, 80));   // the hidden tile leaves no hole
    EXPECT_EQ(items[6]->GetPos(), UiRect(220, 90, 320, 170));

    // Columns from the width when "columns" is 0: floor((500 + 10) / 110) = 4.
    tiles.ApplyAttribute(L"columns", L"0");
    tiles.SetPlacement(UiRect(0, 0, 500, 400));
    EXPECT_EQ(items[4]->GetPos(), UiRect(330, 0, 430, 80));
    EXPECT_EQ(items[5]->GetPos(), UiRect(0, 90, 100, 170));

    // Without an item width the columns share the width; rows are as high as their tiles.
    ui::TileBox shares;
    shares.ApplyAttribute(L"columns", L"2");
    shares.ApplyAttribute(L"childmargin", L"10");
    ui::Control* t0 = Fixed(&shares, ui::kLengthStretch, 30);
    ui::Control* t1 = Fixed(&shares, 50, 30);
    ui::Control* t2 = Fixed(&shares, ui::kLengthStretch, 30);
    shares.SetPlacement(UiRect(0, 0, 210, 100));
    EXPECT_EQ(t0->GetPos(), UiRect(0, 0, 100, 30));
    EXPECT_EQ(t1->GetPos(), UiRect(110, 0, 160, 30));
    EXPECT_EQ(t2->GetPos(), UiRect(0, 40, 100, 70));

    // An auto-sized tile box is as high as its rows.
    ui::VBox outer;
    auto* auto_tiles = new ui::TileBox;
    auto_tiles->SetFixedHeight(ui::kLengthAuto);
    auto_tiles->ApplyAttribute(L"itemsize", L"200,388");
    auto_tiles->ApplyAttribute(L"columns", L"4");
    auto_tiles->ApplyAttribute(L"childmargin", L"45");
    outer.Add(auto_tiles);
    for (int i = 0; i < 5; ++i) Fixed(auto_tiles, 200, 388);
    outer.SetPlacement(UiRect(0, 0, 1000, 2000));
    EXPECT_EQ(auto_tiles->GetPos(), UiRect(0, 0, 1000, 388 * 2 + 45));
    EXPECT_EQ(auto_tiles->GetItemAt(4)->GetPos(), UiRect(0, 433, 200, 821));
}

TEST_F(LayoutTest, AutoSizeFromContentWithinMinAndMax) {
    ui::Box outer;
    auto* box = new ui::VBox;
    box->SetFixedWidth(ui::kLengthAuto);
    box->SetFixedHeight(ui::kLengthAuto);
    box->SetPadding(UiRect(1, 2, 3, 4));
    box->SetChildMargin(6);
    outer.Add(box);
    ui::Label* label = Text(box, L"abcd");
    label->SetMargin(UiRect(2, 2, 2, 2));
    Fixed(box, 30, 10);
    Fixed(box, ui::kLengthStretch, ui::kLengthStretch);  // counts as its minimum, 0
    outer.SetPlacement(UiRect(0, 0, 500, 500));
    // width: max(24 + 4, 30) + 1 + 3; height: 16 + 10 + 0 + 2 margins of 6 + 2 + 4.
    EXPECT_EQ(box->GetPos(), UiRect(0, 0, 34, 44));

    label->SetText(L"abcdefghijklmnopqrstuvwxyz");  // 156 px wide
    label->SetMaxWidth(30);
    auto* short_label = Text(&outer, L"ab");
    short_label->SetMinWidth(50);
    outer.SetPlacement(UiRect(0, 0, 500, 500));
    EXPECT_EQ(label->GetPos().GetWidth(), 30);
    EXPECT_EQ(short_label->GetPos(), UiRect(0, 0, 50, 12));

    // Text padding counts; a wrapping label grows in height at its width.
    ui::Label wrapping;
    wrapping.SetSingleLine(false);
    wrapping.SetFixedWidth(40);
    wrapping.SetTextPadding(UiRect(2, 1, 2, 1));
    wrapping.SetText(L"一二三四五");  // 12 px each, three to a 36 px line: two lines
    EXPECT_EQ(wrapping.EstimateSize(ui::UiSize{500, 500}), (ui::UiSize{40, 26}));
}

TEST_F(LayoutTest, ImagesSizeAutoControlsButWebPicturesCountOnePixel) {
    struct Case {
        const wchar_t* image;
        int width;
        ui::UiSize expected;
    } cases[] = {
        {L"common/icon_24x16.png", ui::kLengthAuto, {24, 16}},
        {L"file='common/icon_24x16.png' source='0,0,10,8'", ui::kLengthAuto, {10, 8}},
        {L"http://example.invalid/x.png", ui::kLengthAuto, {1, 1}},
        {L"HTTPS://example.invalid/x.png", ui::kLengthAuto, {1, 1}},
        {L"https://example.invalid/x.png", 50, {50, 1}},
        {L"common/missing.png", ui::kLengthAuto, {0, 0}},
        {L"", ui::kLengthAuto, {0, 0}},
    };
    for (const auto& c : cases) {
        ui::Control control;
        control.SetFixedWidth(c.width);
        control.SetFixedHeight(ui::kLengthAuto);
        control.SetBkImage(c.image);
        EXPECT_EQ(control.EstimateSize(ui::UiSize{300, 300}), c.expected) << std::wstring(c.image).size();
    }
}

TEST_F(LayoutTest, DpiScaleAppliesToSkinLengths) {
    EXPECT_EQ(ui::GlobalManager::Instance().GetDpiScale(), 1.0);
    ui::GlobalManager::Instance().SetDpiScale(1.5);
    auto node = ui::ParseLayoutXml("<HBox padding='2,2,2,2' childmargin='10'><Control name='c' width='100' height='20' margin='4,0,0,0'/></HBox>");
    ui::WindowBuilder builder;
    std::unique_ptr<ui::Control> root(builder.CreateFromNode(*node));
    ui::Control* c = root->FindSubControl(L"c");
    EXPECT_EQ(c->GetFixedWidth(), 150);
    EXPECT_EQ(c->GetMargin(), UiRect(6, 0, 0, 0));
    root->SetPlacement(UiRect(0, 0, 400, 100));
    EXPECT_EQ(c->GetPos(), UiRect(9, 3, 159, 33));
    // Lengths set from code in screen pixels are taken as they are.
    c->SetFixedWidth(100, true, false);
    EXPECT_EQ(c->GetFixedWidth(), 100);
}

TEST_F(LayoutTest, ScrollingShiftsContentAndBars) {
    ui::VScrollableBox box;
    std::vector<ui::Control*> rows;
    for (int i = 0; i < 5; ++i) rows.push_back(Fixed(&box, ui::kLengthStretch, 40));
    box.SetPlacement(UiRect(0, 0, 100, 100));
    EXPECT_EQ(box.GetScrollRange(), (ui::UiSize{0, 100}));
    EXPECT_EQ(rows[1]->GetPos(), UiRect(0, 40, 100, 80));
    box.SetScrollPosY(30);
    EXPECT_EQ(rows[0]->GetPos(), UiRect(0, -30, 100, 10));
    box.SetScrollPosY(500);  // clamped to the range
    EXPECT_EQ(box.GetScrollPos().cy, 100);
    EXPECT_EQ(rows[4]->GetPos(), UiRect(0, 60, 100, 100));
    // Only what is inside the box can be hit.
    EXPECT_EQ(box.FindControlAt({50, 70}), rows[4]);
    EXPECT_EQ(box.FindControlAt({50, 110}), nullptr);
    box.MakeRectVisible(UiRect(0, 0, 100, 40));
    EXPECT_EQ(box.GetScrollPos().cy, 0);

    // A shown bar takes its thickness from the content and reports the same range.
    box.ApplyAttribute(L"vscrollbar", L"true");
    box.SetPlacement(UiRect(0, 0, 100, 100));
    ui::ScrollBar* bar = box.GetVScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->GetPos(), UiRect(90, 0, 100, 100));
    EXPECT_EQ(rows[0]->GetPos(), UiRect(0, 0, 90, 40));
    EXPECT_EQ(bar->GetScrollRange(), 100);
    EXPECT_EQ(box.FindControlAt({95, 50}), bar);
    // Thumb: track 100, page 100 of 200 in all: 50 long, at the end at the last position.
    box.EndDown();
    EXPECT_EQ(bar->GetThumbRect(), UiRect(90, 50, 100, 100));
    EXPECT_EQ(bar->PositionForThumbAt(25), 50);

    // Content that fits hides the bar and gives the width back.
    for (int i = 0; i < 3; ++i) rows[i]->SetVisible(false);
    box.SetPlacement(UiRect(0, 0, 100, 100));
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(rows[3]->GetPos(), UiRect(0, 0, 100, 40));
    EXPECT_EQ(box.GetScrollPos().cy, 0);
}

TEST_F(LayoutTest, HitTestingFollowsMouseFlags) {
    ui::Box root;
    auto* panel = new ui::VBox;
    root.Add(panel);
    ui::Control* a = Fixed(panel, ui::kLengthStretch, 50);
    ui::Control* b = Fixed(panel, ui::kLengthStretch, 50);
    root.SetPlacement(UiRect(0, 0, 100, 100));
    EXPECT_EQ(root.FindControlAt({10, 10}), a);
    EXPECT_EQ(root.FindControlAt({10, 50}), b);  // edges belong to the next control
    b->SetMouseEnabled(false);                     // its events go to its parent
    EXPECT_EQ(root.FindControlAt({10, 60}), panel);
    panel->SetMouseChildEnabled(false);
    EXPECT_EQ(root.FindControlAt({10, 10}), panel);
    panel->SetMouseEnabled(false);
    EXPECT_EQ(root.FindControlAt({10, 10}), &root);
}

TEST_F(LayoutTest, WindowRelayoutsWhenSizeVisibilityOrChildrenChange) {
    ui::Window w;
    auto* root = new ui::VBox;
    w.AttachBox(root);
    w.Resize(200, 100);
    ui::Control* a = Fixed(root, ui::kLengthStretch, 30);
    ui::Control* b = Fixed(root, ui::kLengthStretch, 30);
    EXPECT_TRUE(w.IsLayoutPending());
    // The pending layout also runs on its own on the UI thread.
    ui::RunPendingUiTasks();
    EXPECT_FALSE(w.IsLayoutPending());
    EXPECT_EQ(b->GetPos(), UiRect(0, 30, 200, 60));
    EXPECT_EQ(w.GetDirtyRect(), UiRect(0, 0, 200, 100));
    w.ClearDirty();

    a->SetVisible(false);
    EXPECT_TRUE(w.IsLayoutPending());
    w.LayoutIfNeeded();
    EXPECT_EQ(b->GetPos(), UiRect(0, 0, 200, 30));

    root->AddAt(new ui::Control, 0);
    w.LayoutIfNeeded();
    EXPECT_EQ(b->GetPos(), UiRect(0, 70, 200, 100));
    root->RemoveAt(0);
    w.Resize(300, 100);
    w.LayoutIfNeeded();
    EXPECT_EQ(b->GetPos(), UiRect(0, 0, 300, 30));
    b->SetFixedHeight(40);
    w.LayoutIfNeeded();
    EXPECT_EQ(b->GetPos(), UiRect(0, 0, 300, 40));
}

}  // namespace
