#pragma once

// The key-mapping overlay of the phone window (PadForm's part in key_mapping_overlay.cpp):
// the skill keys and the direction pad as drag boxes over the picture, and the keys bound
// to them turned into touches on the phone.

// A point in window pixels, as the overlay computes it (whole pixels, truncated).
struct KeyPoint {
    int x = 0;
    int y = 0;
    bool operator==(const KeyPoint&) const = default;
};

// What a mapped key is: not mapped, a skill key, a direction-pad key.
inline constexpr int kKeyNotMapped = -1;
inline constexpr int kKeySkill = 1;
inline constexpr int kKeyDirection = 2;

// The direction mask's bits.
inline constexpr unsigned kDirectionLeft = 1;
inline constexpr unsigned kDirectionUp = 2;
inline constexpr unsigned kDirectionRight = 4;
inline constexpr unsigned kDirectionDown = 8;

// A direction touch slides to its target in this many moves, this far apart.
inline constexpr int kDirectionMoves = 6;
inline constexpr unsigned kDirectionMovePeriodMs = 50;
