#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/core/geometry.h"

namespace ui {

// Tolerant readers of attribute values written in skins. A value that cannot be read
// yields nothing, so the caller keeps its current value; none of them throws.

// A decimal integer with optional sign and surrounding blanks; trailing text after the
// digits is ignored ("12px" is 12), text without leading digits is rejected.
std::optional<int> ParseInt(std::wstring_view text);
std::optional<double> ParseDouble(std::wstring_view text);
// "true"/"false" (also "1"/"0"); anything else yields nothing.
std::optional<bool> ParseBool(std::wstring_view text);
// "l,t,r,b"; with fewer than four numbers the value is rejected.
std::optional<UiRect> ParseRect(std::wstring_view text);
// "cx,cy".
std::optional<UiSize> ParseSize(std::wstring_view text);
// "#AARRGGBB" or "#RRGGBB" (opaque); ARGB.
std::optional<uint32_t> ParseHexColor(std::wstring_view text);

// Splits an attribute list as written in classes and defaults: name="value" pairs
// separated by blanks. A malformed tail is dropped; the pairs read so far are kept.
std::vector<std::pair<std::wstring, std::wstring>> ParseAttributeList(std::wstring_view text);

std::wstring TrimBlanks(std::wstring_view text);
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
std::wstring ToLowerAscii(std::wstring_view text);

}  // namespace ui
