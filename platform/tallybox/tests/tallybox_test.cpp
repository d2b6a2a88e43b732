#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tallybox/tallybox.h"
#include "testsupport/scratch_dir.h"

namespace {

using tallybox::ITallybox;

TEST(Tallybox, InstancesByIdFromOne) {
    auto collector = ITallybox::GetCollectInstance(true);
    ASSERT_TRUE(collector);
    EXPECT_EQ(ITallybox::GetCollectInstance(false), collector);
    int first = 0;
    int second = 0;
    ASSERT_EQ(collector->InsertInstanceInfo(first, "inst-1", "s-1", 1, "websocket"), 0);
    ASSERT_EQ(collector->InsertInstanceInfo(second, "inst-2", "s-2", 0, "websocket"), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(collector->UpdateInstanceSessionId(first, "s-1b"), 0);
    EXPECT_EQ(collector->UpdateInstanceSessionId(9, "s"), -1);
    EXPECT_EQ(collector->DeleteInstanceInfo(first), 0);
    EXPECT_EQ(collector->DeleteInstanceInfo(first), -1);
    EXPECT_EQ(collector->UpdateInstanceSessionId(first, "s"), -1);
    EXPECT_EQ(collector->DeleteInstanceInfo(0), -1);
}

TEST(Tallybox, ReportsGoToTheOneDeliveryWithTheLastType) {
    auto collector = ITallybox::GetCollectInstance(true);
    auto report = std::make_shared<tallybox::CollectInfo>();
    report->sessionId = "s-1";
    EXPECT_EQ(collector->ReportInstanceInfo(report), -1);  // no delivery yet: dropped

    std::vector<std::string> delivered;
    EXPECT_TRUE(ITallybox::SetDelivery([&](const tallybox::CollectInfo& info, const std::string& type) {
        delivered.push_back(info.sessionId + "/" + type);
    }));
    EXPECT_FALSE(ITallybox::SetDelivery([](const tallybox::CollectInfo&, const std::string&) {}));
    collector->RegisterSdkType("depotkit");
    collector->RegisterSdkType("palmkit");
    EXPECT_EQ(collector->ReportInstanceInfo(report), 0);
    EXPECT_EQ(collector->ReportInstanceInfo(nullptr), -1);
    EXPECT_EQ(delivered, std::vector<std::string>{"s-1/palmkit"});
}

TEST(Tallybox, TestHookReplacesTheCollector) {
    ITallybox::SetCollectInstanceForTesting(nullptr);
    EXPECT_FALSE(ITallybox::GetCollectInstance(false));
    EXPECT_TRUE(ITallybox::GetCollectInstance(true));
}

TEST(Tallybox, CoreHappenWritesARecordBesideTheDump) {
    testsupport::ScratchDir dir;
    const std::string dump = (dir / "depotkit_1_2.dmp").string();
    ITallybox::CoreHappen(dump.c_str());
    EXPECT_EQ(testsupport::ReadAll(dump + ".core"), "core happen: " + dump + "\n");
    ITallybox::CoreHappen(nullptr);  // nothing to announce
}

}  // namespace
