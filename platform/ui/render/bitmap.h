#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

// A 32-bit picture in memory: four bytes per pixel in the order blue, green, red,
// alpha (one little-endian 0xAARRGGBB word), colours premultiplied by alpha, rows top
// down. This is cairo's native layout, so drawing into it and blitting from it never
// converts; decoded video frames (BGRA, opaque) are copied in as they are.
class Bitmap {
public:
    Bitmap() = default;
    // Transparent black; an empty bitmap when either side is below 1 or too large.
    Bitmap(int width, int height);
    // A bitmap over pixels held by someone else (premultiplied BGRA words, `stride` bytes a
    // row, a multiple of 4): drawing goes straight into them. They must stay while the bitmap
    // is drawn into or read; the bitmap never frees them, and going away it does not touch
    // them. Empty for bad sizes.
    static Bitmap Over(uint8_t* pixels, int width, int height, int stride);
    ~Bitmap();
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    bool IsEmpty() const { return surface_ == nullptr; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetStride() const { return stride_; }
    uint8_t* GetBits();
    const uint8_t* GetBits() const;

    // Copies opaque or premultiplied BGRA rows in (width x height pixels, src_stride
    // bytes per row), resizing the bitmap when the size differs. False for bad sizes.
    bool CopyFromBgra(const uint8_t* bgra, int width, int height, int src_stride);
    // The pixel as straight (not premultiplied) 0xAARRGGBB; 0 outside the bitmap.
    uint32_t GetPixel(int x, int y) const;

    bool SavePng(const std::filesystem::path& path) const;

    // For the drawing layer. Call MarkDirty after writing through GetBits while a
    // context draws into the bitmap.
    cairo_surface_t* GetSurface() const { return surface_; }
    void MarkDirty();

private:
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
};

}  // namespace ui
