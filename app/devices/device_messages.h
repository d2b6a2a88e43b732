#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/model/window_messages.h"
#include "ui/core/window_types.h"

class PadControl;

// The window messages through which the device-management windows reach the main window
// and the phone windows. Pointer parameters are valid only during the call.

// To the main window: wparam the leading instance code (const char*, may be empty),
// lparam a SyncTargets to fill with the sessions of the other ticked phones; answers how
// many it added.
using SyncTargets = std::vector<std::shared_ptr<PadControl>>;

// To the main window, sent: wparam points to a NewPadRequest; the main window sends the
// new-phone command for the ticked phones.
struct NewPadRequest {
    int mode = 0;       // 0 the brand and model below, 1 a random model, 2 tablet mode
    std::string brand;  // UTF-8; empty unless mode 0
    std::string model;  // UTF-8; empty unless mode 0
};

// To the main window: wparam an instance code (const char*): open the batch app window on
// that phone. To a phone window without parameters: pass it on with your own instance
// code and dock the batch app window beside you.

// To the batch app window: wparam the handle of the phone window activated last.
