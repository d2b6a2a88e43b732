#include "ui/render/bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace ui {

namespace {

// Far beyond any window or video frame; keeps width * height * 4 well inside int.
constexpr int kMaxSide = 16384;

}  // namespace

Bitmap::Bitmap(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    surface_ = s;
    width_ = width;
    height_ = height;
    stride_ = cairo_image_surface_get_stride(s);
}

Bitmap Bitmap::Over(uint8_t* pixels, int width, int height, int stride) {
    Bitmap b;
    if (!pixels || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || stride < width * 4 ||
        stride % 4 != 0)
        return b;
    cairo_surface_t* s = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return b;
    }
    b.surface_ = s;
    b.width_ = width;
    b.height_ = height;
    b.stride_ = stride;
    return b;
}

Bitmap::~Bitmap() {
    if (surface_) cairo_surface_destroy(surface_);
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      stride_(std::exchange(other.stride_, 0)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this != &other) {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = std::exchange(other.surface_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        stride_ = std::exchange(other.stride_, 0);
    }
    return *this;
}

uint8_t* Bitmap::GetBits() {
    if (!surface_) return nullptr;
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

const uint8_t* Bitmap::GetBits() const {
    if (!surface_) return nullptr;
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

void Bitmap::MarkDirty() {
    if (surface_) cairo_surface_mark_dirty(surface_);
}

bool Bitmap::CopyFromBgra(const uint8_t* bgra, int width, int height, int src_stride) {
    if (!bgra || width < 1 || height < 1 || src_stride < width * 4) return false;
    if (width != width_ || height != height_) {
        Bitmap fresh(width, height);
        if (fresh.IsEmpty()) return false;
        *this = std::move(fresh);
    }
    uint8_t* dst = GetBits();
    const size_t row = static_cast<size_t>(width) * 4;
    if (src_stride == stride_) {
        std::memcpy(dst, bgra, static_cast<size_t>(stride_) * static_cast<size_t>(height));
    } else {
        for (int y = 0; y < height; ++y) {
            std::memcpy(dst + static_cast<size_t>(y) * stride_, bgra + static_cast<size_t>(y) * src_stride, row);
        }
    }
    MarkDirty();
    return true;
}

uint32_t Bitmap::GetPixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const uint8_t* p = GetBits() + static_cast<size_t>(y) * stride_ + static_cast<size_t>(x) * 4;
    uint32_t word;
    std::memcpy(&word, p, 4);
    uint32_t a = word >> 24;
    if (a == 0) return 0;
    if (a == 255) return word;
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((word >> 16) & 0xFF) << 16) | (un((word >> 8) & 0xFF) << 8) | un(word & 0xFF);
}

bool Bitmap::SavePng(const std::filesystem::path& path) const {
    if (!surface_) return false;
    return cairo_surface_write_to_png(surface_, path.string().c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace ui
