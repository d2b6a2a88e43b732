#pragma once

#include <filesystem>
#include <string_view>

// Writes text (its bytes as given) as a QR code picture: error correction level H, the
// smallest version that holds it, 8 pixels per module, no quiet zone, black on white,
// stored as an uncompressed 24-bit BMP. False, with nothing written, when the text
// cannot be encoded or the file cannot be written.
bool WriteQrCodeBmp(std::string_view text, const std::filesystem::path& path);
