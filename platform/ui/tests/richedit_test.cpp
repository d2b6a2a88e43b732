#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "base/text_convert.h"
#include "render_test_util.h"
#include "ui/core/clipboard.h"
#include "ui/core/key_state.h"
#include "ui/render/render_context.h"
#include "ui/render/window_renderer.h"
#include "window_test_env.h"

namespace {

using ui::UiPoint;
using ui_test::TestForm;

// A clipboard the test can look into, and one that can be made to hold no text.
class TestClipboard : public ui::IClipboard {
public:
    std::optional<std::wstring> GetText() override { return text; }
    bool SetText(const std::wstring& t) override {
        text = t;
        ++writes;
        return true;
    }
    std::optional<std::wstring> text;
    int writes = 0;
};

// A selection as the user sees it: its two ends and where the caret is.
struct Sel {
    int start, end, caret;
    bool operator==(const Sel&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sel& s) {
    return os << "[" << s.start << "," << s.end << ") caret " << s.caret;
}

class RichEditTest : public ui_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        clipboard = std::make_shared<TestClipboard>();
        ui::SetClipboard(clipboard);
        form = new TestForm(L"EditForm", L"EditForm", L"edit_form.xml");
        ASSERT_TRUE(form->RegisterAndCreate(nullptr, L"EditForm", ui::WS_CAPTION | ui::WS_SYSMENU, 0));
        form->ShowWindow();
        driver->RunUntilIdle();
    }
    void TearDown() override {
        ui::SetClipboard(nullptr);
        ui::ResetKeyStates();
        WindowTest::TearDown();
    }
    ui::RichEdit* Edit(const wchar_t* name) {
        auto* e = dynamic_cast<ui::RichEdit*>(form->FindControl(name));
        EXPECT_NE(e, nullptr) << "no edit " << name;
        return e;
    }
    void Send(ui::UINT msg, ui::WPARAM w, ui::LPARAM l = 0) { ui::SendMessage(form->GetHWND(), msg, w, l); }
    // A key pressed while the modifiers are held.
    void Key(uint32_t vk, const std::vector<uint32_t>& mods = {}) {
        for (uint32_t m : mods) Send(ui::WM_KEYDOWN, m);
        driver->PressKey(form, vk);
        for (uint32_t m : mods) Send(ui::WM_KEYUP, m);
    }
    // Characters typed into the focused control, without clicking it first.
    void Chars(const std::wstring& text) {
        for (wchar_t c : text) Send(ui::WM_CHAR, static_cast<ui::WPARAM>(c));
        driver->RunUntilIdle();
    }
    void Mouse(ui::UINT msg, UiPoint pt) {
        Send(msg, 0, ui::MakePointParam(static_cast<int>(pt.x), static_cast<int>(pt.y)));
    }
    void Drag(UiPoint from, UiPoint to) {
        Mouse(ui::WM_MOUSEMOVE, from);
        Mouse(ui::WM_LBUTTONDOWN, from);
        Mouse(ui::WM_MOUSEMOVE, UiPoint{(from.x + to.x) / 2, to.y});
        Mouse(ui::WM_MOUSEMOVE, to);
        Mouse(ui::WM_LBUTTONUP, to);
        driver->RunUntilIdle();
    }
    static Sel SelOf(ui::RichEdit* e) { return Sel{e->GetSelStart(), e->GetSelEnd(), e->GetCaretPos()}; }

    std::shared_ptr<TestClipboard> clipboard;
    TestForm* form = nullptr;
};

