#include "devservice/phone_picture.h"

#include <libyuv.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace devservice::phone {
namespace {

// 5x7 glyphs of printable ASCII (0x20 to 0x7e), five columns each, bit 0 the top row.
constexpr uint8_t kFont[95][5] = {
    {0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x5f, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00},
    {0x14, 0x7f, 0x14, 0x7f, 0x14}, {0x24, 0x2a, 0x7f, 0x2a, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62},
    {0x36, 0x49, 0x55, 0x22, 0x50}, {0x00, 0x05, 0x03, 0x00, 0x00}, {0x00, 0x1c, 0x22, 0x41, 0x00},
    {0x00, 0x41, 0x22, 0x1c, 0x00}, {0x08, 0x2a, 0x1c, 0x2a, 0x08}, {0x08, 0x08, 0x3e, 0x08, 0x08},
    {0x00, 0x50, 0x30, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x60, 0x60, 0x00, 0x00},
    {0x20, 0x10, 0x08, 0x04, 0x02}, {0x3e, 0x51, 0x49, 0x45, 0x3e}, {0x00, 0x42, 0x7f, 0x40, 0x00},
    {0x42, 0x61, 0x51, 0x49, 0x46}, {0x21, 0x41, 0x45, 0x4b, 0x31}, {0x18, 0x14, 0x12, 0x7f, 0x10},
    {0x27, 0x45, 0x45, 0x45, 0x39}, {0x3c, 0x4a, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03},
    {0x36, 0x49, 0x49, 0x49, 0x36}, {0x06, 0x49, 0x49, 0x29, 0x1e}, {0x00, 0x36, 0x36, 0x00, 0x00},
    {0x00, 0x56, 0x36, 0x00, 0x00}, {0x08, 0x14, 0x22, 0x41, 0x00}, {0x14, 0x14, 0x14, 0x14, 0x14},
    {0x00, 0x41, 0x22, 0x14, 0x08}, {0x02, 0x01, 0x51, 0x09, 0x06}, {0x32, 0x49, 0x79, 0x41, 0x3e},
    {0x7e, 0x11, 0x11, 0x11, 0x7e}, {0x7f, 0x49, 0x49, 0x49, 0x36}, {0x3e, 0x41, 0x41, 0x41, 0x22},
    {0x7f, 0x41, 0x41, 0x22, 0x1c}, {0x7f, 0x49, 0x49, 0x49, 0x41}, {0x7f, 0x09, 0x09, 0x01, 0x01},
    {0x3e, 0x41, 0x41, 0x51, 0x32}, {0x7f, 0x08, 0x08, 0x08, 0x7f}, {0x00, 0x41, 0x7f, 0x41, 0x00},
    {0x20, 0x40, 0x41, 0x3f, 0x01}, {0x7f, 0x08, 0x14, 0x22, 0x41}, {0x7f, 0x40, 0x40, 0x40, 0x40},
    {0x7f, 0x02, 0x04, 0x02, 0x7f}, {0x7f, 0x04, 0x08, 0x10, 0x7f}, {0x3e, 0x41, 0x41, 0x41, 0x3e},
    {0x7f, 0x09, 0x09, 0x09, 0x06}, {0x3e, 0x41, 0x51, 0x21, 0x5e}, {0x7f, 0x09, 0x19, 0x29, 0x46},
    {0x46, 0x49, 0x49, 0x49, 0x31}, {0x01, 0x01, 0x7f, 0x01, 0x01}, {0x3f, 0x40, 0x40, 0x40, 0x3f},
    {0x1f, 0x20, 0x40, 0x20, 0x1f}, {0x7f, 0x20, 0x18, 0x20, 0x7f}, {0x63, 0x14, 0x08, 0x14, 0x63},
    {0x03, 0x04, 0x78, 0x04, 0x03}, {0x61, 0x51, 0x49, 0x45, 0x43}, {0x00, 0x7f, 0x41, 0x41, 0x00},
    {0x02, 0x04, 0x08, 0x10, 0x20}, {0x00, 0x41, 0x41, 0x7f, 0x00}, {0x04, 0x02, 0x01, 0x02, 0x04},
    {0x40, 0x40, 0x40, 0x40, 0x40}, {0x00, 0x01, 0x02, 0x04, 0x00}, {0x20, 0x54, 0x54, 0x54, 0x78},
    {0x7f, 0x48, 0x44, 0x44, 0x38}, {0x38, 0x44, 0x44, 0x44, 0x20}, {0x38, 0x44, 0x44, 0x48, 0x7f},
    {0x38, 0x54, 0x54, 0x54, 0x18}, {0x08, 0x7e, 0x09, 0x01, 0x02}, {0x08, 0x14, 0x54, 0x54, 0x3c},
    {0x7f, 0x08, 0x04, 0x04, 0x78}, {0x00, 0x44, 0x7d, 0x40, 0x00}, {0x20, 0x40, 0x44, 0x3d, 0x00},
    {0x00, 0x7f, 0x10, 0x28, 0x44}, {0x00, 0x41, 0x7f, 0x40, 0x00}, {0x7c, 0x04, 0x18, 0x04, 0x78},
    {0x7c, 0x08, 0x04, 0x04, 0x78}, {0x38, 0x44, 0x44, 0x44, 0x38}, {0x7c, 0x14, 0x14, 0x14, 0x08},
    {0x08, 0x14, 0x14, 0x18, 0x7c}, {0x7c, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x20},
    {0x04, 0x3f, 0x44, 0x40, 0x20}, {0x3c, 0x40, 0x40, 0x20, 0x7c}, {0x1c, 0x20, 0x40, 0x20, 0x1c},
    {0x3c, 0x40, 0x30, 0x40, 0x3c}, {0x44, 0x28, 0x10, 0x28, 0x44}, {0x0c, 0x50, 0x50, 0x50, 0x3c},
    {0x44, 0x64, 0x54, 0x4c, 0x44}, {0x00, 0x08, 0x36, 0x41, 0x00}, {0x00, 0x00, 0x7f, 0x00, 0x00},
    {0x00, 0x41, 0x36, 0x08, 0x00}, {0x08, 0x04, 0x08, 0x10, 0x08},
};
constexpr uint8_t kBox[5] = {0x7f, 0x41, 0x41, 0x41, 0x7f};

constexpr uint8_t kBackgroundY = 32;
constexpr uint8_t kBarY = 72;
constexpr uint8_t kStatusY = 170;
constexpr uint8_t kTextY = 235;
constexpr uint8_t kNeutral = 128;

// Cell of one character: 5 dots and a gap across, 7 dots and a gap down.
constexpr int kCellW = 6;
constexpr int kCellH = 9;

void FillLuma(Picture& p, int x0, int y0, int x1, int y1, uint8_t luma) {
    x0 = std::clamp(x0, 0, p.width);
    x1 = std::clamp(x1, 0, p.width);
    y0 = std::clamp(y0, 0, p.height);
    y1 = std::clamp(y1, 0, p.height);
    for (int y = y0; y < y1; ++y) std::fill(&p.y[size_t(y) * p.width + x0], &p.y[size_t(y) * p.width + x1], luma);
}

void FillColour(Picture& p, int x0, int y0, int x1, int y1, uint8_t ly, uint8_t lu, uint8_t lv) {
    FillLuma(p, x0, y0, x1, y1, ly);
    const int cw = p.width / 2, ch = p.height / 2;
    const int cx0 = std::clamp(x0 / 2, 0, cw), cx1 = std::clamp((x1 + 1) / 2, 0, cw);
    const int cy0 = std::clamp(y0 / 2, 0, ch), cy1 = std::clamp((y1 + 1) / 2, 0, ch);
    for (int y = cy0; y < cy1; ++y) {
        std::fill(&p.u[size_t(y) * cw + cx0], &p.u[size_t(y) * cw + cx1], lu);
        std::fill(&p.v[size_t(y) * cw + cx0], &p.v[size_t(y) * cw + cx1], lv);
    }
}

void DrawGlyph(Picture& p, int x, int y, int scale, const uint8_t (&columns)[5], uint8_t luma) {
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 7; ++r)
            if (columns[c] >> r & 1)
                FillLuma(p, x + c * scale, y + r * scale, x + (c + 1) * scale, y + (r + 1) * scale, luma);
}

// Length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xf0 && lead < 0xf8) return 4;
    if (lead >= 0xe0) return lead < 0xf0 ? 3 : 1;
    if (lead >= 0xc0) return 2;
    return 1;
}

// Splits the text into lines of at most `columns` characters at newlines and the width.
std::vector<std::string> WrapLines(std::string_view text, size_t columns) {
    std::vector<std::string> lines(1);
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t n = std::min(Utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
        if (text[i] == '\n') {
            lines.emplace_back();
            count = 0;
            ++i;
            continue;
        }
        if (count == columns) {
            lines.emplace_back();
            count = 0;
        }
        lines.back().append(text.substr(i, n));
        ++count;
        i += n;
    }
    return lines;
}

// A background tint of the instance's own, so that pictures of different phones differ at a
// glance: chroma within 30 of neutral, far from the touch marker's V.
std::pair<uint8_t, uint8_t> InstanceTint(std::string_view instance) {
    if (instance.empty()) return {kNeutral, kNeutral};
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : instance) h = (h ^ c) * 16777619u;
    return {static_cast<uint8_t>(kNeutral - 30 + h % 61), static_cast<uint8_t>(kNeutral - 30 + (h >> 8) % 61)};
}

}  // namespace

void Picture::Resize(int w, int h) {
    width = w;
    height = h;
    y.assign(size_t(w) * h, kBackgroundY);
    u.assign(size_t(w / 2) * (h / 2), kNeutral);
    v.assign(size_t(w / 2) * (h / 2), kNeutral);
}

