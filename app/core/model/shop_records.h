#pragma once

#include <string>
#include <vector>

// Records of the shop's package catalogue and order list. Texts are UTF-8 unless wide.

// One purchasable package.
struct PackageInfo {
  std::string vipCode;  // copied from the tier
  std::string vipName;
  std::string vipDescription;
  std::string deviceVersionCode;  // copied from the system version
  std::string deviceVersionName;
  std::string channelCode;  // supplier code; filled by the group-buying package list only
  int id = 0;               // sent as "packageId" when ordering
  int packageType = 0;      // 1 new purchases only, 2 renewals only, else both
  std::string packageName;
  double originPrice = 0;
  double salePrice = 0;
  double avgPrice = 0;  // per day
  int buyDay = 0;
  int promotionType = 0;
  std::string promotionName;
  std::string promotionDescription;
  int limitCount = 0;
  int minCount = 0;
};

// One system version of a supplier's offer.
struct SystemVersionInfo {
  int saleStatus = 0;  // 0 on sale, 1 renewals only, else not offered
  std::string deviceVersionCode;
  std::string deviceVersionName;
  std::vector<PackageInfo> packages;
};

// One supplier's offer of a tier.
struct ProductVersionInfo {
  int supplierKind = 0;  // 0 baidu, 1 intelligent, 2 huoshan, 3 huawei, 0x8000 other
  std::string supplier;  // the supplier code as received
  std::string alias;     // display name
  std::vector<SystemVersionInfo> systemVersions;
};

// One tier of the package catalogue.
struct VipTierInfo {
  std::string vipCode;
  std::string vipName;
  std::string vipDescription;
  std::vector<ProductVersionInfo> productVersions;
};

// One entry of the custom-package game list.
struct CustomGameInfo {
  int labelType = 0;  // badge: 0 free, 1 hot, else none
  std::string vipCode;
  std::string vipName;
  std::string iconUrl;
  std::string gamePicture;
  std::wstring gameName;
};

// One row of the order list.
struct OrderRecord {
  std::string orderNo;
  std::string packageName;
  std::string orderStatus;  // "SUCCESS", "WAIT_PAY" or another status
  std::string orderTypeDesc;
  int buyCount = 0;
  double totalAmount = 0;
  std::string createTime;
};
