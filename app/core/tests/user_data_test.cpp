#include "core/model/user_data.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

PackageInfo Package(int id, int type) {
  PackageInfo package;
  package.id = id;
  package.packageType = type;
  return package;
}

// VIP1 / baidu / V10 with an on-sale and a renewal-only system version.
std::vector<VipTierInfo> Catalog() {
  SystemVersionInfo onSale{0, "V10", "Android 10", {Package(1, 0), Package(2, 1), Package(3, 2)}};
  SystemVersionInfo renewalOnly{1, "V10", "Android 10", {Package(4, 0), Package(5, 1)}};
  SystemVersionInfo withdrawn{2, "V10", "Android 10", {Package(6, 0)}};
  SystemVersionInfo otherVersion{0, "V12", "Android 12", {Package(7, 0)}};
  ProductVersionInfo baidu{0, "baidu", "百度", {onSale, renewalOnly, withdrawn, otherVersion}};
  ProductVersionInfo huawei{3, "huawei", "华为", {SystemVersionInfo{0, "V10", "", {Package(8, 0)}}}};
  VipTierInfo vip1{"VIP1", "星耀", "", {baidu, huawei}};
  VipTierInfo vip1Again{"VIP1", "dup", "", {}};
  return {VipTierInfo{"VIP2", "", "", {}}, vip1, vip1Again};
}

std::vector<int> Ids(const std::vector<PackageInfo>& packages) {
  std::vector<int> ids;
  for (const PackageInfo& package : packages) ids.push_back(package.id);
  return ids;
}

TEST(UserData, FindTier) {
  UserData data;
  EXPECT_EQ(data.FindTier("VIP1"), nullptr);
  data.tierCatalog = Catalog();
  ASSERT_NE(data.FindTier("VIP1"), nullptr);
  EXPECT_EQ(data.FindTier("VIP1")->vipName, "星耀");
  EXPECT_EQ(data.FindTier("vip1"), nullptr);
  EXPECT_EQ(data.FindTier("VIP9"), nullptr);
}

TEST(UserData, CollectPackages) {
  UserData data;
  data.tierCatalog = Catalog();
  struct Case {
    const char* what;
    bool buy;
    const char* supplier;
    const char* tier;
    const char* version;
    std::vector<int> expected;
  } cases[] = {
      {"buying: on sale only, no renewal-only packages", true, "baidu", "VIP1", "V10", {1, 2}},
      {"renewing: on sale and renewal-only, no purchase-only", false, "baidu", "VIP1", "V10", {1, 3, 4}},
      {"other supplier", true, "huawei", "VIP1", "V10", {8}},
      {"other version", false, "baidu", "VIP1", "V12", {7}},
      {"no such tier", true, "baidu", "VIP9", "V10", {}},
      {"no such supplier", true, "intelligent", "VIP1", "V10", {}},
  };
  for (const Case& c : cases) {
    std::vector<PackageInfo> out{Package(99, 0)};
    EXPECT_EQ(data.CollectPackages(out, c.buy, c.supplier, c.tier, c.version), !c.expected.empty()) << c.what;
    EXPECT_EQ(Ids(out), c.expected) << c.what;
  }
}

TEST(UserData, SyncMasterCodeAndSingleton) {
  UserData::ResetInstanceForTesting();
  UserData& data = UserData::GetInstance();
  EXPECT_EQ(data.GetSyncMasterCode(), "");
  EXPECT_FALSE(data.syncOn);
  EXPECT_EQ(data.lastListTime, 0);
  data.syncOn = true;
  data.syncMasterCode = "AC123";
  EXPECT_EQ(UserData::GetInstance().GetSyncMasterCode(), "AC123");
  UserData::ResetInstanceForTesting();
  EXPECT_EQ(UserData::GetInstance().GetSyncMasterCode(), "");
}

TEST(PadInfo, SupplierKindAndDisplayState) {
  EXPECT_EQ(SupplierKindOf("baidu"), kSupplierBaidu);
  EXPECT_EQ(SupplierKindOf("intelligent"), kSupplierIntelligent);
  EXPECT_EQ(SupplierKindOf("huoshan"), kSupplierHuoshan);
  EXPECT_EQ(SupplierKindOf("huawei"), kSupplierHuawei);
  EXPECT_EQ(SupplierKindOf("Huawei"), kSupplierBaidu);
  EXPECT_EQ(SupplierKindOf(""), kSupplierBaidu);

  struct Case {
    int maintenance;
    std::int64_t expireSeconds;
    int isAuthorized;
    int expected;
  } cases[] = {
      {1, 0, 0, kDisplayMaintenance},        {1, 999999, 2, kDisplayMaintenance},
      {0, 259199, 0, kDisplayExpiring},      {0, -5, 1, kDisplayExpiring},
      {0, 259200, 2, kDisplayAuthorizedOut}, {0, 259200, 1, kDisplayAuthorizedIn},
      {0, 259200, 0, kDisplayOwn},           {2, 10'000'000, 0, kDisplayOwn},
  };
  for (const Case& c : cases) {
    PadInfo pad;
    pad.maintenanceStatus = c.maintenance;
    pad.expireSeconds = c.expireSeconds;
    pad.isAuthorized = c.isAuthorized;
    pad.channelCode = "intelligent";
    pad.instanceName = "云机-12号(3)";
    pad.UpdateDerivedState();
    EXPECT_EQ(pad.nameNumber, 123u);
    EXPECT_EQ(pad.namePrefixNumber, -12);
    EXPECT_EQ(pad.displayState, c.expected) << c.maintenance << " " << c.expireSeconds << " " << c.isAuthorized;
    EXPECT_EQ(pad.supplierKind, kSupplierIntelligent);
  }
}

TEST(ClipboardEntry, IdsAreUniqueAndGrowing) {
  std::int64_t first = NextClipboardEntryId();
  EXPECT_GE(first, 1);
  std::vector<std::int64_t> a, b;
  std::thread ta([&] { for (int i = 0; i < 1000; ++i) a.push_back(NextClipboardEntryId()); });
  std::thread tb([&] { for (int i = 0; i < 1000; ++i) b.push_back(NextClipboardEntryId()); });
  ta.join();
  tb.join();
  std::set<std::int64_t> all(a.begin(), a.end());
  all.insert(b.begin(), b.end());
  EXPECT_EQ(all.size(), 2000u);
  EXPECT_GT(*all.begin(), first);
  EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
}

}  // namespace