int DrawText(Picture& picture, int x, int y, int scale, std::string_view text, uint8_t luma) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t n = Utf8Length(c);
        DrawGlyph(picture, x, y, scale, c >= 0x20 && c < 0x7f ? kFont[c - 0x20] : kBox, luma);
        x += kCellW * scale;
        i += n;
    }
    return x;
}

void DrawFrameMark(Picture& picture, int64_t frame) {
    const int w = picture.width;
    for (int i = 0; i < kFrameMarkBits; ++i) {
        const bool one = (frame >> (kFrameMarkBits - 1 - i)) & 1;
        FillColour(picture, i * w / kFrameMarkBits, 0, (i + 1) * w / kFrameMarkBits, kFrameMarkRows, one ? 235 : 16,
                   kNeutral, kNeutral);
    }
}

int ReadFrameMark(int width, int rows, const std::function<int(int x, int y)>& brightness) {
    int value = 0;
    for (int i = 0; i < kFrameMarkBits; ++i) {
        const int x = (2 * i + 1) * width / (2 * kFrameMarkBits);
        const int b = brightness(x, rows / 2);
        if (b > 64 && b < 192) return -1;
        value = value << 1 | (b >= 192 ? 1 : 0);
    }
    return value;
}

namespace {

// Everything of the screen but the touch marker and the frame mark, laid out for the
// picture's own width and height.
void DrawContent(const PhoneScreen& screen, int64_t frame, Picture& picture) {
    const int w = picture.width, h = picture.height;
    std::fill(picture.y.begin(), picture.y.end(), kBackgroundY);
    const auto [tint_u, tint_v] = InstanceTint(screen.instance);
    std::fill(picture.u.begin(), picture.u.end(), tint_u);
    std::fill(picture.v.begin(), picture.v.end(), tint_v);

    // A bar sweeping across in two seconds, so the picture moves even without input.
    const int fps = std::max(1, screen.video.fps);
    const int bar = std::max(2, w / 16);
    const int bar_x = static_cast<int>(frame % (2 * fps) * (w + bar) / (2 * fps)) - bar;
    FillLuma(picture, bar_x, 0, bar_x + bar, h, kBarY);

    const int scale = std::max(1, w / 180);
    const int margin = scale * 2;
    const int top = kFrameMarkRows + margin;  // below the frame mark
    char status[96];
    // The size as the screen is laid out: the long side across while the phone lies on it.
    std::snprintf(status, sizeof status, "%dx%d %dFPS ROT %d KEY %d #%lld", w, h, screen.video.fps, screen.rotation,
                  screen.last_key, static_cast<long long>(frame));
    DrawText(picture, margin, top, scale, status, kStatusY);

    // The typed text below the status line: the last lines that fit in the upper half.
    const size_t columns = static_cast<size_t>(std::max(1, (w - 2 * margin) / (kCellW * scale)));
    const std::vector<std::string> lines = WrapLines(screen.text, columns);
    const size_t fit = static_cast<size_t>(std::max(1, (h / 2) / (kCellH * scale) - 1));
    const size_t first = lines.size() > fit ? lines.size() - fit : 0;
    int y = top + kCellH * scale;
    for (size_t i = first; i < lines.size(); ++i, y += kCellH * scale)
        DrawText(picture, margin, y, scale, lines[i], kTextY);

    // The instance number large across the lower half.
    if (!screen.instance.empty()) {
        const int big =
            std::max(1, std::min(scale * 3, (w - 2 * margin) / (kCellW * static_cast<int>(screen.instance.size()))));
        DrawText(picture, margin, h * 5 / 8, big, screen.instance, kTextY);
    }

    if (!screen.tag.empty()) DrawText(picture, margin, h - margin - kCellH * scale, scale, screen.tag, kStatusY);
}

// One plane of `side` (sw x sh) turned into `out` (sh x sw): rotation 1 a quarter turn
// clockwise, 3 counter-clockwise, the turns a client undoes when it shows the phone on its side.
void TurnPlane(const std::vector<uint8_t>& side, int sw, int sh, int rotation, std::vector<uint8_t>& out) {
    const int ow = sh, oh = sw;
    for (int fy = 0; fy < oh; ++fy)
        for (int fx = 0; fx < ow; ++fx) {
            const int lx = rotation == 1 ? fy : sw - 1 - fy;
            const int ly = rotation == 1 ? sh - 1 - fx : fx;
            out[size_t(fy) * ow + fx] = side[size_t(ly) * sw + lx];
        }
}

}  // namespace