TEST_F(RichEditTest, MouseSelectsByPressAndDragDoubleClickAndShiftClick) {
    ASSERT_TRUE(driver->Type(form, L"edit_plain", L"hello world"));
    ui::RichEdit* edit = Edit(L"edit_plain");
    // A click puts the caret between the characters under the pointer.
    driver->ClickAt(form, edit->PosFromChar(3));
    EXPECT_EQ(SelOf(edit), (Sel{3, 3, 3}));
    // Press and drag selects what the pointer passed; dragging backwards too.
    Drag(edit->PosFromChar(0), edit->PosFromChar(5));
    EXPECT_EQ(edit->GetSelText(), L"hello");
    Drag(edit->PosFromChar(9), edit->PosFromChar(6));
    EXPECT_EQ(SelOf(edit), (Sel{6, 9, 6}));
    // Dragging past the end of the field reaches the end of the text.
    const ui::UiRect rc = edit->GetPos();
    Drag(edit->PosFromChar(6), UiPoint{rc.right + 40, rc.top + 5});
    EXPECT_EQ(edit->GetSelText(), L"world");
    // Shift+click extends from where the selection started.
    driver->ClickAt(form, edit->PosFromChar(2));
    Send(ui::WM_KEYDOWN, ui::VK_SHIFT);
    driver->ClickAt(form, edit->PosFromChar(8));
    Send(ui::WM_KEYUP, ui::VK_SHIFT);
    EXPECT_EQ(SelOf(edit), (Sel{2, 8, 8}));
    // The modifier may also come with the mouse message itself.
    Send(ui::WM_LBUTTONDOWN, ui::MK_SHIFT,
         ui::MakePointParam(static_cast<int>(edit->PosFromChar(10).x), static_cast<int>(edit->PosFromChar(10).y)));
    Send(ui::WM_LBUTTONUP, 0,
         ui::MakePointParam(static_cast<int>(edit->PosFromChar(10).x), static_cast<int>(edit->PosFromChar(10).y)));
    EXPECT_EQ(SelOf(edit), (Sel{2, 10, 10}));
    // A double click selects the word under the pointer; typing replaces the selection.
    UiPoint in_world = edit->PosFromChar(7);
    in_world.x += 2;
    Mouse(ui::WM_LBUTTONDOWN, in_world);
    Mouse(ui::WM_LBUTTONUP, in_world);
    Mouse(ui::WM_LBUTTONDBLCLK, in_world);
    Mouse(ui::WM_LBUTTONUP, in_world);
    EXPECT_EQ(edit->GetSelText(), L"world");
    Chars(L"X");
    EXPECT_EQ(edit->GetText(), L"hello X");
    EXPECT_EQ(SelOf(edit), (Sel{7, 7, 7}));
}

TEST_F(RichEditTest, KeysMoveTheCaretAndSelect) {
    struct Step {
        uint32_t vk;
        std::vector<uint32_t> mods;
    };
    struct Case {
        const char* what;
        std::vector<Step> keys;
        Sel want;
    };
    const uint32_t S = ui::VK_SHIFT, C = ui::VK_CONTROL;
    const std::vector<Case> cases = {
        {"home", {{ui::VK_HOME, {}}}, {0, 0, 0}},
        {"shift+right twice", {{ui::VK_HOME, {}}, {ui::VK_RIGHT, {S}}, {ui::VK_RIGHT, {S}}}, {0, 2, 2}},
        {"shift+home from the end", {{ui::VK_SHIFT, {}}, {ui::VK_HOME, {S}}}, {0, 13, 0}},
        {"shift+end then shift+left", {{ui::VK_HOME, {}}, {ui::VK_END, {S}}, {ui::VK_LEFT, {S}}}, {0, 12, 12}},
        {"ctrl+right stops at the next word", {{ui::VK_HOME, {}}, {ui::VK_RIGHT, {C}}}, {4, 4, 4}},
        {"ctrl+left goes to the word start", {{ui::VK_LEFT, {C}}}, {8, 8, 8}},
        {"ctrl+shift+left selects the last word", {{ui::VK_LEFT, {C, S}}}, {8, 13, 8}},
        {"ctrl+a selects all", {{ui::VK_HOME, {}}, {ui::VK_KEY_A, {C}}}, {0, 13, 13}},
        {"left collapses to the start", {{ui::VK_KEY_A, {C}}, {ui::VK_LEFT, {}}}, {0, 0, 0}},
        {"right collapses to the end", {{ui::VK_HOME, {}}, {ui::VK_RIGHT, {C, S}}, {ui::VK_RIGHT, {}}}, {4, 4, 4}},
        {"left stops at 0", {{ui::VK_HOME, {}}, {ui::VK_LEFT, {}}}, {0, 0, 0}},
    };
    ASSERT_TRUE(driver->Type(form, L"edit_plain", L"one two three"));
    ui::RichEdit* edit = Edit(L"edit_plain");
    for (const Case& c : cases) {
        edit->SetSel(13, 13);
        for (const Step& s : c.keys) Key(s.vk, s.mods);
        EXPECT_EQ(SelOf(edit), c.want) << c.what;
    }

    // Editing keys: typing replaces the selection, Delete and Backspace take one character.
    Key(ui::VK_KEY_A, {C});
    Chars(L"abc");
    Key(ui::VK_HOME);
    Key(ui::VK_DELETE);
    EXPECT_EQ(edit->GetText(), L"bc");
    Key(ui::VK_END);
    Key(ui::VK_BACK);
    EXPECT_EQ(edit->GetText(), L"b");
    Key(ui::VK_BACK);
    Key(ui::VK_BACK);  // nothing left: no change
    EXPECT_EQ(edit->GetText(), L"");
}

