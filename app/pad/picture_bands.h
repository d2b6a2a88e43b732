#pragma once

#include "handset/handset.h"

namespace ui {

// The pictures shown in phone windows, scaled and converted a band of rows at a time over a
// small pool of threads shared by every window: the calling decode thread writes a band
// itself and waits for the others, so a picture is on its way to the screen in about a third
// of the time. The pool starts with the first picture written this way; previews never use
// it.
class PictureBands {
public:
    // Threads of the pool, beside the caller.
    static constexpr int kHelpers = 2;

    // Writes `picture` into `dst` (`size` bytes) in bands, or whole when it cannot be written
    // by rows; false when it could not be written.
    static bool Write(const handset::QvPicture& picture, char* dst, int size);

    // The bands a picture of `height` rows is cut into: each starts on an even row (its own
    // chroma row) and the last takes the rest.
    static int BandRows(int height);
};

}  // namespace ui
