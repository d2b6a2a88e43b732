#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devservice {

// Pictures the service hands out for the client's URL images: GET /static/<name>.png,
// <name> 1 to 64 letters, digits, '-' or '_'. Each is drawn as the service's own artwork
// would look (a ground, a plain illustration, words in the CJK font) and kept once drawn:
//   activity_<x>     the promotion pop-up's 480 x 300 poster (a title, a line, a gift phone)
//   article_t<T>_<x> an article's 72 x 72 thumbnail, its word the article type's ("公告",
//                    "教程", "攻略" for types 1 to 3, else "资讯")
//   game_<x>         a game's 72 x 72 icon (game_<x>_vip: its custom tier's)
//   avatar<x>        a 96 x 96 portrait
//   anything else    a 96 x 96 picture of the name on a ground of StaticPictureColor(name),
//                    which fills its outer 8-pixel margin (two names give two pictures).
bool IsStaticPicturePath(const std::string& path);
// The PNG the path names; nothing for any other path.
std::optional<std::string> StaticPicture(const std::string& path);
// The ground colour (0xAARRGGBB, opaque) of the picture of a name.
uint32_t StaticPictureColor(const std::string& name);
// A PNG of width x height pixels of one colour (0xAARRGGBB).
std::string MakeSolidPng(int width, int height, uint32_t argb);
// A PNG of width x height pixels (0xAARRGGBB, not premultiplied, row by row).
std::string MakePng(int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace devservice
