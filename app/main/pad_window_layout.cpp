#include "main/pad_window_layout.h"

#include <algorithm>

namespace {

constexpr int kCoverToolbar = 40;
constexpr float kPortraitRatio = 1.7777778f;
constexpr float kLandscapeRatio = 0.5625f;
constexpr double kExtraColumnShare = 0.44;

}  // namespace

PadAlignGrid ComputePadAlignGrid(int workWidth, const ShadowInsets& shadow, const PadAlignSettings& settings) {
    PadAlignGrid grid;
    const int columnsAsked = std::max(1, settings.alignColumns);
    if (settings.alignByColumns) {
        grid.width = workWidth / columnsAsked;
        grid.height =
            static_cast<int>(static_cast<float>(grid.width) * (settings.portrait ? kPortraitRatio : kLandscapeRatio));
    } else if (settings.portrait) {
        grid.width = settings.windowWidth;
        grid.height = settings.windowHeight;
    } else {
        grid.width = settings.windowHeight;
        grid.height = settings.windowWidth;
    }
    grid.cover = settings.coverToolbar ? kCoverToolbar : 0;
    const int innerWidth = grid.width - (shadow.left + shadow.right + grid.cover);

    if (grid.width <= 0) return grid;  // nothing fits beside anything: one column
    grid.columns = workWidth / grid.width;
    grid.remainder = workWidth - grid.columns * grid.width;
    if (innerWidth > 0 &&
        static_cast<double>(static_cast<float>(grid.remainder) / static_cast<float>(innerWidth)) >= kExtraColumnShare) {
        ++grid.columns;
        grid.remainder = 0;
    }
    if (grid.columns < 1) {
        grid.columns = 1;
        grid.remainder = 0;
    }
    return grid;
}

std::vector<PadWindowPlace> PlacePadWindows(const PadAlignGrid& grid, int workLeft, int workTop,
                                            const ShadowInsets& shadow, const std::vector<int>& stripHeights) {
    std::vector<PadWindowPlace> places;
    places.reserve(stripHeights.size());
    int x = workLeft - shadow.left;
    int y = workTop - shadow.top;
    const int frameWidth = grid.width + shadow.left + shadow.right + grid.cover;
    const int frameHeight = grid.height + shadow.top + shadow.bottom + grid.cover;
    for (std::size_t k = 1; k <= stripHeights.size(); ++k) {
        const int strip = stripHeights[k - 1];
        places.push_back({x, y, frameWidth, frameHeight + strip});
        if (k % static_cast<std::size_t>(grid.columns) == 0) {
            x = workLeft - shadow.left;
            y += strip + grid.height;
        } else {
            x += grid.width;
            if (grid.remainder > 0) x += grid.remainder / (grid.columns - 1);
        }
    }
    return places;
}