TEST_F(RichEditTest, ClipboardFollowsTheFieldRules) {
    const uint32_t S = ui::VK_SHIFT, C = ui::VK_CONTROL;
    ASSERT_TRUE(driver->Type(form, L"edit_plain", L"hello world"));
    ui::RichEdit* edit = Edit(L"edit_plain");
    edit->SetSel(0, 5);
    Key(ui::VK_KEY_C, {C});
    EXPECT_EQ(clipboard->text, L"hello");
    edit->SetSel(6, 11);
    Key(ui::VK_INSERT, {C});
    EXPECT_EQ(clipboard->text, L"world");
    Key(ui::VK_KEY_X, {C});
    EXPECT_EQ(edit->GetText(), L"hello ");
    Key(ui::VK_KEY_V, {C});
    Key(ui::VK_INSERT, {S});
    EXPECT_EQ(edit->GetText(), L"hello worldworld");
    edit->SetSel(0, 6);
    Key(ui::VK_DELETE, {S});
    EXPECT_EQ(clipboard->text, L"hello ");
    EXPECT_EQ(edit->GetText(), L"worldworld");
    // Nothing selected: copy leaves the clipboard alone.
    const int writes = clipboard->writes;
    Key(ui::VK_KEY_C, {C});
    EXPECT_EQ(clipboard->writes, writes);

    // Pasted text meets the digits-only rule and the limit, in one change.
    int changes = 0;
    Edit(L"edit_number")->AttachEvent(ui::kEventTextChange, [&](ui::EventArgs*) { return ++changes, true; });
    ASSERT_TRUE(driver->Click(form, L"edit_number"));
    clipboard->text = L"12-34 56\r\n78";
    Key(ui::VK_KEY_V, {C});
    EXPECT_EQ(driver->Text(form, L"edit_number"), L"123456");
    EXPECT_EQ(changes, 1);

    // A password field gives nothing away and shows what is pasted as password characters.
    ASSERT_TRUE(driver->Type(form, L"edit_pass", L"secret"));
    ui::RichEdit* pass = Edit(L"edit_pass");
    clipboard->text = L"before";
    Key(ui::VK_KEY_A, {C});
    Key(ui::VK_KEY_C, {C});
    Key(ui::VK_KEY_X, {C});
    Key(ui::VK_DELETE, {S});
    Key(ui::VK_INSERT, {C});
    EXPECT_EQ(clipboard->text, L"before");
    EXPECT_EQ(pass->GetText(), L"secret");
    Key(ui::VK_KEY_V, {C});
    EXPECT_EQ(pass->GetText(), L"before");
    EXPECT_EQ(pass->GetDisplayText(), L"******");

    // A read-only field may be copied from, never changed.
    ui::RichEdit* ro = Edit(L"edit_ro");
    ASSERT_TRUE(driver->Click(form, L"edit_ro"));
    Key(ui::VK_KEY_A, {C});
    Key(ui::VK_KEY_X, {C});
    EXPECT_EQ(clipboard->text, L"before");
    Key(ui::VK_KEY_C, {C});
    EXPECT_EQ(clipboard->text, L"fixed text");
    clipboard->text = L"new";
    Key(ui::VK_KEY_V, {C});
    Key(ui::VK_DELETE);
    Key(ui::VK_BACK);
    Chars(L"typed");
    EXPECT_EQ(ro->GetText(), L"fixed text");

    // A clipboard without text pastes nothing.
    clipboard->text.reset();
    ASSERT_TRUE(driver->Click(form, L"edit_plain"));
    Key(ui::VK_KEY_V, {C});
    EXPECT_EQ(edit->GetText(), L"worldworld");
}

