#pragma once

#include <json/value.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/shop_records.h"
#include "core/model/user_data.h"
#include "shop/purchase_state.h"

// The catalogue's supplier kinds: the four known suppliers in their order, every other
// supplier after them.
inline constexpr int kCatalogSupplierOther = 0x8000;
int CatalogSupplierKind(std::string_view supplier);

// The tier tree of a version-list reply ("data"): tiers in answer order, each tier's
// suppliers sorted stably by kind, system versions without packages dropped. Members of
// the wrong type read as empty or 0.
std::vector<VipTierInfo> ParseVersionList(const Json::Value& reply);

// The custom-package game list of a reply: entries in answer order, each with its game.
std::vector<CustomGameInfo> ParseCustomGameList(const Json::Value& reply);

// Adds the entries to the store's game map; a game seen for the first time goes to the
// end of the game-name list. Nothing is removed.
void StoreCustomGames(UserData& data, const std::vector<CustomGameInfo>& games);

// "VIP1".."VIP4" exactly.
bool IsGeneralTier(std::string_view code);
// The game of the first custom entry of that tier code, or empty.
std::wstring GameNameOfTier(const UserData& data, std::string_view code);
// The tier of the first phone, in phone-list order, that the renewable-tier index holds;
// empty when the index is empty.
std::string FirstIndexedTier(const UserData& data);

// Settles the tier and supplier the page opens on after a catalogue reply: the phone
// whose renewal opened it, else the earlier choice, else the first tier of the user's
// phones (or "VIP1" from "baidu"). Sets the after-fill flags for the tile fills.
// Returns false when the earlier choice was kept (the flags are then cleared).
bool SelectDefaultTier(PurchasePage& page, const UserData& data);

// Whether a package may be listed: no minimum, or a limit that reaches the minimum.
inline bool IsListable(const PackageInfo& p) { return p.minCount < 1 || p.limitCount >= p.minCount; }
