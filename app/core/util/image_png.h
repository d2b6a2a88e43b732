#pragma once

#include <filesystem>

// Re-encodes a picture file as PNG at target. The source may be PNG or JPEG (the
// screenshot service delivers one of the two); its kind is taken from its first bytes,
// not from its name. True when the PNG was written; on any failure false, and target is left
// as it was (the picture is written beside it and moved into place when complete).
bool ConvertImageToPng(const std::filesystem::path& source, const std::filesystem::path& target);