TEST_F(RichEditTest, CtrlZTakesTheLastEditBackAndRedoesIt) {
    const uint32_t C = ui::VK_CONTROL;
    ASSERT_TRUE(driver->Click(form, L"edit_plain"));
    ui::RichEdit* edit = Edit(L"edit_plain");
    // One run of typing is one edit; a second Ctrl+Z redoes it.
    Chars(L"hello");
    Chars(L" world");
    Key(ui::VK_KEY_Z, {C});
    EXPECT_EQ(edit->GetText(), L"");
    Key(ui::VK_KEY_Z, {C});
    EXPECT_EQ(edit->GetText(), L"hello world");
    EXPECT_EQ(edit->GetCaretPos(), 11);
    // Moving the caret starts a new run.
    Key(ui::VK_LEFT);
    Chars(L"!");
    EXPECT_EQ(edit->GetText(), L"hello worl!d");
    Key(ui::VK_KEY_Z, {C});
    EXPECT_EQ(edit->GetText(), L"hello world");
    // A run of Backspaces, and a paste over a selection, each come back whole.
    Key(ui::VK_END);
    Key(ui::VK_BACK);
    Key(ui::VK_BACK);
    Key(ui::VK_BACK);
    EXPECT_EQ(edit->GetText(), L"hello wo");
    Key(ui::VK_KEY_Z, {C});
    EXPECT_EQ(edit->GetText(), L"hello world");
    clipboard->text = L"x";
    Key(ui::VK_KEY_A, {C});
    Key(ui::VK_KEY_V, {C});
    EXPECT_EQ(edit->GetText(), L"x");
    Key(ui::VK_KEY_Z, {C});
    EXPECT_EQ(edit->GetText(), L"hello world");
    EXPECT_EQ(SelOf(edit), (Sel{0, 11, 11}));
    // Text set by the program is not undone.
    edit->SetText(L"from code");
    EXPECT_FALSE(edit->CanUndo());
    Key(ui::VK_KEY_Z, {C});
    EXPECT_EQ(edit->GetText(), L"from code");

    // A key the field refused leaves the last edit to take back.
    ASSERT_TRUE(driver->Type(form, L"edit_number", L"12"));
    Chars(L"a");
    Key(ui::VK_KEY_Z, {C});
    EXPECT_EQ(driver->Text(form, L"edit_number"), L"");
    // A read-only field has nothing to take back.
    ASSERT_TRUE(driver->Click(form, L"edit_ro"));
    Key(ui::VK_KEY_Z, {C});
    EXPECT_EQ(driver->Text(form, L"edit_ro"), L"fixed text");
}

