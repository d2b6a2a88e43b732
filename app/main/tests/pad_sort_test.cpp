#include "main/pad_sort.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Pads = std::unordered_map<std::string, std::shared_ptr<PadInfo>>;

// Records named after their codes, with the derived sort keys the list computes.
Pads Records(const std::vector<std::pair<std::string, std::string>>& codeAndName) {
    Pads pads;
    for (const auto& [code, name] : codeAndName) {
        auto pad = std::make_shared<PadInfo>();
        pad->instanceCode = code;
        pad->instanceName = name;
        pad->UpdateDerivedState();
        pads[code] = pad;
    }
    return pads;
}

std::vector<std::string> Sorted(int mode, std::vector<std::string> codes, const Pads& pads) {
    SortPadCodes(mode, codes, pads);
    return codes;
}

TEST(PadSort, ModesOrderAsTheMenuSays) {
    Pads pads = Records({{"c10", "phone10"}, {"c9", "phone9"}, {"c9a", "phone9a"}, {"cx", "a-3x"}, {"c2", "a2"}});
    // equal keys keep their order: phone9 before phone9a, both 9
    EXPECT_EQ(Sorted(kSortNumber, {"c10", "c9", "c9a"}, pads), (std::vector<std::string>{"c9", "c9a", "c10"}));
    EXPECT_EQ(Sorted(kSortNumber, {"c9a", "c10", "c9"}, pads), (std::vector<std::string>{"c9a", "c9", "c10"}));
    EXPECT_EQ(Sorted(kSortPrefixNumber, {"c2", "cx"}, pads), (std::vector<std::string>{"cx", "c2"}));  // -3 before 2
    // device name: equal service texts go by number, others by name
    EXPECT_EQ(Sorted(kSortDeviceName, {"c9a", "c10", "c9"}, pads), (std::vector<std::string>{"c9a", "c9", "c10"}));
    pads["c9a"]->strSort = "x";
    EXPECT_EQ(Sorted(kSortDeviceName, {"c9a", "c10", "c9"}, pads), (std::vector<std::string>{"c9", "c10", "c9a"}));
    pads["c9a"]->strSort.clear();

    pads["c10"]->expireSeconds = 50;
    pads["c9"]->expireSeconds = -1;
    pads["c9a"]->expireSeconds = 50;
    EXPECT_EQ(Sorted(kSortRemainTime, {"c9a", "c10", "c9"}, pads), (std::vector<std::string>{"c9", "c9a", "c10"}));
    pads["c10"]->displayState = kDisplayMaintenance;
    pads["c9"]->displayState = kDisplayOwn;
    pads["c9a"]->displayState = kDisplayExpiring;
    EXPECT_EQ(Sorted(kSortStatus, {"c10", "c9", "c9a"}, pads), (std::vector<std::string>{"c9a", "c9", "c10"}));
}

TEST(PadSort, DefaultModeAndUnknownModes) {
    Pads pads = Records({{"a", "alpha"}, {"b", "beta"}, {"c", "gamma"}, {"d", "delta"}});
    pads["a"]->strSort = "xx";
    pads["b"]->strSort = "yy";  // both longer than 1: the higher name first
    pads["c"]->strSort = "1";
    pads["d"]->strSort = "2";  // one-character texts: the higher text first
    EXPECT_TRUE(ComparePads(kSortDefault, *pads["b"], *pads["a"]));
    EXPECT_TRUE(ComparePads(kSortDefault, *pads["d"], *pads["c"]));
    pads["c"]->strSort = "2";
    pads["c"]->nameNumber = 1;
    pads["d"]->nameNumber = 2;  // equal texts: the smaller number first
    EXPECT_TRUE(ComparePads(kSortDefault, *pads["c"], *pads["d"]));
    for (int unknown : {-1, 6, 99}) {
        EXPECT_EQ(ComparePads(unknown, *pads["b"], *pads["a"]), ComparePads(kSortDefault, *pads["b"], *pads["a"]));
    }
    // UTF-8 texts compare as bytes: a lead byte above 0x7F sorts after ASCII.
    PadInfo ascii, chinese;
    ascii.instanceName = "z";
    chinese.instanceName = "云";
    ascii.strSort = "ab";
    chinese.strSort = "ac";
    EXPECT_TRUE(ComparePads(kSortDefault, chinese, ascii));
}

TEST(PadSort, AComparatorCycleStillEndsWithEveryCode) {
    // Mode 0 is no strict order: strSort "ab" vs "b" goes by name, "b" vs "c" by text, so
    // these three form a cycle. The sort must end and keep each code exactly once.
    Pads pads = Records({{"p", "m"}, {"q", "n"}, {"r", "o"}});
    pads["p"]->strSort = "ab";
    pads["q"]->strSort = "bc";
    pads["r"]->strSort = "c";
    std::vector<std::string> codes;
    for (int i = 0; i < 60; ++i) codes.push_back(std::string(1, "pqr"[i % 3]));
    codes.push_back("missing");  // no record: sorts as an empty one
    std::vector<std::string> sorted = Sorted(kSortDefault, codes, pads);
    std::sort(codes.begin(), codes.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, codes);
}

}  // namespace
