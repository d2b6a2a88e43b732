#include "core/model/user_data.h"

#include "core/util/process_singleton.h"

namespace {
using Singleton = ProcessSingleton<UserData>;
}  // namespace

UserData& UserData::GetInstance() {
  return Singleton::Get([] { return std::make_unique<UserData>(); });
}

void UserData::ResetInstanceForTesting() { Singleton::Reset(); }

const VipTierInfo* UserData::FindTier(std::string_view vipCode) const {
  for (const VipTierInfo& tier : tierCatalog) {
    if (tier.vipCode == vipCode) return &tier;
  }
  return nullptr;
}

bool UserData::CollectPackages(std::vector<PackageInfo>& out, bool buy, std::string_view supplier,
                               std::string_view vipCode, std::string_view deviceVersionCode) const {
  out.clear();
  const int excludedType = buy ? 2 : 1;
  for (const VipTierInfo& tier : tierCatalog) {
    if (tier.vipCode != vipCode) continue;
    for (const ProductVersionInfo& product : tier.productVersions) {
      if (product.supplier != supplier) continue;
      for (const SystemVersionInfo& system : product.systemVersions) {
        if (system.deviceVersionCode != deviceVersionCode) continue;
        bool offered = system.saleStatus == 0 || (system.saleStatus == 1 && !buy);
        if (!offered) continue;
        for (const PackageInfo& package : system.packages) {
          if (package.packageType != excludedType) out.push_back(package);
        }
      }
    }
  }
  return !out.empty();
}
