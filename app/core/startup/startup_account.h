#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/model/user_record.h"

class ConfigManager;
class UserDB;

// Whether no other running copy of the client has this account (mobile number) signed in.
using AccountFreeFn = std::function<bool(std::wstring_view mobile)>;

// The account whose settings the client loads when it starts, from the recently signed-in
// accounts (newest first): the first one no other running copy holds; when every one is
// held, the newest anyway; none when the list is empty.
std::optional<UserRecord> ChooseStartupAccount(const std::vector<UserRecord>& recentNewestFirst,
                                               const AccountFreeFn& isFree);

// The same over the account database's recent accounts and the account locks of `config`.
std::optional<UserRecord> ChooseStartupAccount(UserDB& db, const ConfigManager& config);
