#include "devices/board_form.h"

#include <cstdlib>
#include "devices/tests/devices_test_env.h"
#include "devices/tests/window_double.h"

#include "base/text_convert.h"
#include "core/model/clipboard_history.h"
#include "devices/board_item.h"
#include "ui/control/checkbox.h"

namespace {

using devices_test::DevicesTest;
using devices_test::WindowDouble;

class BoardTest : public DevicesTest {
protected:
    void SetUp() override {
        DevicesTest::SetUp();
        main = WindowDouble::Open(L"MainDouble");
        pad = WindowDouble::Open(L"PadDouble");
        ASSERT_TRUE(main && pad);
    }
    BoardForm* Open() {
        BoardPaste paste;
        paste.pasteText = [this](const std::string& text) { texts.push_back(text); };
        paste.pasteOrdered = [this](const std::vector<std::string>& lines) { ordered.push_back(lines); };
        BoardForm* form = ShowBoardForm(main->GetHWND(), pad->GetHWND(), "CPH-DEV-0001", std::move(paste));
        driver->RunUntilIdle();
        return form;
    }
    // Entries 1 to n with their numbers as text; the listed ones pinned.
    static void History(int n, std::initializer_list<int> pinned) {
        auto& history = UserData::GetInstance().clipboardHistory;
        history.clear();
        for (int i = 1; i <= n; ++i) history.push_back(ClipboardEntry{i, false, std::to_wstring(i)});
        for (int id : pinned) history[id - 1].pinned = true;
    }
    static std::wstring HistoryText() {
        std::wstring out;
        for (const auto& e : UserData::GetInstance().clipboardHistory) out += e.text + (e.pinned ? L"*" : L"") + L" ";
        return out;
    }
    ui::ListBox* List(BoardForm* form) { return dynamic_cast<ui::ListBox*>(driver->Find(form, L"history_list")); }
    BoardItem* Row(BoardForm* form, const std::wstring& text) {
        ui::ListBox* list = List(form);
        for (std::size_t i = 0; i < list->GetCount(); ++i) {
            auto* row = dynamic_cast<BoardItem*>(list->GetItemAt(i));
            if (row && row->entryText() == text) return row;
        }
        return nullptr;
    }
    // The rows as the user sees them: text, "*" when locked, "<" on the ticked row.
    std::wstring Rows(BoardForm* form) {
        std::wstring out;
        ui::ListBox* list = List(form);
        for (std::size_t i = 0; i < list->GetCount(); ++i) {
            auto* row = dynamic_cast<BoardItem*>(list->GetItemAt(i));
            out += row->entryText() + (row->FindSubControl(L"cb_lock")->IsSelected() ? L"*" : L"") +
                   (row->optionFlag()->IsSelected() ? L"<" : L"") + L" ";
        }
        return out;
    }
    void Lock(BoardForm* form, const std::wstring& text) {
        BoardItem* row = Row(form, text);
        ASSERT_NE(row, nullptr);
        ui::Control* lock = row->FindSubControl(L"cb_lock");
        lock->SetName(L"lock_under_test");
        ASSERT_TRUE(driver->Click(form, L"lock_under_test"));
        lock->SetName(L"cb_lock");
    }

    WindowDouble* main = nullptr;
    WindowDouble* pad = nullptr;
    std::vector<std::string> texts;
    std::vector<std::vector<std::string>> ordered;
};

TEST_F(BoardTest, PinnedEntriesComeFirstAndEachGroupNewestFirst) {
    History(5, {2, 4});
    BoardForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Rows(form), L"4*< 2* 5 3 1 ");
    EXPECT_EQ(HistoryText(), L"1 3 5 2* 4* ") << "the shared history is sorted in place";
    EXPECT_EQ(form->currentText(), L"4");
    ASSERT_TRUE(driver->Click(form, L"btn_paste"));
    EXPECT_EQ(texts, (std::vector<std::string>{"4"}));

    // Pinning moves the row up among the pinned and selects it; unpinning moves it back.
    Lock(form, L"3");
    EXPECT_EQ(Rows(form), L"4* 3*< 2* 5 1 ");
    EXPECT_EQ(HistoryText(), L"1 5 2* 3* 4* ");
    EXPECT_EQ(form->currentText(), L"3");
    Lock(form, L"4");
    EXPECT_EQ(Rows(form), L"3* 2* 5 4< 1 ");
    EXPECT_EQ(HistoryText(), L"1 4 5 2* 3* ");

    // An entry the main window dropped meanwhile: the row still moves, no entry changes.
    auto& history = UserData::GetInstance().clipboardHistory;
    std::erase_if(history, [](const ClipboardEntry& e) { return e.id == 5; });
    Lock(form, L"5");
    EXPECT_EQ(Rows(form), L"5*< 3* 2* 4 1 ");
    EXPECT_EQ(HistoryText(), L"1 4 2* 3* ");

    // Clearing keeps the pinned entries and selects the newest of them.
    ASSERT_TRUE(driver->Click(form, L"btn_clear"));
    EXPECT_EQ(HistoryText(), L"2* 3* ");
    EXPECT_EQ(Rows(form), L"3*< 2* ");
    EXPECT_EQ(form->currentText(), L"3");

