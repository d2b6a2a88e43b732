#pragma once

#include <cstdint>
#include <vector>

#include "ui/render/bitmap.h"

// Turns a phone picture (BGRA, `width` x `height`, rows of `width` pixels) into a view's
// bitmap. `orientation` is the view's (1 portrait, 0 landscape) and `rotation` the phone's
// screen rotation (3 upside down):
//   portrait, not 3: as it is        portrait, 3: turned 180 degrees
//   landscape, not 3: turned 270     landscape, 3: turned 90 (both height x width)
// When the oriented picture is not `targetWidth` x `targetHeight` (both 1 or more) it is
// scaled to that size; with a target below 1 it keeps its own size. `scratch` holds the
// oriented picture before scaling and is reused between calls, as is `out`: a picture of
// the same size allocates nothing. False for sizes outside 1..4096.
bool OrientPicture(const uint32_t* pixels, int width, int height, int orientation, int rotation, int targetWidth,
                   int targetHeight, ui::Bitmap& out, std::vector<uint32_t>& scratch);

// The bitmap's size for a picture: width x height, or height x width in landscape.
inline void OrientedSize(int width, int height, int orientation, int* outWidth, int* outHeight) {
    *outWidth = orientation == 0 ? height : width;
    *outHeight = orientation == 0 ? width : height;
}
