#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/control/label.h"
#include "ui/render/render_context.h"

namespace {

using ui::TextLayout;
using ui::UiPoint;
using ui::UiRect;

// As the edit field lays its text out: one line that shows breaks as spaces, or wrapped.
constexpr ui::TextStyle kOneLine = ui::DT_SINGLELINE | ui::DT_JOINLINES | ui::DT_VCENTER;
constexpr ui::TextStyle kWrapped = ui::DT_WORDBREAK;
constexpr ui::UiSize kOneLineBox{200, 30};
constexpr ui::UiSize kWrappedBox{300, 60};

ui::FontInfo Font() {
    ui::FontInfo f;
    f.size = 13;
    return f;
}

// Paragraphs of every length, from empty to a few thousand characters without a break,
// in ASCII words, CJK runs without spaces, a long unbroken token and Windows line ends.
std::wstring MultiLineText() {
    const std::wstring words[] = {L"云手机", L"设备号", L"copy",     L"CPH-DEV-0002",
                                  L"复制",   L"ok.",    L"中文混排", L"text",
                                  L"第二行", L"x",      L"😀",        L"antidisestablishmentarianism"};
    std::wstring text;
    unsigned seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    const size_t lengths[] = {0, 40, 3400, 0, 0, 700, 12, 1900, 260, 2600, 5};
    for (size_t len : lengths) {
        const size_t start = text.size();
        while (text.size() - start < len) {
            text += words[next() % std::size(words)];
            if (next() % 3 != 0) text += L' ';
        }
        text += next() % 4 == 0 ? L"\r\n" : L"\n";
    }
    text += std::wstring(900, L'w');  // one token longer than a line: wrapped between characters
    return text;
}

// One line: words, CJK without spaces, breaks shown as spaces, a run with no place to break.
std::wstring OneLineText() {
    std::wstring text;
    for (int i = 0; i < 160; ++i) {
        text += L"云手机设备号ab CPH-DEV-0002 copy 复 ok.";
        if (i % 40 == 7) text += L"\n";
        if (i == 90) text += std::wstring(1500, L'#');
    }
    return text;
}

// Sets the parts' size for the layouts a test builds, and back to the usual size after.
struct PartSize {
    explicit PartSize(size_t chars) { TextLayout::SetPartSize(chars); }
    ~PartSize() { TextLayout::SetPartSize(0); }
};

std::string Where(size_t index) { return "at character " + std::to_string(index); }

// Everything a user can see of a layout, compared: caret places, hits, selections and
// the extents. `tolerance` in pixels; the first difference of a kind ends that kind.
void ExpectSameLayout(const TextLayout& got, const TextLayout& want, const std::wstring& text, double tolerance,
                      bool wrapped) {
    ASSERT_EQ(got.GetLength(), want.GetLength());
    const size_t n = want.GetLength();
    for (size_t i = 0; i <= n; ++i) {
        const UiRect a = got.GetCaretRect(i), b = want.GetCaretRect(i);
        if (std::abs(a.left - b.left) > tolerance || a.top != b.top || a.bottom != b.bottom) {
            ADD_FAILURE() << "caret " << Where(i) << " of " << n << ": (" << a.left << "," << a.top << "-" << a.bottom
                          << ") instead of (" << b.left << "," << b.top << "-" << b.bottom << ")";
            break;
        }
    }
    // Hits on a grid over the text and beyond it on every side.
    const ui::UiSize size = want.GetSize();
    const double step_y = wrapped ? 5 : 1000, step_x = wrapped ? 7 : 3;
    const double y_from = wrapped ? -6 : 15, y_to = wrapped ? size.cy + 6 : 15;
    bool hits_same = true;
    for (double y = y_from; y <= y_to && hits_same; y += step_y) {
        for (double x = -6; x <= size.cx + 6 && hits_same; x += step_x) {
            const size_t a = got.IndexAt(UiPoint{x, y}), b = want.IndexAt(UiPoint{x, y});
            // Where parts meet on one line, a hit in the seam's sub-pixel may fall either way.
            if (a != b && !(tolerance > 0 && (a + 1 == b || b + 1 == a))) {
                ADD_FAILURE() << "hit at (" << x << "," << y << "): " << a << " instead of " << b;
                hits_same = false;
            }
        }
    }
    // Selections: all of it, and stretches starting and ending anywhere.
    std::vector<std::pair<size_t, size_t>> ranges{{0, n}, {n / 3, n / 2}, {1, n - 1}};
    for (size_t i = 0; i + 97 < n; i += 613) ranges.emplace_back(i, i + 97 + i % 1000);
    for (auto [s, e] : ranges) {
        const std::vector<UiRect> a = got.GetRangeRects(s, e), b = want.GetRangeRects(s, e);
        ASSERT_EQ(a.size(), b.size()) << "selection [" << s << "," << e << ")";
        for (size_t k = 0; k < a.size(); ++k) {
            if (std::abs(a[k].left - b[k].left) > tolerance || std::abs(a[k].right - b[k].right) > tolerance ||
                a[k].top != b[k].top || a[k].bottom != b[k].bottom) {
                ADD_FAILURE() << "selection [" << s << "," << e << ") rect " << k << " differs";
                break;
            }
        }
    }
    // The extents, once every part has been asked about.
    EXPECT_NEAR(got.GetSize().cx, want.GetSize().cx, tolerance + 1);
    EXPECT_EQ(got.GetSize().cy, want.GetSize().cy);
    (void)text;
}

struct FlowCase {
    const char* name;
    std::wstring (*text)();
    ui::TextStyle style;
    ui::UiSize box;
    double tolerance;  // parts side by side may differ by a kerning step at a seam
};

const FlowCase kFlows[] = {
    {"wrapped", MultiLineText, kWrapped, kWrappedBox, 0},
    {"one line", OneLineText, kOneLine, kOneLineBox, 0.5},
};

// What a long text looks like laid out in parts is what one layout of it looks like:
// the same line wrapping, caret places, hits and selections.
TEST(TextLayoutTest, PartsLookLikeOneLayoutOfTheWholeText) {
    for (const FlowCase& flow : kFlows) {
        SCOPED_TRACE(flow.name);
        const std::wstring text = flow.text();
        std::unique_ptr<TextLayout> whole, parted;
        {
            PartSize one_part(text.size());
            whole = std::make_unique<TextLayout>(text, Font(), flow.box, flow.style);
        }
        {
            PartSize small(300);
            const uint64_t before = TextLayout::CharsLaidOut();
            parted = std::make_unique<TextLayout>(text, Font(), flow.box, flow.style);
            // Wrapped text is laid out whole; one line only where it is asked about.
            if (flow.style == kWrapped)
                EXPECT_GE(TextLayout::CharsLaidOut() - before, text.size());
            else
                EXPECT_LT(TextLayout::CharsLaidOut() - before, text.size() / 4);
        }
        ExpectSameLayout(*parted, *whole, text, flow.tolerance, flow.style == kWrapped);
    }
}

// Edits of a long text change its layout into the one a fresh layout of the new text is,
// whatever part of it they touch (on one line, up to where parts meet).
TEST(TextLayoutTest, AnEditedLayoutIsTheLayoutOfTheNewText) {
    struct Edit {
        const char* what;
        double at;  // where, as a share of the text's length
        size_t remove;
        std::wstring insert;
    };
    const std::wstring pasted = [] {
        std::wstring t;
        for (int i = 0; i < 90; ++i) t += L"粘贴的中文文字 and words ";
        return t;
    }();
    const Edit edits[] = {
        {"a letter typed in the middle", 0.5, 0, L"x"},
        {"a CJK character typed at the start", 0, 0, L"中"},
        {"a space typed inside a long paragraph", 0.3, 0, L" "},
        {"a letter typed at the end", 1, 0, L"z"},
        {"a character deleted", 0.62, 1, L""},
        {"a line break typed", 0.41, 0, L"\n"},
        {"a Windows line break pasted", 0.77, 0, L"\r\n"},
        {"a line break deleted", 0.0, 0, L""},  // filled in below: the first break in the text
        {"a long stretch deleted", 0.2, 1500, L""},
        {"a long text pasted in the middle", 0.55, 0, pasted},
        {"a selection replaced by a long text", 0.1, 700, pasted},
        {"everything replaced", 0, SIZE_MAX, pasted + pasted + pasted},
        {"everything deleted", 0, SIZE_MAX, L""},
        {"a text typed into the empty field", 0, 0, L"云"},
    };
    for (const FlowCase& flow : kFlows) {
        PartSize small(300);
        std::wstring text = flow.text();
        TextLayout layout(text, Font(), flow.box, flow.style);
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(flow.name) + ": " + edit.what);
            size_t at = std::min(text.size(), static_cast<size_t>(edit.at * static_cast<double>(text.size())));
            size_t remove = std::min(edit.remove, text.size() - at);
            if (std::string(edit.what) == "a line break deleted") {
                at = text.find(L'\n', 1);
                if (at == std::wstring::npos) continue;
                remove = 1;
            }
            text.replace(at, remove, edit.insert);
            const uint64_t built = TextLayout::BuildCount();
            EXPECT_TRUE(layout.SetText(text));
            EXPECT_EQ(TextLayout::BuildCount(), built + 1);
            const TextLayout fresh(text, Font(), flow.box, flow.style);
            // Lines moved by the change far below it are laid out again once shown: down to
            // a view's bottom, then all of it.
            const double view = fresh.GetCaretRect(text.size() / 2).bottom;
            layout.Settle(UiRect(0, 0, 1e9, view));
            for (size_t i = 0; i <= text.size(); ++i) {
                const UiRect want = fresh.GetCaretRect(i);
                if (want.bottom > view) break;
                const UiRect got = layout.GetCaretRect(i);
                if (std::abs(got.left - want.left) > flow.tolerance || got.top != want.top) {
                    ADD_FAILURE() << "caret " << Where(i) << " above the view's bottom";
                    break;
                }
            }
            layout.Settle(UiRect(0, 0, 1e9, 1e9));
            ExpectSameLayout(layout, fresh, text, flow.tolerance, flow.style == kWrapped);
            if (HasFailure()) return;
        }
        EXPECT_FALSE(layout.SetText(text)) << "the same text is no change";
    }
}

