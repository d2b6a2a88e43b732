#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/geometry.h"
#include "ui/render/bitmap.h"
#include "ui/resource/global_manager.h"

namespace ui {

// Colours are 32-bit straight 0xAARRGGBB values as skins write them ("#FF336699").
using ArgbColor = uint32_t;

// What a shape or text is filled with: one colour, or a linear gradient between two
// points (in the coordinates being drawn in) that repeats beyond them.
struct Brush {
    ArgbColor color = 0;
    ArgbColor end_color = 0;
    UiPoint from;
    UiPoint to;
    bool gradient = false;

    static Brush Solid(ArgbColor c) { return Brush{c, c, {}, {}, false}; }
    static Brush Linear(UiPoint from, UiPoint to, ArgbColor start, ArgbColor end) {
        return Brush{start, end, from, to, true};
    }
};

enum class LineStyle { kSolid, kDash, kDot };

// Scaled blits: nearest pixel for speed, or filtered (bilinear; a whole picture
// shrunk to less than half is averaged down in 2 x 2 boxes first).
enum class BlitQuality { kFast, kGood };

// Text style bits (the label's DT_* values): alignment across (DT_CENTER, DT_RIGHT),
// down (DT_VCENTER, DT_BOTTOM; only on one line or where the text fits), DT_SINGLELINE
// (nothing wraps: lines break only where the text has line breaks, and with DT_JOINLINES
// not even there, they show as spaces), DT_WORDBREAK (wrap at the rectangle's
// width; multi-line text also wraps without it), DT_END_ELLIPSIS (cut with "…" where
// the text does not fit), DT_NOCLIP (may draw outside the rectangle).
using TextStyle = uint32_t;

class IRenderContext;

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

// One drawing surface. Everything is in the surface's pixel coordinates, moved by
// Translate and limited by the clip. Save/Restore nest the clip, the translation and
// layers. Only the UI thread draws; a context draws into one bitmap.
class IRenderContext {
public:
    virtual ~IRenderContext() = default;

    virtual Bitmap& GetBitmap() = 0;
    int GetWidth() { return GetBitmap().GetWidth(); }
    int GetHeight() { return GetBitmap().GetHeight(); }

    virtual void Save() = 0;
    virtual void Restore() = 0;
    // Narrows the clip to the rectangle (or the rounded rectangle).
    virtual void ClipRect(const UiRect& rc) = 0;
    virtual void ClipRoundRect(const UiRect& rc, UiSize round) = 0;
    // The clip's bounds in current coordinates; empty when nothing can be drawn.
    virtual UiRect GetClipBox() = 0;
    virtual void Translate(double dx, double dy) = 0;
    // What is drawn between BeginLayer and EndLayer lands on the surface at once with
    // the given opacity (0 to 255): a control and its children fade as one picture.
    virtual void BeginLayer() = 0;
    virtual void EndLayer(int alpha) = 0;

    // Sets the pixels of the rectangle to the colour, without blending.
    virtual void Clear(const UiRect& rc, ArgbColor color) = 0;
    virtual void FillRect(const UiRect& rc, const Brush& brush) = 0;
    // An outline of the given width inside the rectangle.
    virtual void DrawRect(const UiRect& rc, ArgbColor color, double width, LineStyle style = LineStyle::kSolid) = 0;
    // round: the corner ellipse's width and height (as skins give "borderround").
    virtual void FillRoundRect(const UiRect& rc, UiSize round, const Brush& brush) = 0;
    virtual void DrawRoundRect(const UiRect& rc, UiSize round, ArgbColor color, double width,
                               LineStyle style = LineStyle::kSolid) = 0;
    virtual void DrawLine(UiPoint from, UiPoint to, ArgbColor color, double width,
                          LineStyle style = LineStyle::kSolid) = 0;

    // Copies the source part of the bitmap (zero rect: all of it) onto dest, scaled.
    virtual void DrawBitmap(const Bitmap& bitmap, const UiRect& dest, const UiRect& source = {}, int alpha = 255,
                            BlitQuality quality = BlitQuality::kGood) = 0;
    // A skin picture: the source part stretched over dest, with the corner widths
    // (left, top, right, bottom of the source) kept unscaled (nine-slice), optionally
    // repeated instead of stretched across or down.
    virtual void DrawImage(const Bitmap& bitmap, const UiRect& dest, const UiRect& source, const UiRect& corner,
                           int alpha, bool xtiled = false, bool ytiled = false) = 0;

    // Size of the text as DrawText would lay it out in a rectangle width_limit wide
    // (<= 0: no limit).
    virtual UiSize MeasureText(const std::wstring& text, const FontInfo& font, double width_limit, TextStyle style) = 0;
    virtual void DrawText(const std::wstring& text, const UiRect& rc, const FontInfo& font, ArgbColor color,
                          TextStyle style) = 0;
    // The text's glyph outlines, filled with one brush and/or stroked with another
    // (either may be null): gradient, outlined and glowing text.
    virtual void DrawTextPath(const std::wstring& text, const UiRect& rc, const FontInfo& font, TextStyle style,
                              const Brush* fill, const Brush* stroke, double stroke_width) = 0;
    // A text laid out before, drawn in one colour with its box's top-left corner at
    // `origin` (clipped only by the current clip).
    virtual void DrawTextLayout(const TextLayout& layout, UiPoint origin, ArgbColor color) = 0;
    // Where the caret stands before character `index` of the laid-out text: a zero-width
    // rectangle one line high. Index past the end: after the last character.
    virtual UiRect GetCaretRect(const std::wstring& text, const UiRect& rc, const FontInfo& font, TextStyle style,
                                size_t index) = 0;
    // Rectangles covering characters [start, end) of the laid-out text, one per line.
    virtual std::vector<UiRect> GetRangeRects(const std::wstring& text, const UiRect& rc, const FontInfo& font,
                                              TextStyle style, size_t start, size_t end) = 0;
};

// A context that draws into the bitmap; the bitmap must outlive it.
std::unique_ptr<IRenderContext> CreateRenderContext(Bitmap& target);

// Pixel-aligned rectangle: edges rounded to whole pixels so fills stay crisp.
UiRect SnapToPixels(const UiRect& rc);
// The smallest whole-pixel rectangle holding rc.
UiRect OuterPixels(const UiRect& rc);

// RAII Save/Restore.
class ScopedRenderState {
public:
    explicit ScopedRenderState(IRenderContext& render) : render_(render) { render_.Save(); }
    ~ScopedRenderState() { render_.Restore(); }
    ScopedRenderState(const ScopedRenderState&) = delete;
    ScopedRenderState& operator=(const ScopedRenderState&) = delete;

private:
    IRenderContext& render_;
};

}  // namespace ui
