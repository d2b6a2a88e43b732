#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/core/geometry.h"

namespace ui {

// An image as skins write it: a bare path ("common/loading.gif") or a list of
// attributes ("file='bk/shadow.png' corner='28,12,28,28' fade='200'").
struct ImageAttribute {
    std::wstring file;
    UiRect source;  // part of the picture to use; zero = all of it
    UiRect dest;    // where inside the control to draw; zero = the whole control
    UiRect corner;  // nine-grid corners kept unscaled
    int fade = 255;
    bool xtiled = false;
    bool ytiled = false;

    static ImageAttribute Parse(std::wstring_view text);
    bool IsEmpty() const { return file.empty(); }
};

// Whether the path is a web address ("http..." in any letter case). Such pictures are
// fetched by their controls and never read for a size estimate.
bool IsHttpImagePath(std::wstring_view path);

// Width and height read from a PNG, GIF, JPEG or BMP header; nothing for other data.
std::optional<UiSize> ReadImageSize(std::string_view bytes);

}  // namespace ui
