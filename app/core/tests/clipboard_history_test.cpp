#include "core/model/clipboard_history.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::wstring> Texts(const std::vector<ClipboardEntry>& history) {
    std::vector<std::wstring> texts;
    for (const ClipboardEntry& e : history) texts.push_back(e.text);
    return texts;
}

TEST(ClipboardHistory, IdsGrowEmptyTextsAreSkippedAndTheCapDropsTheOldestUnpinned) {
    std::vector<ClipboardEntry> history;
    AppendClipboardEntry(history, L"");
    EXPECT_TRUE(history.empty());
    for (int i = 0; i < static_cast<int>(kClipboardHistoryCap); ++i) AppendClipboardEntry(history, std::to_wstring(i));
    ASSERT_EQ(history.size(), kClipboardHistoryCap);
    EXPECT_GE(history.front().id, 1);
    for (std::size_t i = 1; i < history.size(); ++i) EXPECT_GT(history[i].id, history[i - 1].id);

    // The two oldest pinned: the third oldest makes room.
    history[0].pinned = history[1].pinned = true;
    AppendClipboardEntry(history, L"new");
    ASSERT_EQ(history.size(), kClipboardHistoryCap);
    EXPECT_EQ(history[0].text, L"0");
    EXPECT_EQ(history[1].text, L"1");
    EXPECT_EQ(history[2].text, L"3");
    EXPECT_EQ(history.back().text, L"new");

    // Every entry pinned: nothing is dropped.
    for (ClipboardEntry& e : history) e.pinned = true;
    AppendClipboardEntry(history, L"over");
    EXPECT_EQ(history.size(), kClipboardHistoryCap + 1);
    EXPECT_FALSE(history.back().pinned);
}

TEST(ClipboardHistory, SortPutsPinnedLastAndClearKeepsThem) {
    std::vector<ClipboardEntry> history = {
        {5, false, L"e"}, {2, true, L"b"}, {1, false, L"a"}, {4, true, L"d"}, {3, false, L"c"}};
    SortClipboardHistory(history);
    EXPECT_EQ(Texts(history), (std::vector<std::wstring>{L"a", L"c", L"e", L"b", L"d"}));
    ClearUnpinnedClipboardEntries(history);
    EXPECT_EQ(Texts(history), (std::vector<std::wstring>{L"b", L"d"}));
}

}  // namespace
