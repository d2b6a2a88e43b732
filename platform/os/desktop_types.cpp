#include "os/desktop_types.h"

namespace os {

std::string_view DesktopErrorText(DesktopError error) {
    switch (error) {
        case DesktopError::kNone: return "no error";
        case DesktopError::kUnavailable: return "desktop service unavailable";
        case DesktopError::kInvalidArgument: return "invalid argument";
        case DesktopError::kHotKeyAlreadyRegistered: return "hot key already registered";
        case DesktopError::kHotKeyNotRegistered: return "hot key not registered";
        case DesktopError::kTimedOut: return "timed out";
        case DesktopError::kFailed: return "failed";
    }
    return "unknown error";
}

}  // namespace os
