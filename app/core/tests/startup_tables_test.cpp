#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <set>
#include <string>

#include "core/model/startup_tables.h"

namespace {

std::wstring Lower(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return out;
}

TEST(StartupTables, WindowClassNamesAreDistinctAndComplete) {
  const auto& all = window_class::All();
  std::set<std::wstring_view> distinct(all.begin(), all.end());
  EXPECT_EQ(distinct.size(), 30u);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                             [](std::wstring_view a, std::wstring_view b) { return Lower(a) < Lower(b); }));
  // Names the window registry is asked for by the first windows and by peers that look
  // up the main window; the case of the odd one out is part of its name.
  EXPECT_EQ(std::wstring_view(window_class::LoginForm), L"LoginForm");
  EXPECT_EQ(std::wstring_view(window_class::UpdateForm), L"UpdateForm");
  EXPECT_EQ(std::wstring_view(window_class::MainForm), L"MainForm");
  EXPECT_EQ(std::wstring_view(window_class::oneKeyNewPadForm), L"oneKeyNewPadForm");
  EXPECT_EQ(std::wstring_view(window_class::NewYearGroupBuyingCountDownForm), L"NewYearGroupBuyingCountDownForm");
  EXPECT_EQ(std::wstring_view(window_class::VerifyFormEx), L"VerifyFormEx");
  EXPECT_TRUE(distinct.count(L"VerifyForm"));
}

TEST(StartupTables, QualityLevelNamesByLevel) {
  const std::pair<int, std::wstring_view> cases[] = {
      {1, L"超清"}, {2, L"高清"}, {3, L"标清"}, {4, L"流畅"}, {5, L"极速"}, {0, L""}, {6, L""}, {-1, L""},
  };
  for (const auto& [level, name] : cases) EXPECT_EQ(QualityLevelName(level), name) << "level " << level;
}

TEST(StartupTables, WeekdaysStartOnMonday) {
  EXPECT_EQ(kWeekdayNames.front(), L"周一");
  EXPECT_EQ(kWeekdayNames[5], L"周六");
  EXPECT_EQ(kWeekdayNames.back(), L"周日");
}

}  // namespace
