#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <string>

#include "ui/base/weak_callback.h"
#include "ui/core/window_types.h"

// A text read as a C integer literal: leading white space skipped, an optional sign, then
// decimal, "0x" hexadecimal or leading-0 octal digits up to the first other character; no
// digits read as 0.
long long ParseCInteger(const std::string& text);

// A configuration answer's "data" as text: a text as it is, a number or boolean in its text
// form, anything else (null included) the empty text.
std::string ConfigText(const Json::Value& data);

// The full-reduction switch ("full.reduction.activity"): on when the text reads as 0, which
// an empty or non-numeric text does too.
bool FullReductionOn(const Json::Value& data);
// The group-buying switch ("multi_group_buy"): the text's non-empty pieces between commas;
// on when there is one and the first reads as 0.
bool GroupBuyingOn(const Json::Value& data);

// The switch answers, read on the net thread: the switch's state goes to `apply` on the UI
// thread.
void OnFullReductionConfig(const Json::Value& reply, std::function<void(bool)> apply);
void OnMultiGroupBuyConfig(const Json::Value& reply, std::function<void(bool)> apply);
// The group-buying switch's UI step: sets GroupBuyingActive; turned on, asks for the newest
// campaign.
void ApplyGroupBuyingSwitch(const nbase::SupportWeakCallback& owner, ui::HWND mainWindow, bool on);
// The campaign answer, read on the net thread: its seconds left (0 for none or an ended
// one) go to `show` on the UI thread with the ended flag.
void OnNewestGroupBuying(const Json::Value& reply, std::function<void(std::int64_t, bool)> show);

// The main window's set-up: asks for both switches. Their answers set FullReductionActive
// and GroupBuyingActive on the UI thread while `owner` lives; group buying turned on asks
// for the newest campaign.
void RequestSysConfig(const nbase::SupportWeakCallback& owner, ui::HWND mainWindow);

// The newest campaign for the countdown window: its seconds reach the main window as 3074
// (lparam 1 when they are 0). A failed call sends 3074 with 0 and 0, so the window shows with
// the running look and no count. Both on the UI thread while `owner` lives.
void RequestNewestGroupBuying(const nbase::SupportWeakCallback& owner, ui::HWND mainWindow);
