#pragma once

#include <cstdint>
#include <functional>

#include "ui/core/geometry.h"

namespace ui {

class Control;

// UI event numbers. Handlers and layouts refer to them by number, so the values are
// fixed: mouse move 14, button down 18, button up 19, double click 22, menu 23,
// wheel 24, kill focus 37, area focus 38/39, select 44, unselect 45, return 47.
enum EventType : int {
    kEventInternalDoubleClick = 0,
    kEventInternalMenu = 1,
    kEventInternalSetFocus = 2,
    kEventInternalKillFocus = 3,
    kEventNone = 4,
    kEventFirst = 5,
    kEventAll = 6,
    kEventKeyBegin = 7,
    kEventKeyDown = 8,
    kEventKeyUp = 9,
    kEventChar = 10,
    kEventSystemKey = 11,
    kEventKeyEnd = 12,
    kEventMouseBegin = 13,
    kEventMouseMove = 14,
    kEventMouseEnter = 15,
    kEventMouseLeave = 16,
    kEventMouseHover = 17,
    kEventMouseButtonDown = 18,
    kEventMouseButtonUp = 19,
    kEventMouseRightButtonDown = 20,
    kEventMouseRightButtonUp = 21,
    kEventMouseDoubleClick = 22,
    kEventMouseMenu = 23,
    kEventMouseScrollWheel = 24,
    kEventMouseEnd = 25,
    kEventTouchBegin = 26,
    kEventTouchDown = 27,
    kEventTouchMove = 28,
    kEventTouchUp = 29,
    kEventTouchEnd = 30,
    kEventPointBegin = 31,
    kEventPointDown = 32,
    kEventPointMove = 33,
    kEventPointUp = 34,
    kEventPointEnd = 35,
    kEventSetFocus = 36,
    kEventKillFocus = 37,
    kEventAreaFocus = 38,
    kEventAreaKillFocus = 39,
    kEventWindowSize = 40,
    kEventWindowClose = 41,
    kEventSetCursor = 42,
    kEventClick = 43,
    kEventSelect = 44,
    kEventUnSelect = 45,
    kEventTextChange = 46,
    kEventReturn = 47,
    kEventTab = 48,
    kEventLinkClick = 49,
    kEventScrollChange = 50,
    kEventValueChange = 51,
    kEventResize = 52,
    kEventVisibleChange = 53,
    kEventExpand = 54,
    kEventDragBoxChanged = 55,
    kEventHotKeyChanged = 56,
    kEventCollapse = 57,
    kEventLast = 58,
};

struct EventArgs {
    EventType Type = kEventNone;
    Control* pSender = nullptr;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    UiPoint ptMouse;
    wchar_t chKey = 0;
    uint32_t timestamp = 0;
    // Set on events that the toolkit synthesises itself (for example a key-mapping
    // overlay feeding a view), so handlers can tell them from real input.
    bool injected = false;
};

// A handler returns false to stop the event from reaching further handlers.
using EventCallback = std::function<bool(EventArgs*)>;

}  // namespace ui
