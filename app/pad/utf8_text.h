#pragma once

#include <string_view>

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF). Text from a phone goes on the local clipboard only when it is.
bool IsValidUtf8(std::string_view text);
