#include "main/phone_filter.h"

#include <gtest/gtest.h>

#include "main/pad_stats.h"

namespace {

struct Phone {
    const char* code;
    const char* name;
    const char* id;
    const char* system;
    const char* tier;
    int maintenance;
};

UserData Store(std::initializer_list<Phone> phones) {
    UserData store;
    for (const Phone& p : phones) {
        auto pad = std::make_shared<PadInfo>();
        pad->instanceCode = p.code;
        pad->instanceName = p.name;
        pad->instanceId = p.id;
        pad->deviceVersionCode = p.system;
        pad->vipCode = p.tier;
        pad->maintenanceStatus = p.maintenance;
        store.padInfos[p.code] = pad;
        store.orderedCodes.push_back(p.code);
    }
    return store;
}

std::vector<std::string> Shown(const UserData& store) {
    std::vector<std::string> shown;
    for (const std::string& code : store.orderedCodes) {
        if (store.padInfos.at(code)->shown) shown.push_back(code);
    }
    return shown;
}

TEST(PhoneFilter, SearchTextTimesCombos) {
    UserData store = Store({{"C1", "Game-Phone", "D100", "V12", "VIP1", 0},
                            {"C2", "office", "D200", "V10", "VIP4", 1},
                            {"C3", "a.b*", "D300", "V8", "SVIP", 0},
                            {"C4", "手机一号", "D400", "V12", "", 0}});
    struct Case {
        SearchFilter filter;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {{"", 0, 0, 0}, {"C1", "C2", "C3", "C4"}},
        {{"game", 0, 0, 0}, {"C1"}},  // ASCII case folded
        {{"GAME-p", 0, 0, 0}, {"C1"}},
        {{"D200", 0, 0, 0}, {"C2"}},  // device number, whole
        {{"D2", 0, 0, 0}, {}},        // a part of the device number is not enough
        {{"C3", 0, 0, 0}, {"C3"}},    // instance code
        {{"*", 0, 0, 0}, {"C3"}},     // literal, never a pattern
        {{".", 0, 0, 0}, {"C3"}},
        {{"一号", 0, 0, 0}, {"C4"}},
        {{"", 1, 0, 0}, {"C1", "C4"}},
        {{"", 3, 0, 0}, {"C3"}},
        {{"", 0, 4, 0}, {"C2"}},
        {{"", 0, 5, 0}, {"C3", "C4"}},  // the last tier row: any other code
        {{"", 0, 0, 1}, {"C1", "C3", "C4"}},
        {{"", 0, 0, 2}, {"C2"}},
        {{"phone", 1, 1, 1}, {"C1"}},
        {{"phone", 2, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.text + " " + std::to_string(c.filter.system) + std::to_string(c.filter.tier) +
                     std::to_string(c.filter.status));
        for (auto& [code, pad] : store.padInfos) pad->ticked = true;
        ApplySearch(store, c.filter);
        EXPECT_EQ(Shown(store), c.shown);
        for (auto& [code, pad] : store.padInfos) EXPECT_FALSE(pad->ticked);
    }
}

TEST(PhoneFilter, TickRecountAppliesActionsAndCounts) {
    UserData store = Store({{"A", "a", "1", "", "", 0}, {"B", "b", "2", "", "", 0}, {"C", "c", "3", "", "", 0}});
    // nothing displayed before or after: no counts
    EXPECT_FALSE(RecountTicks(store, nullptr).has_value());

    store.padInfos["A"]->shown = true;
    store.padInfos["B"]->shown = true;
    const TickAction tickShown{3, true};
    auto counts = RecountTicks(store, &tickShown);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->ticked, 2);
    EXPECT_EQ(counts->shownTicked, 2);
    EXPECT_EQ(store.displayedCodes, (std::vector<std::string>{"A", "B"}));

    const TickAction invert{2, false};
    store.padInfos["A"]->ticked = false;
    counts = RecountTicks(store, &invert);
    EXPECT_TRUE(store.padInfos["A"]->ticked);
    EXPECT_FALSE(store.padInfos["B"]->ticked);
    EXPECT_FALSE(store.padInfos["C"]->ticked);  // not shown: left alone
    EXPECT_EQ(counts->ticked, 1);

    const TickAction all{1, true};
    counts = RecountTicks(store, &all);
    EXPECT_EQ(counts->ticked, 3);
    EXPECT_EQ(counts->displayed, 3);  // C is displayed because it is ticked
    EXPECT_EQ(counts->shown, 2);
    EXPECT_EQ(store.displayedCodes, (std::vector<std::string>{"A", "B", "C"}));

    const TickAction none{1, false};
    store.padInfos["A"]->shown = false;
    store.padInfos["B"]->shown = false;
    counts = RecountTicks(store, &none);  // displayed before, empty now: still counted
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->displayed, 0);
    EXPECT_FALSE(RecountTicks(store, nullptr).has_value());
}

TEST(PhoneFilter, StatsOfTheTickedPhones) {
    UserData store = Store({{"A", "a", "1", "", "", 0},
                            {"B", "b", "2", "", "", 0},
                            {"C", "坏机", "3", "", "", 0},
                            {"D", "d", "4", "", "", 0}});
    for (const char* code : {"A", "B", "C"}) store.padInfos[code]->ticked = true;
    store.padInfos["A"]->shown = true;
    store.padInfos["D"]->shown = true;
    store.padInfos["B"]->id = 22;
    store.padInfos["B"]->isAuthorized = 1;
    store.padInfos["C"]->overSoldDevice = true;
    store.syncOn = true;
    store.syncMasterCode = "A";
    PadStats stats;
    stats.CollectFrom(store);
    EXPECT_EQ(stats.masterCode, "A");
    EXPECT_EQ(stats.firstCode, "B");
    EXPECT_EQ(stats.firstId, 22);
    EXPECT_EQ(stats.faultyName, L"坏机");
    EXPECT_EQ(stats.shownCount, 2);
    EXPECT_EQ(stats.tickedCount, 3);
    EXPECT_EQ(stats.shownTickedCount, 1);
    EXPECT_EQ(stats.ownTickedCount, 2);

    store.syncOn = false;  // without group control the master is just the first ticked phone
    PadStats off;
    off.CollectFrom(store);
    EXPECT_TRUE(off.masterCode.empty());
    EXPECT_EQ(off.firstCode, "A");
}

}  // namespace
