#include "ui/render/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "base/text_convert.h"
#include "ui/control/label.h"
#include "ui/render/text_layout_impl.h"

namespace ui {

using detail::BuildLayout;
using detail::ClampToInt;
using detail::EndsParagraph;
using detail::IsLowSurrogate;
using detail::kDefaultPartChars;
using detail::LaidText;
using detail::PixelCeil;
using detail::Utf8Offsets;

namespace {

thread_local uint64_t layouts_built = 0;
thread_local uint64_t chars_laid_out = 0;
thread_local size_t part_chars = kDefaultPartChars;

}  // namespace

void TextLayout::Impl::Part::PlaceRuns() const {
    if (runs_placed) return;
    runs_placed = true;
    PangoLayoutIter* iter = pango_layout_get_iter(laid.layout);
    do {
        if (pango_layout_iter_get_line_readonly(iter)->start_index >= keep_bytes) break;
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run) continue;  // the end of a line
        int top = 0, bottom = 0;
        pango_layout_iter_get_line_yrange(iter, &top, &bottom);
        PangoRectangle line;
        pango_layout_iter_get_line_extents(iter, nullptr, &line);
        // Runs of a line follow each other: each starts where the one before ended.
        const double left = !runs.empty() && runs.back().top == top / double(PANGO_SCALE)
                                ? runs.back().right
                                : static_cast<double>(line.x) / PANGO_SCALE;
        const double width = static_cast<double>(pango_glyph_string_get_width(run->glyphs)) / PANGO_SCALE;
        runs.push_back(RunPlace{run, left, left + width, static_cast<double>(top) / PANGO_SCALE,
                                static_cast<double>(bottom) / PANGO_SCALE,
                                static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE});
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
}

// Ends the part before character `end` of its layout, a wrapped line's start.
void TextLayout::Impl::Part::KeepBefore(size_t end) {
    length = end;
    keep_bytes = offsets[end];
    int64_t left = INT64_MAX, right = INT64_MIN;
    int bottom = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(laid.layout);
    do {
        if (pango_layout_iter_get_line_readonly(iter)->start_index >= keep_bytes) break;
        PangoRectangle line;
        pango_layout_iter_get_line_extents(iter, nullptr, &line);
        left = std::min<int64_t>(left, line.x);
        right = std::max<int64_t>(right, int64_t{line.x} + line.width);
        int y0 = 0;
        pango_layout_iter_get_line_yrange(iter, &y0, &bottom);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    logical = PangoRectangle{static_cast<int>(left), 0, static_cast<int>(right - left), bottom};
}

void TextLayout::Impl::MeasureLine() {
    std::vector<uint64_t> seen(0x10000 / 64);
    std::wstring sample;
    std::wstring beyond;  // characters past the first plane, each once
    for (wchar_t c : text) {
        const auto u = static_cast<uint32_t>(c);
        if (u >= 0x10000) {
            if (beyond.find(c) == std::wstring::npos) beyond += c;
            continue;
        }
        uint64_t& word = seen[u / 64];
        const uint64_t bit = uint64_t{1} << (u % 64);
        if (word & bit) continue;
        word |= bit;
        sample += c;
    }
    sample += beyond;
    if (sample == line_sample && !parts.empty()) return;
    line_sample = std::move(sample);
    LaidText laid;
    BuildLayout(laid, line_sample, font, UiRect(0, 0, box.cx, box.cy), style);
    chars_laid_out += line_sample.size();
    PangoRectangle logical;
    pango_layout_get_extents(laid.layout, nullptr, &logical);
    sample_ascent = pango_layout_get_baseline(laid.layout);
    sample_descent = logical.height - sample_ascent;
}

std::unique_ptr<TextLayout::Impl::Part> TextLayout::Impl::MakePart(size_t start, size_t length, size_t brk,
                                                                   bool para_start) const {
    auto part = std::make_unique<Part>();
    part->start = start;
    part->length = length;
    part->brk = brk;
    part->para_start = para_start;
    const std::wstring piece = text.substr(start, length);
    BuildLayout(part->laid, piece, font, UiRect(0, 0, box.cx, box.cy), style);
    chars_laid_out += length;
    part->offsets = Utf8Offsets(piece);
    pango_layout_get_extents(part->laid.layout, nullptr, &part->logical);
    part->baseline = pango_layout_get_baseline(part->laid.layout);
    return part;
}

// kAcross: where the part starting at `at` ends: the first place at least part_chars
// on where a line could break (else a character boundary); the rest when it is short.
size_t TextLayout::Impl::CutAcross(size_t at) const {
    const size_t n = text.size();
    if (n - at <= 2 * part_chars) return n;
    const size_t from = at + part_chars;
    const size_t w0 = from - 8, w1 = std::min(n, from + 256);
    const std::wstring_view window(text.data() + w0, w1 - w0);
    const std::string utf8 = WideToUtf8(window);
    const int chars = static_cast<int>(g_utf8_strlen(utf8.data(), static_cast<gssize>(utf8.size())));
    std::vector<PangoLogAttr> attrs(static_cast<size_t>(chars) + 1);
    pango_get_log_attrs(utf8.data(), static_cast<int>(utf8.size()), -1, pango_language_get_default(), attrs.data(),
                        chars + 1);
    std::optional<size_t> cursor;
    int cp = 0;  // code point index of window[i]
    for (size_t i = 0; i < window.size(); ++i) {
        if (IsLowSurrogate(window[i]) && i > 0) continue;  // shares its pair's code point
        const size_t pos = w0 + i;
        // Not after a line break: pango leaves a part's last line break out of selections.
        if (pos >= from && cp > 0 && cp < chars && !EndsParagraph(text[pos - 1])) {
            if (attrs[static_cast<size_t>(cp)].is_line_break) return pos;
            if (!cursor && attrs[static_cast<size_t>(cp)].is_cursor_position) cursor = pos;
        }
        ++cp;
    }
    if (cursor) return *cursor;
    size_t cut = from;
    while (cut < n && (IsLowSurrogate(text[cut]) || EndsParagraph(text[cut - 1]))) ++cut;
    return cut;
}

// kDown: a part from `at` (a paragraph or a wrapped line start) to a wrapped line's
// start inside the paragraph ending at para_end: `prefer` if a line starts there, else
// the first one at or after `from`; the rest of the paragraph when there is none. The
// layout it is found in (of enough of the paragraph that the line before the cut is
// complete) is the part's: its lines up to the cut are the whole paragraph's lines
// there, wrapped lines' ends included.
std::unique_ptr<TextLayout::Impl::Part> TextLayout::Impl::CutDown(size_t at, bool para_start, size_t para_end,
                                                                  size_t from, size_t prefer) const {
    for (size_t margin = 200;; margin *= 2) {
        const size_t w1 = std::min(para_end, std::max(from, prefer) + margin);
        std::unique_ptr<Part> part = MakePart(at, w1 - at, 0, para_start);
        const std::wstring_view piece(text.data() + at, w1 - at);
        int n_attrs = 0;
        const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(part->laid.layout, &n_attrs);
        GSList* lines = pango_layout_get_lines_readonly(part->laid.layout);
        bool complete = true;
        size_t cut = 0;
        for (GSList* l = lines ? lines->next : nullptr; l; l = l->next) {
            // The last line of a layout that stops short of the paragraph's end may end
            // early, and the line before it with it.
            if (!l->next && w1 < para_end) {
                complete = false;
                break;
            }
            const int byte = static_cast<PangoLayoutLine*>(l->data)->start_index;
            const size_t i = static_cast<size_t>(std::lower_bound(part->offsets.begin(), part->offsets.end(), byte) -
                                                 part->offsets.begin());
            if (i >= piece.size() || EndsParagraph(piece[i - 1])) continue;
            const glong cp = g_utf8_pointer_to_offset(part->laid.utf8.data(), part->laid.utf8.data() + byte);
            if (cp >= n_attrs || !attrs[cp].is_line_break) continue;
            if (at + i == prefer) {
                cut = i;
                break;
            }
            if (!cut && at + i >= from) {
                cut = i;
                if (at + i >= prefer) break;
            }
        }
        if (cut) {
            part->KeepBefore(cut);
            return part;
        }
        if (complete) return part;
    }
}

// kDown: the part starting at `at` (a paragraph or a wrapped line start). It ends at
// `prefer` (an old part's start, when not 0) if a part may end there.
std::unique_ptr<TextLayout::Impl::Part> TextLayout::Impl::NextDown(size_t at, bool para_start, size_t prefer) const {
    const size_t n = text.size();
    auto ending_at = [&](size_t brk_pos) {
        // The part ends with the paragraph whose break is at brk_pos ("\n" or "\r\n").
        size_t end = brk_pos, brk = 1;
        if (end > at && text[end - 1] == L'\r') --end, ++brk;
        return MakePart(at, end - at, brk, para_start);
    };
    // The rest of a paragraph laid out whole: with its line break when one follows.
    auto whole_paragraph = [&](std::unique_ptr<Part> part, size_t para_end) {
        if (part->length < para_end - at || para_end == n) return part;
        return ending_at(para_end);
    };
    if (prefer > at && prefer <= at + 2 * part_chars) {
        if (text[prefer - 1] == L'\n') return ending_at(prefer - 1);
        const size_t next_break = text.find(L'\n', at);
        const size_t para_end = next_break == std::wstring::npos ? n : next_break;
        if (prefer < para_end)
            return whole_paragraph(CutDown(at, para_start, para_end, at + part_chars, prefer), para_end);
    }
    if (n - at <= 2 * part_chars) {
        // Short enough for one part, less its last line break if it ends with one.
        const size_t last = text.size() - 1;
        if (n > at && text[last] == L'\n') return ending_at(last);
        return MakePart(at, n - at, 0, para_start);
    }
    const size_t q = text.find(L'\n', at + part_chars);
    if (q != std::wstring::npos && q < at + 2 * part_chars) return ending_at(q);
    // A long paragraph runs through at + part_chars: cut it at a wrapped line's start.
    const size_t para_end = q == std::wstring::npos ? n : q;
    return whole_paragraph(CutDown(at, para_start, para_end, at + part_chars, 0), para_end);
}

// kAcross: a part not laid out yet, its width estimated.
std::unique_ptr<TextLayout::Impl::Part> TextLayout::Impl::LaterPart(size_t start, size_t length) const {
    auto part = std::make_unique<Part>();
    part->start = start;
    part->length = length;
    part->para_start = start == 0;
    part->ready = false;
    part->logical.width = static_cast<int>(std::llround(static_cast<double>(length) * char_width));
    return part;
}

// The part starting at `at`; `prefer` (when not 0) is an old part's start where it
// should end, so that the old parts from there on stay.
std::unique_ptr<TextLayout::Impl::Part> TextLayout::Impl::NextPart(size_t at, bool para_start, size_t prefer) const {
    switch (flow) {
        case Flow::kAcross:
            // Parts side by side may end at any place a line could break. They are laid
            // out once asked about or shown.
            if (prefer > at && prefer <= at + 2 * part_chars && !EndsParagraph(text[prefer - 1]))
                return LaterPart(at, prefer - at);
            return LaterPart(at, CutAcross(at) - at);
        case Flow::kDown:
            return NextDown(at, para_start, prefer);
        case Flow::kWhole:
            break;
    }
    return MakePart(at, text.size() - at, 0, true);
}

void TextLayout::Impl::BuildAll() {
    parts.clear();
    size_t at = 0;
    bool para_start = true;
    if (flow == Flow::kAcross) {
        MeasureLine();
        // The first part is laid out (the line's height, the other parts' estimated widths),
        // the others once asked about or shown.
        parts.push_back(MakePart(0, CutAcross(0), 0, true));
        const Part& first = *parts.front();
        char_width = first.length > 0 ? static_cast<double>(first.logical.width) / static_cast<double>(first.length)
                                      : font.size * PANGO_SCALE / 2;
        for (at = first.End(); at < text.size(); at = parts.back()->End()) parts.push_back(NextPart(at, false));
        Place();
        return;
    }
    do {
        parts.push_back(NextPart(at, para_start));
        at = parts.back()->End();
        para_start = parts.back()->brk > 0;
    } while (MoreAfter(*parts.back()));
    Place();
}

// Lays out again what a change of the text touched: the old text was `old_size`
// characters long and differs from the new one only in [prefix, old_size - suffix).
void TextLayout::Impl::Update(size_t prefix, size_t suffix, size_t old_size) {
    if (flow == Flow::kWhole) {
        BuildAll();
        return;
    }
    const ptrdiff_t delta = static_cast<ptrdiff_t>(text.size()) - static_cast<ptrdiff_t>(old_size);
    if (flow == Flow::kAcross) MeasureLine();
    // The part holding the change's start. A wrapped line's start moves with a change in
    // the line after it (its first word may now fit the line before): start from the
    // part before when the change is in a part's first line.
    size_t first = PartIndex(prefix);
    while (first > 0 && !parts[first]->para_start && prefix <= parts[first]->start + FirstLineChars(*parts[first]))
        --first;
    Relay(first, old_size - suffix, text.size() - suffix, delta);
}

// Lays out parts again from part `first` (which starts where a part may start) through
// a change that ended at old_end and now ends at new_end (old parts beyond it start
// `delta` characters later or earlier now), on until a new part ends where an old one
// starts. A change may move every wrapped line after it to the paragraph's end: two
// part on, the old ones are kept and the first of them marked as a seam (its start
// may not be a wrapped line's start any more), laid out again once shown (Settle).
void TextLayout::Impl::Relay(size_t first, size_t old_end, size_t new_end, ptrdiff_t delta) {
    constexpr int kPartsBeyond = 1;
    auto new_start = [&](size_t k) { return static_cast<size_t>(static_cast<ptrdiff_t>(parts[k]->start) + delta); };
    std::vector<std::unique_ptr<Part>> fresh;
    size_t at = parts[first]->start;
    bool para_start = parts[first]->para_start;
    const bool first_seam = parts[first]->seam;
    size_t keep = parts.size();   // the first old part kept
    size_t next_old = first + 1;  // the first old part starting beyond the change
    while (next_old < parts.size() && parts[next_old]->start <= old_end) ++next_old;
    for (int beyond = 0;;) {
        // The old part to end at: the first beyond the change, unless that leaves a sliver.
        size_t target = next_old;
        while (target < parts.size() && new_start(target) < at + part_chars / 4) ++target;
        const size_t prefer = target < parts.size() ? new_start(target) : 0;
        if (flow == Flow::kDown && beyond >= kPartsBeyond && prefer > 0 && !parts[target]->para_start) {
            fresh.push_back(MakePart(at, prefer - at, 0, para_start));
            parts[target]->seam = true;
            keep = target;
            break;
        }
        fresh.push_back(NextPart(at, para_start, prefer));
        at = fresh.back()->End();
        para_start = fresh.back()->brk > 0;
        if (!MoreAfter(*fresh.back())) break;
        if (at > new_end) {
            ++beyond;
            auto it = std::lower_bound(parts.begin() + static_cast<ptrdiff_t>(next_old), parts.end(), at,
                                       [&](const std::unique_ptr<Part>& p, size_t v) {
                                           return static_cast<size_t>(static_cast<ptrdiff_t>(p->start) + delta) < v;
                                       });
            if (it != parts.end() && new_start(static_cast<size_t>(it - parts.begin())) == at &&
                (*it)->para_start == para_start) {
                keep = static_cast<size_t>(it - parts.begin());
                parts[keep]->seam = false;  // it starts where the new parts' lines start one
                break;
            }
        }
    }
    fresh.front()->seam = first_seam;
    for (size_t k = keep; k < parts.size(); ++k) parts[k]->start = new_start(k);
    parts.erase(parts.begin() + static_cast<ptrdiff_t>(first), parts.begin() + static_cast<ptrdiff_t>(keep));
    parts.insert(parts.begin() + static_cast<ptrdiff_t>(first), std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
    Place();
}

// Lays out again the seams down to `bottom` (pango units down the text). False when
// there was none.
bool TextLayout::Impl::Settle(int64_t bottom) {
    bool settled = false;
    for (size_t k = 1; k < parts.size() && parts[k]->pos <= bottom; ++k) {
        if (!parts[k]->seam) continue;
        size_t first = k - 1;
        while (first > 0 && parts[first]->seam) --first;
        Relay(first, parts[k]->start, parts[k]->start, 0);
        settled = true;
        k = first;  // the parts from `first` changed
    }
    return settled;
}

// How many characters the part's first line holds (kAcross: a few, for the shaping
// around the part's start).
size_t TextLayout::Impl::FirstLineChars(const Part& p) const {
    if (flow != Flow::kDown) return 8;
    const PangoLayoutLine* line = pango_layout_get_line_readonly(p.laid.layout, 0);
    return line ? p.CharOf(line->start_index + line->length) : p.length;
}

// Lays part k out if it is not yet (kAcross); the parts after it may move.
void TextLayout::Impl::Ensure(size_t k) const {
    Part& p = *parts[k];
    if (p.ready) return;
    std::unique_ptr<Part> fresh = MakePart(p.start, p.length, 0, p.start == 0);
    p.ready = true;
    p.offsets = std::move(fresh->offsets);
    p.logical = fresh->logical;
    p.baseline = fresh->baseline;
    std::swap(p.laid.layout, fresh->laid.layout);
    std::swap(p.laid.utf8, fresh->laid.utf8);
    Place();
}

// Positions of the parts, the line's metrics and where the whole goes in the box.
void TextLayout::Impl::Place() const {
    end_caret.reset();
    if (flow == Flow::kWhole) {
        parts[0]->pos = 0;
        x = parts[0]->laid.x;
        y = parts[0]->laid.y;
        return;
    }
    int64_t pos = 0;
    int descent = flow == Flow::kAcross ? sample_descent : 0;
    ascent = flow == Flow::kAcross ? sample_ascent : 0;
    min_x = INT64_MAX;
    max_right = INT64_MIN;
    for (auto& part : parts) {
        part->pos = pos;
        if (flow == Flow::kAcross) {
            pos += part->logical.width;
            if (!part->ready) continue;
            ascent = std::max(ascent, part->baseline);
            descent = std::max(descent, part->logical.height - part->baseline);
        } else {
            pos += part->logical.height;
            min_x = std::min<int64_t>(min_x, part->logical.x);
            max_right = std::max<int64_t>(max_right, int64_t{part->logical.x} + part->logical.width);
        }
    }
    line_height = ascent + descent;
    // Aligned as BuildLayout aligns one layout of the whole text.
    const UiSize size = Size();
    const double width = box.cx, height = box.cy;
    x = 0;
    if (flow == Flow::kAcross && width > 0) {
        if (style & DT_CENTER)
            x = (width - size.cx) / 2;
        else if (style & DT_RIGHT)
            x = width - size.cx;
    }
    y = 0;
    if (height > 0) {
        if (style & DT_VCENTER)
            y = (height - size.cy) / 2;
        else if (style & DT_BOTTOM)
            y = height - size.cy;
    }
    x = std::round(x);
    y = std::round(y);
}

UiSize TextLayout::Impl::Size() const {
    if (flow == Flow::kWhole) {
        PangoRectangle logical;
        pango_layout_get_pixel_extents(parts[0]->laid.layout, nullptr, &logical);
        return UiSize{static_cast<double>(logical.width), static_cast<double>(logical.height)};
    }
    const int64_t total =
        parts.back()->pos + (flow == Flow::kAcross ? parts.back()->logical.width : parts.back()->logical.height);
    if (flow == Flow::kAcross)
        return UiSize{static_cast<double>(PixelCeil(total)), static_cast<double>(PixelCeil(line_height))};
    const int64_t left = min_x >= 0 ? min_x / PANGO_SCALE : -PixelCeil(-min_x);
    return UiSize{static_cast<double>(PixelCeil(max_right) - left), static_cast<double>(PixelCeil(total))};
}

TextLayout::TextLayout(const std::wstring& text, const FontInfo& font, UiSize box, TextStyle style)
    : impl_(std::make_unique<Impl>()) {
    ++layouts_built;
    Impl& m = *impl_;
    m.text = text;
    m.font = font;
    m.box = box;
    m.style = style;
    m.part_chars = part_chars;
    const bool single = (style & DT_SINGLELINE) != 0;
    if (style & DT_END_ELLIPSIS)
        m.flow = Impl::Flow::kWhole;
    else if (single && (style & DT_JOINLINES))
        m.flow = Impl::Flow::kAcross;
    else if (!single && box.cx > 0)
        m.flow = Impl::Flow::kDown;
    else
        m.flow = Impl::Flow::kWhole;
    m.BuildAll();
}

TextLayout::~TextLayout() = default;

uint64_t TextLayout::BuildCount() { return layouts_built; }
uint64_t TextLayout::CharsLaidOut() { return chars_laid_out; }
void TextLayout::SetPartSize(size_t chars) {
    part_chars = chars > 0 ? std::max<size_t>(chars, 300) : kDefaultPartChars;
}

bool TextLayout::SetText(const std::wstring& text) {
    Impl& m = *impl_;
    const size_t old_size = m.text.size();
    const size_t common = std::min(old_size, text.size());
    size_t prefix = 0;
    while (prefix < common && m.text[prefix] == text[prefix]) ++prefix;
    if (prefix == common && old_size == text.size()) return false;
    size_t suffix = 0;
    while (suffix < common - prefix && m.text[old_size - 1 - suffix] == text[text.size() - 1 - suffix]) ++suffix;
    // A change never starts inside a surrogate pair.
    if (prefix > 0 && IsLowSurrogate(text[prefix < text.size() ? prefix : prefix - 1])) --prefix;
    ++layouts_built;
    m.text = text;
    m.Update(prefix, suffix, old_size);
    return true;
}

bool TextLayout::Settle(const UiRect& view) {
    Impl& m = *impl_;
    if (m.flow == Impl::Flow::kDown) return m.Settle(std::llround((view.bottom - m.y) * PANGO_SCALE));
    if (m.flow != Impl::Flow::kAcross) return false;
    // The parts in view, laid out (each may move the ones after it).
    bool moved = false;
    const auto right = static_cast<double>(std::llround((view.right - m.x) * PANGO_SCALE));
    for (size_t k = m.PartIndexAt(std::llround((view.left - m.x) * PANGO_SCALE));
         k < m.parts.size() && static_cast<double>(m.parts[k]->pos) <= right; ++k) {
        moved = moved || !m.parts[k]->ready;
        m.Ensure(k);
    }
    return moved;
}

bool TextLayout::Fits(const FontInfo& font, UiSize box, TextStyle style) const {
    const FontInfo& f = impl_->font;
    return f.name == font.name && f.size == font.size && f.bold == font.bold && f.italic == font.italic &&
           f.underline == font.underline && f.strikeout == font.strikeout && impl_->box.cx == box.cx &&
           impl_->box.cy == box.cy && impl_->style == style;
}

size_t TextLayout::GetLength() const { return impl_->text.size(); }

UiSize TextLayout::GetSize() const { return impl_->Size(); }

UiRect TextLayout::GetCaretRect(size_t index) const {
    const Impl& m = *impl_;
    // The end of the text is asked for at every repaint (how far the text scrolls).
    const bool end = index >= GetLength();
    if (end && m.end_caret) return *m.end_caret;
    index = std::min(index, GetLength());
    // Between the two characters of a Windows line break is where the break starts.
    if (index > 0 && index < GetLength() && m.text[index] == L'\n' && m.text[index - 1] == L'\r') --index;
    const size_t k = m.PartIndex(index);
    m.Ensure(k);
    const Impl::Part& p = *m.parts[k];
    const size_t local = std::min(index - p.start, p.length);
    PangoRectangle pos;
    pango_layout_index_to_pos(p.laid.layout, p.offsets[local], &pos);
    const double x = m.x + static_cast<double>(m.PartX(p) + pos.x) / PANGO_SCALE;
    UiRect caret;
    if (m.flow == Impl::Flow::kAcross) {
        caret = UiRect(x, m.y, x, m.y + static_cast<double>(m.line_height) / PANGO_SCALE);
    } else {
        const double y = m.y + static_cast<double>(m.PartY(p) + pos.y) / PANGO_SCALE;
        caret = UiRect(x, y, x, y + static_cast<double>(pos.height) / PANGO_SCALE);
    }
    if (end) m.end_caret = caret;
    return caret;
}

std::vector<UiRect> TextLayout::GetRangeRects(size_t start, size_t end) const {
    std::vector<UiRect> rects;
    const Impl& m = *impl_;
    end = std::min(end, GetLength());
    if (start >= end) return rects;
    for (size_t k = m.PartIndex(start); k < m.parts.size() && m.parts[k]->start < end; ++k) {
        const Impl::Part& p = *m.parts[k];
        const size_t s = std::max(start, p.start) - p.start, e = std::min(end, p.start + p.length) - p.start;
        if (s >= e) continue;
        if (!p.ready && s == 0 && e == p.length) {
            // A part selected whole need not be laid out: it spans its (estimated) width.
            const double left = m.x + static_cast<double>(p.pos) / PANGO_SCALE;
            const double right = left + static_cast<double>(p.logical.width) / PANGO_SCALE;
            const double bottom = m.y + static_cast<double>(m.line_height) / PANGO_SCALE;
            if (!rects.empty() && rects.back().top == m.y && std::abs(rects.back().right - left) < 0.5)
                rects.back().right = right;
            else
                rects.emplace_back(left, m.y, right, bottom);
            continue;
        }
        m.Ensure(k);
        const int b0 = p.offsets[s], b1 = p.offsets[e];
        PangoLayoutIter* iter = pango_layout_get_iter(p.laid.layout);
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            const int ls = line->start_index, le = line->start_index + line->length;
            if (ls >= b1) break;  // lines run in text order: nothing further is in range
            const int bs = std::max(b0, ls), be = std::min(b1, le);
            if (bs >= be) continue;
            int* ranges = nullptr;
            int n = 0;
            pango_layout_line_get_x_ranges(line, bs, be, &ranges, &n);
            PangoRectangle line_rect;
            pango_layout_iter_get_line_extents(iter, nullptr, &line_rect);
            double top = m.y + static_cast<double>(m.PartY(p) + line_rect.y) / PANGO_SCALE;
            double bottom = top + static_cast<double>(line_rect.height) / PANGO_SCALE;
            if (m.flow == Impl::Flow::kAcross) {
                top = m.y;
                bottom = m.y + static_cast<double>(m.line_height) / PANGO_SCALE;
            }
            for (int i = 0; i < n; ++i) {
                const double left = m.x + static_cast<double>(m.PartX(p) + ranges[2 * i]) / PANGO_SCALE;
                const double right = m.x + static_cast<double>(m.PartX(p) + ranges[2 * i + 1]) / PANGO_SCALE;
                // A range that goes on where the one before ended (across a part's end) is one.
                if (!rects.empty() && rects.back().top == top && rects.back().bottom == bottom &&
                    std::abs(rects.back().right - left) < 0.5) {
                    rects.back().right = right;
                    continue;
                }
                rects.emplace_back(left, top, right, bottom);
            }
            g_free(ranges);
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
    }
    return rects;
}

size_t TextLayout::IndexAt(UiPoint pt) const {
    const Impl& m = *impl_;
    if (GetLength() == 0) return 0;
    const int64_t x = std::llround((pt.x - m.x) * PANGO_SCALE);
    const int64_t y = std::llround((pt.y - m.y) * PANGO_SCALE);
    size_t k = m.PartIndexAt(m.flow == Impl::Flow::kAcross ? x : y);
    // A part laid out now may turn out narrower than estimated: the point is then beyond it.
    while (!m.parts[k]->ready) {
        m.Ensure(k);
        k = m.PartIndexAt(x);
    }
    const Impl::Part& p = *m.parts[k];
    const int local_x = ClampToInt(x - m.PartX(p));
    const int local_y = m.flow == Impl::Flow::kAcross ? 0 : ClampToInt(y - m.PartY(p));
    // The line under the point, or the part's first or last line beyond it.
    PangoLayoutIter* iter = pango_layout_get_iter(p.laid.layout);
    for (int line_no = 0;; ++line_no) {
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(iter, &y0, &y1);
        if (local_y < y1 || !pango_layout_iter_next_line(iter)) break;
        if (pango_layout_iter_get_line_readonly(iter)->start_index >= p.keep_bytes) {
            // Gone into the next part's lines: back to the part's last line.
            pango_layout_iter_free(iter);
            iter = pango_layout_get_iter(p.laid.layout);
            for (int k = 0; k < line_no; ++k) pango_layout_iter_next_line(iter);
            break;
        }
    }
    PangoRectangle line_rect;
    pango_layout_iter_get_line_extents(iter, nullptr, &line_rect);
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    pango_layout_iter_free(iter);
    int index = 0, trailing = 0;
    pango_layout_line_x_to_index(line, local_x - line_rect.x, &index, &trailing);
    size_t at = p.CharOf(index);
    // A trailing hit is the caret after the character (its grapheme's characters).
    for (int t = 0; t < trailing && at < p.length; ++t) {
        ++at;
        while (at < p.length && p.offsets[at] == p.offsets[at - 1]) ++at;
    }
    return p.start + at;
}

}  // namespace ui
