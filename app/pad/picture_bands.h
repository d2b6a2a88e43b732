#pragma once

#include "handset/handset.h"

namespace ui {

// The pictures shown in phone windows, scaled and converted a band of rows at a time over a
// small pool of threads shared by every window: the calling decode thread starts on the
// bands at once and the pool's threads take the ones left as they wake, so a picture is on
// its way to the screen in about half the time. Bands are small because the pool's threads
// wake a good part of a picture's time after the caller starts: the caller goes on with what
// they have not taken. The pool starts with the first picture written this way; previews
// never use it.
class PictureBands {
public:
    // Threads of the pool at most, beside the caller: fewer on a machine with fewer cores (one
    // core is the caller's). Each takes its share of the bands; waking it costs the caller some
    // 15-20 us before it starts on its own.
    static constexpr int kHelpers = 4;
    // Rows of a band (even, so that every band starts on its own chroma row); the last one
    // may be shorter.
    static constexpr int kBandRows = 32;

    // Writes `picture` into `dst` (`size` bytes) in bands, or whole when it cannot be written
    // by rows or is a single band; false when it could not be written.
    static bool Write(const handset::QvPicture& picture, char* dst, int size);
};

}  // namespace ui