    // Nothing pinned: empty, and nothing to paste.
    Lock(form, L"3");
    Lock(form, L"2");
    ASSERT_TRUE(driver->Click(form, L"btn_clear"));
    EXPECT_EQ(Rows(form), L"");
    EXPECT_EQ(form->currentText(), L"");
    ASSERT_TRUE(driver->Click(form, L"btn_paste"));
    EXPECT_EQ(texts.size(), 1u);

    // The board goes with its phone window.
    pad->DestroyWindow();
    driver->RunUntilIdle();
    EXPECT_EQ(nim_comp::WindowsManager::GetInstance()->GetWindow(L"BoardForm", L"BoardForm"), nullptr);
}

TEST_F(BoardTest, CountsDevicesAndLinesAndPastesTheBox) {
    History(0, {});
    BoardForm* form = Open();
    EXPECT_EQ(driver->Text(form, L"label_device_count"), L"设备数量：1");
    EXPECT_TRUE(main->syncAsks.empty()) << "group control is off";
    UserData::GetInstance().syncOn = true;
    main->syncTargets = 3;
    BoardForm* synced = Open();
    EXPECT_EQ(driver->Text(synced, L"label_device_count"), L"设备数量：4");
    EXPECT_EQ(main->syncAsks, (std::vector<std::string>{"CPH-DEV-0001"}));

    // Empty box: nothing goes.
    ASSERT_TRUE(driver->Click(synced, L"btn_paste_batch"));
    ASSERT_TRUE(driver->Click(synced, L"btn_paste_batch_order"));
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(ordered.empty());

    auto* box = dynamic_cast<ui::RichEdit*>(driver->Find(synced, L"richedit_paste"));
    box->SetText(L"a\r\r b\n");
    ASSERT_TRUE(driver->Type(synced, L"richedit_paste", L"c"));
    EXPECT_EQ(driver->Text(synced, L"label_paste_count"), L"当前行数：3");
    box->SetText(L"a\r\r b\n");
    ASSERT_TRUE(driver->Click(synced, L"btn_paste_batch_order"));
    EXPECT_EQ(ordered, (std::vector<std::vector<std::string>>{{"a", " b"}}));
    EXPECT_EQ(box->GetText(), L"a\r\r b\n") << "nothing was selected, nothing is cleared";

    // The whole text, then only the selected part is cleared.
    box->SetSel(0, 1);
    ASSERT_TRUE(driver->Click(synced, L"btn_paste_batch"));
    EXPECT_EQ(texts, (std::vector<std::string>{"a\r\r b\n"}));
    EXPECT_EQ(box->GetText(), L"\r\r b\n");
}

}  // namespace

namespace {

TEST_F(BoardTest, ARowShowsOneLineCutInsideItsColumnAndPastesTheWholeEntry) {
    // A megabyte of many lines, and a short entry to compare the boxes with.
    std::wstring big;
    while (big.size() < 720000) big += L"云手机设备号 CPH-DEV-0002 第一段内容\n";
    auto& history = UserData::GetInstance().clipboardHistory;
    history.clear();
    history.push_back(ClipboardEntry{1, false, L"1"});
    history.push_back(ClipboardEntry{2, false, big});
    BoardForm* form = Open();
    ASSERT_NE(form, nullptr);
    BoardItem* row = Row(form, big);
    BoardItem* shortRow = Row(form, L"1");
    ASSERT_TRUE(row && shortRow);

    auto* label = dynamic_cast<ui::Label*>(row->FindSubControl(L"label_content"));
    ASSERT_NE(label, nullptr);
    const std::wstring shown = label->GetText();
    EXPECT_EQ(shown.find(L'\n'), std::wstring::npos) << "one line";
    EXPECT_LE(shown.size(), 300u) << "a row never lays out the whole megabyte";
    EXPECT_EQ(shown.substr(0, 20), std::wstring(L"云手机设备号 CPH-DEV-0002 第一段内容 ").substr(0, 20));

    // Drawn once, by the label alone (the row drawing its own copy of the text gave two
    // overlapping runs), cut with "…" inside the label's column instead of over the boxes.
    EXPECT_EQ(row->GetText(), L"") << "the row has no text of its own to draw";
    EXPECT_NE(label->GetTextStyle() & ui::DT_END_ELLIPSIS, 0u);
    EXPECT_EQ(label->GetTextStyle() & ui::DT_NOCLIP, 0u);
    EXPECT_TRUE(label->IsSingleLine());

    // The whole entry is what the row gives to a paste.
    ASSERT_TRUE(driver->SelectItem(form, L"history_list", 1));
    EXPECT_EQ(form->currentText(), L"1");
    ASSERT_TRUE(driver->SelectItem(form, L"history_list", 0));
    EXPECT_EQ(form->currentText(), big);
    ASSERT_TRUE(driver->Click(form, L"btn_paste"));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].size(), WideToUtf8(big).size());
}

}  // namespace