TEST_F(RichEditTest, EnterRaisesReturnOnOneLineAndBreaksLinesInMultiLineFields) {
    int returns = 0;
    Edit(L"edit_plain")->AttachEvent(ui::kEventReturn, [&](ui::EventArgs*) { return ++returns, true; });
    Edit(L"edit_multi")->AttachEvent(ui::kEventReturn, [&](ui::EventArgs*) { return ++returns, true; });
    ASSERT_TRUE(driver->Type(form, L"edit_plain", L"abc\n"));
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(driver->Text(form, L"edit_plain"), L"abc");

    ASSERT_TRUE(driver->Type(form, L"edit_multi", L"line1\nline2"));
    EXPECT_EQ(returns, 1);
    ui::RichEdit* multi = Edit(L"edit_multi");
    EXPECT_EQ(multi->GetText(), L"line1\nline2");
    // Up and Down keep the column; Home and End stay on the line; Ctrl goes to the ends.
    Key(ui::VK_UP);
    EXPECT_EQ(multi->GetCaretPos(), 5);
    Key(ui::VK_HOME);
    EXPECT_EQ(multi->GetCaretPos(), 0);
    Key(ui::VK_END);
    EXPECT_EQ(multi->GetCaretPos(), 5);
    Key(ui::VK_DOWN, {ui::VK_SHIFT});
    EXPECT_EQ(multi->GetSelText(), L"\nline2");
    Key(ui::VK_HOME, {ui::VK_CONTROL});
    EXPECT_EQ(multi->GetCaretPos(), 0);
    Key(ui::VK_END, {ui::VK_CONTROL});
    EXPECT_EQ(multi->GetCaretPos(), 11);
    // Pasted line breaks stay in a multi-line field (CR LF as one) and go on one line.
    clipboard->text = L"\r\nx\ry";
    Key(ui::VK_KEY_V, {ui::VK_CONTROL});
    EXPECT_EQ(multi->GetText(), L"line1\nline2\nx\ny");
    // More lines than the field shows: the caret's line scrolls into view, and back.
    Key(ui::VK_RETURN);
    Key(ui::VK_RETURN);
    Key(ui::VK_RETURN);
    Chars(L"last");
    const ui::UiRect mrc = multi->GetPos();
    const int len = static_cast<int>(multi->GetText().size());
    EXPECT_LT(multi->PosFromChar(len).y, mrc.bottom);
    EXPECT_LT(multi->PosFromChar(0).y, mrc.top);
    Key(ui::VK_HOME, {ui::VK_CONTROL});
    EXPECT_GT(multi->PosFromChar(0).y, mrc.top);
    EXPECT_GT(multi->PosFromChar(len).y, mrc.bottom);
    // The wheel scrolls the lines without moving the caret.
    ASSERT_TRUE(driver->Scroll(form, L"edit_multi", -1));
    EXPECT_LT(multi->PosFromChar(0).y, mrc.top);
    EXPECT_EQ(multi->GetCaretPos(), 0);

    ASSERT_TRUE(driver->Click(form, L"edit_plain"));
    Key(ui::VK_END);
    Key(ui::VK_KEY_V, {ui::VK_CONTROL});
    EXPECT_EQ(driver->Text(form, L"edit_plain"), L"abcxy");
}

// A field may go from its own handlers (an in-place edit that ends with Enter, a field
// replaced as soon as it is typed in); the key that did it leaves nothing behind.
TEST_F(RichEditTest, AFieldItsOwnHandlerRemovesTakesNoFurtherPartInTheKey) {
    struct Case {
        const wchar_t* name;
        ui::EventType event;
        ui::UINT msg;
        ui::WPARAM key;
    };
    const Case cases[] = {
        {L"edit_plain", ui::kEventReturn, ui::WM_KEYDOWN, ui::VK_RETURN},
        {L"edit_short", ui::kEventTextChange, ui::WM_CHAR, L'x'},
        {L"edit_number", ui::kEventTextChange, ui::WM_KEYDOWN, ui::VK_BACK},
    };
    for (const Case& c : cases) {
        ui::RichEdit* edit = Edit(c.name);
        ASSERT_NE(edit, nullptr);
        edit->SetText(L"12");
        edit->SetFocus();
        ASSERT_EQ(form->GetFocus(), edit);
        bool removed = false;
        edit->AttachEvent(c.event, [&removed, edit](ui::EventArgs*) {
            removed = edit->GetParent()->Remove(edit);
            return true;
        });
        Send(c.msg, c.key);
        EXPECT_TRUE(removed) << WideToUtf8(c.name);
        EXPECT_EQ(form->FindControl(c.name), nullptr);
        EXPECT_EQ(form->GetFocus(), nullptr);
        driver->RunUntilIdle();
    }
}

