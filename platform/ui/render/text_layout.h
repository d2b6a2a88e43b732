#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/geometry.h"
#include "ui/resource/global_manager.h"

namespace ui {

// Text style bits (the label's DT_* values): alignment across (DT_CENTER, DT_RIGHT),
// down (DT_VCENTER, DT_BOTTOM; only on one line or where the text fits), DT_SINGLELINE
// (nothing wraps: lines break only where the text has line breaks, and with DT_JOINLINES
// not even there, they show as spaces), DT_WORDBREAK (wrap at the rectangle's
// width; multi-line text also wraps without it), DT_END_ELLIPSIS (cut with "…" where
// the text does not fit), DT_NOCLIP (may draw outside the rectangle).
using TextStyle = uint32_t;

// A text laid out once for a box of a given size and a drawing style, kept while the
// font, box size and style stay the same: caret positions, selection rectangles, hit
// tests and drawing all read the same layout, so a long text costs one layout per change
// rather than one per question. A long text is laid out in parts, and a change of the
// text lays out again only the parts it touches; questions and drawing read only the
// parts they concern. Coordinates are relative to the box's top-left corner. Character
// indexes count the wide text's characters.
class TextLayout {
public:
    TextLayout(const std::wstring& text, const FontInfo& font, UiSize box, TextStyle style);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Makes this the layout of another text (as if built anew for it), laying out again
    // only what the change touched. False when the text is the same.
    bool SetText(const std::wstring& text);
    // Call before showing the part of the box in `view` (box coordinates); true when
    // something moved. A one-line text lays out its parts in view (until then their widths
    // are estimates). A change may move the wrapped lines of the rest of its paragraph;
    // those beyond the change's neighbourhood are laid out again only once shown: down to
    // view.bottom, lines are then where one layout of the whole text has them.
    bool Settle(const UiRect& view);
    // Whether this layout is the one these inputs would build (for its text).
    bool Fits(const FontInfo& font, UiSize box, TextStyle style) const;
    size_t GetLength() const;
    // The laid-out text's extents (as MeasureText gives them; on one line, the width
    // counts the parts not yet laid out with an estimate).
    UiSize GetSize() const;
    // Where the caret stands before character `index` (past the end: after the last one).
    UiRect GetCaretRect(size_t index) const;
    // Rectangles covering characters [start, end), one per line piece.
    std::vector<UiRect> GetRangeRects(size_t start, size_t end) const;
    // The caret index nearest to a point: the line under it (the first or last line
    // beyond the text), then the nearer side of the character under it.
    size_t IndexAt(UiPoint pt) const;

    // How many layouts have been built or changed on this thread, and how many characters
    // they have given pango to lay out (for tests that check that a control reuses its
    // layout and that a change costs what it touched).
    static uint64_t BuildCount();
    static uint64_t CharsLaidOut();
    // How many characters a part of a long text holds at least, for layouts built after
    // on this thread; 0: the usual size. Tests make parts small to have many of them.
    static void SetPartSize(size_t chars);

    // The pango side, for the drawing context.
    struct Impl;
    const Impl& GetImpl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui
