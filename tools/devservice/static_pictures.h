#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devservice {

// Pictures the service hands out for the client's URL images: GET /static/<name>.png,
// <name> 1 to 64 letters, digits, '-' or '_', answers an 8 x 8 PNG of one colour derived
// from the name (so two names give two different pictures); a name starting "activity_"
// answers a 480 x 300 poster of that colour with a band of another.
bool IsStaticPicturePath(const std::string& path);
// The PNG the path names; nothing for any other path.
std::optional<std::string> StaticPicture(const std::string& path);
// The colour (0xAARRGGBB, opaque) of the picture of a name.
uint32_t StaticPictureColor(const std::string& name);
// A PNG of width x height pixels of one colour (0xAARRGGBB), stored without compression.
std::string MakeSolidPng(int width, int height, uint32_t argb);
// A PNG of width x height pixels (0xAARRGGBB, row by row), stored without compression.
std::string MakePng(int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace devservice
