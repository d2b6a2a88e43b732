#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/window_types.h"

class PadControl;

// The custom messages between a phone window and the main window. All are sent
// synchronously on the UI thread; a pointer parameter is the sender's and valid only
// during the call.
namespace pad_msg {
// To the main window.
inline constexpr ui::UINT kSyncOff = 3055;        // group control off
inline constexpr ui::UINT kReadSetting = 3060;    // wparam key (C string), lparam default; answers the value
inline constexpr ui::UINT kWriteSetting = 3061;   // wparam key (C string), lparam value
inline constexpr ui::UINT kSyncTargets = 3068;    // wparam master code (C string), lparam SessionList*; answers the count
inline constexpr ui::UINT kOpenPrevious = 3069;   // wparam PadNeighbourRequest*; non-zero: opened
inline constexpr ui::UINT kOpenNext = 3070;       // wparam PadNeighbourRequest*; non-zero: opened
inline constexpr ui::UINT kSyncChanged = 3075;    // group control's master changed
inline constexpr ui::UINT kResetPad = 3077;       // wparam instance code (C string)
// To the main window: open the batch app window (wparam instance code, C string). To a
// phone window: its own request to do so.
inline constexpr ui::UINT kOpenBatchApps = 3078;
// To the batch-start window: wparam the phone window that became active.
inline constexpr ui::UINT kBatchFollow = 3079;
// To the main window: reboot confirmed (wparam instance code, C string). To a phone
// window: its phone left the list.
inline constexpr ui::UINT kRebootPad = 3086;
}  // namespace pad_msg

// wparam of kOpenPrevious and kOpenNext: the phone whose neighbour is wanted.
struct PadNeighbourRequest {
    std::string instanceCode;
    std::uint8_t flag = 1;
};

// lparam of kSyncTargets.
using SessionList = std::vector<std::shared_ptr<PadControl>>;
