#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/model/clipboard_entry.h"
#include "core/model/group_info.h"
#include "core/model/pad_info.h"
#include "core/model/shop_records.h"

class PadControl;

// One distinct (system version, supplier) pair among the user's own phones of a tier.
struct OwnedSystemEntry {
  std::int64_t id = 0;  // the phone that brought the pair
  std::string instanceCode;
  std::string deviceVersionCode;
  std::string deviceVersionName;
  std::string channelCode;  // supplier code
};

// Tier code to the distinct system versions and suppliers of the user's own phones of
// that tier (phones whose customize value is not 2); rebuilt by every phone-list reply.
using RenewableTierIndex = std::unordered_map<std::string, std::vector<OwnedSystemEntry>>;

// What the client currently knows about the signed-in user's phones, groups, sessions,
// clipboard, shop catalogue and orders, and the group-control state. A plain record of
// containers that its writers fill directly. It has no lock: every write happens on the
// UI thread, or on the net thread while the UI thread waits in a synchronous hand-off,
// so readers on the UI thread never see a member while it changes. Other threads hold
// their own shared references to records and sessions instead of walking containers.
// Sign-out does not clear it; the next account's replies overwrite what they own.
class UserData {
 public:
  static UserData& GetInstance();
  static void ResetInstanceForTesting();

  // The tier of the catalogue with exactly that code (the first one), or null.
  const VipTierInfo* FindTier(std::string_view vipCode) const;

  // Empties `out` and appends copies of the packages of the matching tier, supplier and
  // system version: for a new purchase (`buy`) only system versions on sale (status 0)
  // and no renewal-only package (type 2); for a renewal system versions with status 0
  // or 1 and no purchase-only package (type 1). True when something was appended.
  bool CollectPackages(std::vector<PackageInfo>& out, bool buy, std::string_view supplier,
                       std::string_view vipCode, std::string_view deviceVersionCode) const;

  std::string GetSyncMasterCode() const { return syncMasterCode; }

  std::int64_t lastListTime = 0;  // seconds since the epoch of the last phone-list refresh
  std::vector<std::wstring> customGameTiers;  // game names, in order of first appearance
  std::unordered_map<std::wstring, std::vector<CustomGameInfo>> customGames;  // non-empty: loaded
  RenewableTierIndex ownedSystemsByTier;
  std::unordered_map<std::string, std::shared_ptr<PadInfo>> padInfos;  // by instance code
  std::vector<std::string> orderedCodes;          // the last phone list, in list order
  std::unordered_set<std::string> listedCodes;    // the last phone list
  std::vector<std::string> displayedCodes;        // what the main window's views work on
  std::vector<ClipboardEntry> clipboardHistory;   // oldest first
  std::vector<VipTierInfo> tierCatalog;
  std::vector<OrderRecord> orders;
  std::map<std::int64_t, std::shared_ptr<GroupInfo>> groups;  // by group id
  std::vector<std::int64_t> groupOrder;                        // the last group list, in order
  std::unordered_map<std::string, std::shared_ptr<PadControl>> sessions;  // by instance code
  bool syncOn = false;           // group control is on
  std::string syncMasterCode;    // instance code of the leading phone window; empty for none
  std::map<std::int64_t, std::shared_ptr<GroupInfo>> activationGroups;  // by sku id
  std::vector<std::int64_t> activationGroupOrder;                        // sku ids in reply order
};