TEST_F(RichEditTest, PaintsPromptSelectionAndABlinkingCaretThatStaysInView) {
    ui::WindowRenderer renderer(*form);
    renderer.Render();
    const ui::Bitmap& b = renderer.GetBitmap();
    ui::RichEdit* edit = Edit(L"edit_plain");
    const ui::UiRect rc = edit->GetPos();
    const ui::UiRect shadow = form->GetShadowCorner();
    auto count = [&](const ui::UiRect& r, auto&& test) {
        return ui_test::CountPixels(b, static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                                    static_cast<int>(r.bottom), test);
    };
    (void)shadow;
    auto green = [](uint32_t c) { return ((c >> 8) & 0xFF) > 120 && ((c >> 16) & 0xFF) < 100 && (c & 0xFF) < 100; };
    EXPECT_GT(count(rc, green), 10) << "the prompt shows while the field is empty";

    ASSERT_TRUE(driver->Type(form, L"edit_plain", L"hello world"));
    renderer.Render();
    EXPECT_EQ(count(rc, green), 0) << "no prompt once there is text";
    // The caret: a one-pixel column at the caret position, gone while the blink is off.
    auto caret_column = [&] {
        const UiPoint p = edit->PosFromChar(edit->GetCaretPos());
        return ui::UiRect(p.x - 1, p.y - 4, p.x + 2, p.y + 4);
    };
    EXPECT_GT(count(caret_column(), ui_test::IsDark), 5);
    driver->Advance(std::chrono::milliseconds(500));
    renderer.Render();
    EXPECT_EQ(count(caret_column(), ui_test::IsDark), 0);
    driver->Advance(std::chrono::milliseconds(500));
    renderer.Render();
    EXPECT_GT(count(caret_column(), ui_test::IsDark), 5);

    // A selection made with the mouse is highlighted over the selected characters only.
    auto highlight = [](uint32_t c) { return c == 0xFFADD6FFu; };
    Drag(edit->PosFromChar(6), edit->PosFromChar(11));
    renderer.Render();
    const UiPoint p6 = edit->PosFromChar(6);
    EXPECT_GT(count(ui::UiRect(p6.x + 1, rc.top, rc.right, rc.bottom), highlight), 50);
    EXPECT_EQ(count(ui::UiRect(rc.left, rc.top, p6.x - 1, rc.bottom), highlight), 0);

    // A line longer than the field scrolls to keep the caret in view, and back.
    ASSERT_TRUE(driver->Type(form, L"edit_short", L"0123456789abcdefghij"));
    ui::RichEdit* shorter = Edit(L"edit_short");
    const ui::UiRect src = shorter->GetPos();
    EXPECT_LE(shorter->PosFromChar(20).x, src.right);
    EXPECT_GE(shorter->PosFromChar(20).x, src.left);
    EXPECT_LT(shorter->PosFromChar(0).x, src.left);
    renderer.Render();
    {
        const UiPoint p = shorter->PosFromChar(20);
        EXPECT_GT(count(ui::UiRect(p.x - 1, p.y - 4, p.x + 2, p.y + 4), ui_test::IsDark), 5);
    }
    // Clicking near the right edge reaches the characters scrolled into view.
    driver->ClickAt(form, shorter->PosFromChar(19));
    EXPECT_EQ(shorter->GetCaretPos(), 19);
    Key(ui::VK_HOME);
    EXPECT_GE(shorter->PosFromChar(0).x, src.left);
    EXPECT_GT(shorter->PosFromChar(20).x, src.right);
}

TEST_F(RichEditTest, ClicksCaretAndSelectionShareOneLayoutPerChangeOnMultiLineCjkText) {
    ui::RichEdit* edit = Edit(L"edit_multi");
    const std::wstring text = L"第一行abc\n中文混排 text 第二行\nthird";
    edit->SetText(text);
    ui::WindowRenderer renderer(*form);
    renderer.Render();
    const uint64_t built = ui::TextLayout::BuildCount();

    // A click before each character puts the caret there, on every line and script.
    for (int i : {0, 2, 3, 6, 7, 9, 11, 16, 19, 20, 23, static_cast<int>(text.size())}) {
        driver->ClickAt(form, edit->PosFromChar(i));
        EXPECT_EQ(edit->GetCaretPos(), i) << "click before character " << i;
    }
    // Past the end of a line: the end of that line, before its break; below the text: its last line.
    const ui::UiRect rc = edit->GetPos();
    driver->ClickAt(form, UiPoint{rc.right - 3, edit->PosFromChar(1).y});
    EXPECT_EQ(edit->GetCaretPos(), 6);
    driver->ClickAt(form, UiPoint{rc.right - 3, edit->PosFromChar(8).y});
    EXPECT_EQ(edit->GetCaretPos(), 20);
    // Up and Down keep the column across lines of mixed widths; Home and End stay on the line.
    edit->SetSel(9, 9);
    Key(ui::VK_UP);
    EXPECT_LE(std::abs(edit->PosFromChar(edit->GetCaretPos()).x - edit->PosFromChar(9).x), 14.0);
    EXPECT_LT(edit->GetCaretPos(), 7);
    edit->SetSel(9, 9);
    Key(ui::VK_END, {ui::VK_SHIFT});
    EXPECT_EQ(edit->GetSelText(), L"混排 text 第二行");
    Key(ui::VK_HOME);
    EXPECT_EQ(edit->GetCaretPos(), 7);
    // A drag across a line break selects both lines' parts and paints them.
    Drag(edit->PosFromChar(4), edit->PosFromChar(9));
    EXPECT_EQ(edit->GetSelText(), L"bc\n中文");
    renderer.Render();
    driver->Advance(std::chrono::seconds(3));  // six caret blinks, each a repaint
    renderer.Render();
    EXPECT_EQ(ui::TextLayout::BuildCount(), built) << "no layout without a change";

    // A change is laid out once, however many questions and repaints follow.
    Chars(L"Z");
    for (int i = 0; i < 20; ++i) edit->CharFromPos(edit->PosFromChar(i));
    renderer.Render();
    driver->Advance(std::chrono::seconds(1));
    renderer.Render();
    EXPECT_EQ(ui::TextLayout::BuildCount(), built + 1);
    EXPECT_EQ(edit->GetText(), L"第一行aZ混排 text 第二行\nthird");
}

}  // namespace

