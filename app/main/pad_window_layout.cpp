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

PadWindowFlow::PadWindowFlow(const PadAlignGrid& grid, int workLeft, int workTop, const ShadowInsets& shadow)
    : grid_(grid), shadow_(shadow), rowLeft_(workLeft - shadow.left), x_(rowLeft_), y_(workTop - shadow.top) {}

PadWindowPlace PadWindowFlow::Next(int strip) const {
    const int frameWidth = grid_.width + shadow_.left + shadow_.right + grid_.cover;
    const int frameHeight = grid_.height + shadow_.top + shadow_.bottom + grid_.cover;
    return {x_, y_, frameWidth, frameHeight + strip};
}

void PadWindowFlow::Placed(int width, int height) {
    // The step leaves out the frame's shadow and, with covered tool bars, the 40 pixels by
    // which each window overlaps its neighbour; taken as asked, it is W across and s + H down.
    const int across = width - (shadow_.left + shadow_.right + grid_.cover);
    const int down = height - (shadow_.top + shadow_.bottom + grid_.cover);
    ++count_;
    if (count_ % std::max(1, grid_.columns) == 0) {
        x_ = rowLeft_;
        y_ += down;
    } else {
        x_ += across;
        if (grid_.remainder > 0) x_ += grid_.remainder / (grid_.columns - 1);
    }
}

std::vector<PadWindowPlace> PlacePadWindows(const PadAlignGrid& grid, int workLeft, int workTop,
                                            const ShadowInsets& shadow, const std::vector<int>& stripHeights) {
    std::vector<PadWindowPlace> places;
    places.reserve(stripHeights.size());
    PadWindowFlow flow(grid, workLeft, workTop, shadow);
    for (const int strip : stripHeights) {
        places.push_back(flow.Next(strip));
        flow.Placed(places.back().width, places.back().height);
    }
    return places;
}