void RenderScreen(const PhoneScreen& screen, int64_t frame, Picture& picture) {
    const int w = screen.video.width, h = screen.video.height;
    if (picture.width != w || picture.height != h) picture.Resize(w, h);
    if (screen.rotation % 2 == 0) {
        DrawContent(screen, frame, picture);
    } else {
        // On its side the phone lays its screen out across the long side and streams it
        // turned within the same frame; each stream thread keeps its own canvas.
        thread_local Picture side;
        if (side.width != h || side.height != w) side.Resize(h, w);
        DrawContent(screen, frame, side);
        TurnPlane(side.y, h, w, screen.rotation, picture.y);
        TurnPlane(side.u, h / 2, w / 2, screen.rotation, picture.u);
        TurnPlane(side.v, h / 2, w / 2, screen.rotation, picture.v);
    }

    // Touch points are the frame's pixels whichever way the phone lies.
    if (screen.marker_x >= 0 && screen.marker_y >= 0) {
        const int r = std::max(4, w / 40);
        const int x = std::clamp(screen.marker_x, 0, w - 1), ty = std::clamp(screen.marker_y, 0, h - 1);
        FillColour(picture, x - r, ty - r, x + r, ty + r, kMarkerY, kMarkerU, kMarkerV);
    }
    if (screen.frame_mark) DrawFrameMark(picture, frame);
}

std::vector<uint32_t> ToArgb(const Picture& picture) {
    const int w = picture.width, h = picture.height;
    std::vector<uint32_t> out(size_t(w) * h);
    // libyuv's ARGB is 0xAARRGGBB read as a little-endian word; BT.601 limited range.
    libyuv::I420ToARGB(picture.y.data(), w, picture.u.data(), w / 2, picture.v.data(), w / 2,
                       reinterpret_cast<uint8_t*>(out.data()), w * 4, w, h);
    return out;
}

}  // namespace devservice::phone
