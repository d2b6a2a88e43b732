#pragma once

// TextLayout's parts, for text_layout.cpp and the cairo drawing context; internal to platform/ui/render.

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/render/pango_text.h"
#include "ui/render/text_layout.h"

namespace ui {

namespace detail {

// A long text is laid out in parts of at least this many characters (see TextLayout::Impl).
constexpr size_t kDefaultPartChars = 2000;

}  // namespace detail

// A text is laid out as a list of parts, each its own pango layout, so that a change
// lays out again only the parts it touches and a question about a place reads one part.
// How the parts fit together depends on how the text flows:
// - kWhole: one part (texts cut with "…", unwrapped multi-line text aligned among its lines).
// - kAcross: a one-line edit's text, which never wraps: parts side by side on one line,
//   cut where a line could break (between words, between CJK characters) so that no
//   shaping crosses a cut; their baselines line up as on one pango line. A part is laid
//   out only once a caret, hit test, selection end or drawing needs it.
// - kDown: wrapped text: parts stacked, each ending at a paragraph end or, inside a
//   long paragraph, at a start of a wrapped line (where the whole paragraph's layout
//   starts a line too: pango wraps greedily, so the lines from there on are the same).
//   Such a part keeps the layout it was found in, a little longer than the part, so that
//   its last line is a wrapped line as in the whole paragraph's layout.
// After a change, parts are laid out again from the one holding it until a new part ends
// where an old one starts beyond the change (for wrapped text: where a line still starts
// there); the old ones from there on are kept (see Relay).
struct TextLayout::Impl {
    enum class Flow { kWhole, kAcross, kDown };
    struct RunPlace {
        PangoLayoutRun* run;
        double left, right, top, bottom, baseline;
    };
    struct Part {
        size_t start = 0;   // its first character in the text
        size_t length = 0;  // characters laid out
        size_t brk = 0;     // characters of its paragraph's line break after it, not laid out (kDown)
        bool para_start = true;
        bool seam = false;  // it may not start where its paragraph's lines start (see Relay)
        // Whether it has been laid out (kAcross lays parts out once they are asked about or
        // shown; until then a part's width is an estimate and it has no layout).
        bool ready = true;
        // Its layout, which may go on beyond the part (kDown, a wrapped line's start ends
        // it): lines starting at or after keep_bytes are the next part's.
        detail::LaidText laid;
        int keep_bytes = INT32_MAX;
        std::vector<int> offsets;  // Utf8Offsets of the laid-out characters
        PangoRectangle logical{};  // pango units, relative to the part
        int baseline = 0;
        int64_t pos = 0;  // pango units: where it starts across (kAcross) or down (otherwise)
        // Where each run of glyphs sits (built at the first drawing), so a drawing skips
        // what lies outside the clip without asking pango about every run.
        mutable std::vector<RunPlace> runs;
        mutable bool runs_placed = false;

        size_t End() const { return start + length + brk; }
        void PlaceRuns() const;
        // The character (relative to the part) at or after a byte of its text.
        size_t CharOf(int byte) const {
            auto it = std::lower_bound(offsets.begin(), offsets.end(), byte);
            return std::min(static_cast<size_t>(it - offsets.begin()), length);
        }
        void KeepBefore(size_t end);
    };

    std::wstring text;
    FontInfo font;
    UiSize box;
    TextStyle style = 0;
    Flow flow = Flow::kWhole;
    size_t part_chars = detail::kDefaultPartChars;
    std::vector<std::unique_ptr<Part>> parts;
    // Where the whole text's top-left corner goes in the box (alignment), in pixels.
    mutable double x = 0, y = 0;
    // kAcross: the one line's ascent and height, pango units.
    mutable int ascent = 0, line_height = 0;
    // kDown: the parts' horizontal logical extents together, pango units.
    mutable int64_t min_x = 0, max_right = 0;
    // kAcross: the width (pango units) a character not laid out yet is taken to have, and
    // the line's height from a layout of each character the text holds once (so that it
    // is the same however many parts have been laid out).
    double char_width = 0;
    std::wstring line_sample;
    int sample_ascent = 0, sample_descent = 0;
    mutable std::optional<UiRect> end_caret;

    // Laying out (text_layout.cpp, where each is described).
    void MeasureLine();
    std::unique_ptr<Part> MakePart(size_t start, size_t length, size_t brk, bool para_start) const;
    size_t CutAcross(size_t at) const;
    std::unique_ptr<Part> CutDown(size_t at, bool para_start, size_t para_end, size_t from, size_t prefer) const;
    std::unique_ptr<Part> NextDown(size_t at, bool para_start, size_t prefer) const;
    std::unique_ptr<Part> LaterPart(size_t start, size_t length) const;
    std::unique_ptr<Part> NextPart(size_t at, bool para_start, size_t prefer = 0) const;
    void BuildAll();
    void Update(size_t prefix, size_t suffix, size_t old_size);
    void Relay(size_t first, size_t old_end, size_t new_end, ptrdiff_t delta);
    bool Settle(int64_t bottom);
    size_t FirstLineChars(const Part& p) const;
    void Ensure(size_t k) const;
    void Place() const;
    UiSize Size() const;

    // Whether a part must follow this one (an empty last line follows a last line break).
    bool MoreAfter(const Part& last) const { return last.End() < text.size() || last.brk > 0; }

    // The part holding character `index` (past the end: the last part).
    size_t PartIndex(size_t index) const {
        auto it = std::upper_bound(parts.begin(), parts.end(), index,
                                   [](size_t v, const std::unique_ptr<Part>& p) { return v < p->start; });
        return it == parts.begin() ? 0 : static_cast<size_t>(it - parts.begin()) - 1;
    }
    // The part at a distance (pango units) across (kAcross) or down (otherwise).
    size_t PartIndexAt(int64_t along) const {
        auto it = std::upper_bound(parts.begin(), parts.end(), along,
                                   [](int64_t v, const std::unique_ptr<Part>& p) { return v < p->pos; });
        return it == parts.begin() ? 0 : static_cast<size_t>(it - parts.begin()) - 1;
    }
    // Where a part's top-left corner is, relative to the whole's (pango units).
    int64_t PartX(const Part& p) const { return flow == Flow::kAcross ? p.pos : 0; }
    int64_t PartY(const Part& p) const { return flow == Flow::kAcross ? ascent - p.baseline : p.pos; }
};

}  // namespace ui