// Typing, deleting and pasting in the middle of a long text lay out again only a stretch
// around the change, however long the text, on one line and wrapped; clicks still land.
TEST_F(RichEditTest, AChangeOfALongTextLaysOutOnlyAStretchAroundIt) {
    std::wstring text;
    for (int i = 0; i < 5000; ++i) {
        text += L"云手机设备号ab CPH-DEV-0002 copy 复 ok.";
        if (i % 1000 == 999) text += L"\n";  // a few paragraphs of 36,000 characters
    }
    const size_t mid = text.size() / 2;
    ui::WindowRenderer renderer(*form);
    for (const wchar_t* name : {L"edit_plain", L"edit_multi"}) {
        SCOPED_TRACE(testing::Message() << "field " << name);
        ui::RichEdit* edit = Edit(name);
        driver->ClickAt(form, edit->PosFromChar(0));
        const uint64_t before_paste = ui::TextLayout::CharsLaidOut();
        clipboard->text = text;
        Key(ui::VK_KEY_V, {ui::VK_CONTROL});
        renderer.Render();
        // One line lays out what is shown (and its start); wrapping needs all of it.
        if (edit->IsMultiLine())
            EXPECT_GE(ui::TextLayout::CharsLaidOut() - before_paste, text.size());
        else
            EXPECT_LT(ui::TextLayout::CharsLaidOut() - before_paste, 20000u);
        const std::wstring pasted = edit->GetText();  // a one-line field drops the line breaks
        edit->SetSel(static_cast<int>(mid), static_cast<int>(mid));
        renderer.Render();
        const uint64_t built = ui::TextLayout::BuildCount(), chars = ui::TextLayout::CharsLaidOut();

        Chars(L"x");
        renderer.Render();
        Key(ui::VK_BACK);
        Key(ui::VK_BACK);
        renderer.Render();
        clipboard->text = L"粘贴 paste";
        Key(ui::VK_KEY_V, {ui::VK_CONTROL});
        renderer.Render();
        // Two backspaces before a repaint are laid out together.
        EXPECT_EQ(ui::TextLayout::BuildCount(), built + 3) << "each change updates the one layout";
        EXPECT_LT(ui::TextLayout::CharsLaidOut() - chars, 20000u) << "of " << text.size() << " characters";

        std::wstring want = pasted;
        want.replace(mid - 1, 1, L"粘贴 paste");
        const std::wstring got = edit->GetText();
        EXPECT_TRUE(got == want) << "the text around the change: " << WideToUtf8(got.substr(mid - 20, 40));
        driver->ClickAt(form, edit->PosFromChar(static_cast<int>(mid + 3)));
        EXPECT_EQ(edit->GetCaretPos(), static_cast<int>(mid + 3));
        edit->SetText(L"");
    }
}
