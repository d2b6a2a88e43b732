#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/geometry.h"
#include "ui/render/bitmap.h"
#include "ui/render/text_layout.h"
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
