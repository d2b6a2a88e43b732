#pragma once

#include <vector>

// Where "arrange the phone windows" puts each window: integer arithmetic on the work area
// of the main window's monitor, with the single-precision ratios the windows are sized by.

struct PadAlignSettings {
    bool portrait = true;        // "setting_screen"
    bool alignByColumns = true;  // "window_align_col": the column count decides the size
    int alignColumns = 2;        // "align_columns"
    int windowWidth = 405;       // "window_width": the portrait video's width
    int windowHeight = 720;      // "window_height"
    bool coverToolbar = false;   // "cover_toolbar": each window covers its neighbour's tool bar
};

// The main window's shadow around its client area (all 0 without a shadow).
struct ShadowInsets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct PadAlignGrid {
    int width = 0;      // W: the step between neighbouring windows
    int height = 0;     // H: the step between rows, before the key strip
    int cover = 0;      // 40 when windows cover their neighbour's tool bar
    int columns = 1;    // n
    int remainder = 0;  // r: spread over the gaps of each row
};

// The grid for a work area `workWidth` wide. A remainder of at least 44 % of a window's
// inner width adds a column (that window then reaches past the right edge). Zero columns
// asked for count as one, and a window wider than the work area still gets one column,
// so every window has a place.
PadAlignGrid ComputePadAlignGrid(int workWidth, const ShadowInsets& shadow, const PadAlignSettings& settings);

struct PadWindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Walks the grid window by window, row by row from the work area's top-left corner. Each
// window asks for its place, is sized (its own limits may keep it smaller than asked: a
// window that keeps its proportions on a screen lower than a column's window is tall), and
// the walk steps on by the size it really took, so neighbours stay edge to edge.
class PadWindowFlow {
public:
    PadWindowFlow(const PadAlignGrid& grid, int workLeft, int workTop, const ShadowInsets& shadow);
    // The next window's place; `strip` is its shown key strip (0 when hidden).
    PadWindowPlace Next(int strip) const;
    // The window just placed took `width` x `height` (its whole frame): steps past it, and
    // past its row when it ends one.
    void Placed(int width, int height);

private:
    PadAlignGrid grid_;
    ShadowInsets shadow_;
    int rowLeft_ = 0;
    int x_ = 0;
    int y_ = 0;
    int count_ = 0;
};

// The places of the windows in order when each takes the size asked for;
// `stripHeights[k]` is the k-th window's shown key strip (0 when hidden), which also
// lowers the next row when that window ends a row.
std::vector<PadWindowPlace> PlacePadWindows(const PadAlignGrid& grid, int workLeft, int workTop,
                                            const ShadowInsets& shadow, const std::vector<int>& stripHeights);