// A line far longer than pango's coordinates reach (about two million pixels) still has
// its caret places in order, each where the characters before it end.
TEST(TextLayoutTest, AVeryLongLineKeepsItsCaretPlacesInOrder) {
    std::wstring text;
    for (int i = 0; i < 40000; ++i) text += L"abcd efg 云";  // 10 characters, about 70 pixels
    const TextLayout layout(text, Font(), kOneLineBox, kOneLine);
    const double period = layout.GetCaretRect(1000).left - layout.GetCaretRect(0).left;  // 100 repeats
    ASSERT_GT(period, 100 * 30.0);
    for (size_t i = 1000; i <= text.size(); i += 1000) {
        const double step = layout.GetCaretRect(i).left - layout.GetCaretRect(i - 1000).left;
        ASSERT_NEAR(step, period, 2.0) << Where(i);
    }
    EXPECT_NEAR(layout.GetSize().cx, period * 400, 400 * 2.0);
    const UiRect end = layout.GetCaretRect(text.size());
    EXPECT_EQ(layout.IndexAt(UiPoint{end.left - 1, 15}), text.size());
    EXPECT_EQ(layout.IndexAt(UiPoint{layout.GetCaretRect(text.size() - 10).left + 1, 15}), text.size() - 10);
}

// A Windows line break is one place for the caret, at the end of its line, in a text of
// one part and of many.
TEST(TextLayoutTest, AWindowsLineBreakIsOneCaretPlace) {
    for (size_t part_size : {size_t{0}, size_t{300}}) {
        PartSize size(part_size);
        const std::wstring text = L"ab\r\ncd" + std::wstring(700, L'x') + L"\r\nef";
        const TextLayout layout(text, Font(), kWrappedBox, kWrapped);
        for (size_t at : {size_t{2}, text.size() - 4}) {
            const UiRect before_break = layout.GetCaretRect(at), inside = layout.GetCaretRect(at + 1);
            EXPECT_EQ(inside.left, before_break.left) << Where(at + 1);
            EXPECT_EQ(inside.top, before_break.top) << Where(at + 1);
            EXPECT_GT(inside.bottom - inside.top, 5) << Where(at + 1);
        }
    }
}

}  // namespace
