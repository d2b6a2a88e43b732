#pragma once

#include <string_view>

// The skin archive built into the program: a zip of the resource folder, its entries under
// "res/". Lives as long as the process.
std::string_view EmbeddedSkinArchive();
