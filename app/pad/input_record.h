#pragma once

#include <cstdint>

// One input given to the leading phone window, queued for delayed group control and
// replayed on the other phones with the same gap before it. Kept by value in queues.
struct InputRecord {
    int32_t type = 0;    // 1 touch, 2 key
    int32_t delay = 0;   // ms since the previous recorded input (0 for a batch's first)
    int32_t action = 0;  // touch: 0 down, 1 up, 2 move
    int32_t count = 0;   // touch points, 1 or 2
    float x[2] = {};     // points normalised to the remote picture, as the view oriented them
    float y[2] = {};
    float rawX[2] = {};  // the same points normalised to the view, without orientation
    float rawY[2] = {};
    float pressure[2] = {};
    int32_t keyAction = 0;   // 1 down, 2 up, 3 both
    int32_t keyCode = 0;     // the phone's key code
    int32_t virtualKey = 0;  // the Windows virtual key
};

// Seventeen 32-bit fields: the record's size is part of how recorded batches are kept.
static_assert(sizeof(InputRecord) == 68, "InputRecord is seventeen 32-bit fields");

inline constexpr int kInputTouch = 1;
inline constexpr int kInputKey = 2;
