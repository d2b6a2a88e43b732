#include "ui/render/image_loader.h"

#include <cairo.h>
#include <gif_lib.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/text_convert.h"
#include "ui/resource/global_manager.h"
#include "ui/resource/image_info.h"

namespace ui {

namespace {

struct MemoryReader {
    std::string_view bytes;
    size_t pos = 0;
    size_t Read(unsigned char* out, size_t n) {
        n = std::min(n, bytes.size() - pos);
        std::memcpy(out, bytes.data() + pos, n);
        pos += n;
        return n;
    }
};

std::shared_ptr<const Bitmap> DecodePng(std::string_view bytes) {
    MemoryReader reader{bytes};
    cairo_surface_t* png = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<MemoryReader*>(closure);
            return r->Read(data, length) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_READ_ERROR;
        },
        &reader);
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return nullptr;
    }
    // Opaque pictures come back without alpha; every bitmap of the toolkit has it.
    auto bitmap = std::make_shared<Bitmap>(cairo_image_surface_get_width(png), cairo_image_surface_get_height(png));
    if (!bitmap->IsEmpty()) {
        cairo_t* cr = cairo_create(bitmap->GetSurface());
        cairo_set_source_surface(cr, png, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(bitmap->GetSurface());
    }
    cairo_surface_destroy(png);
    return bitmap->IsEmpty() ? nullptr : bitmap;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// No C++ object with a destructor lives in this frame across the setjmp (the bitmap is
// the caller's): a broken file long-jumps back here from inside the library.
bool DecodeJpegInto(std::string_view bytes, Bitmap* out) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = [](j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); };
    error.mgr.output_message = [](j_common_ptr) {};
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // libjpeg-turbo writes B, G, R, 0xFF: the bitmap's own layout for opaque pixels.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    *out = Bitmap(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    if (out->IsEmpty()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    uint8_t* bits = out->GetBits();
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = bits + static_cast<size_t>(info.output_scanline) * out->GetStride();
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out->MarkDirty();
    return true;
}

std::shared_ptr<const Bitmap> DecodeJpeg(std::string_view bytes) {
    auto bitmap = std::make_shared<Bitmap>();
    if (!DecodeJpegInto(bytes, bitmap.get())) return nullptr;
    return bitmap;
}

// The first frame on the picture's canvas; pixels outside it, and the frame's
// transparent colour, stay transparent.
std::shared_ptr<const Bitmap> DecodeGif(std::string_view bytes) {
    MemoryReader reader{bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(
        &reader, [](GifFileType* g, GifByteType* out, int n) { return static_cast<int>(static_cast<MemoryReader*>(g->UserData)->Read(out, static_cast<size_t>(n))); },
        &error);
    if (!gif) return nullptr;
    std::shared_ptr<Bitmap> result;
    int transparent = -1;
    GifRecordType type;
    while (!result && DGifGetRecordType(gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) != GIF_OK) break;
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
            }
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) != GIF_OK) ext = nullptr;
            }
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) != GIF_OK) break;
            const GifImageDesc& d = gif->Image;
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            const int cw = gif->SWidth > 0 ? gif->SWidth : d.Width, ch = gif->SHeight > 0 ? gif->SHeight : d.Height;
            auto bitmap = std::make_shared<Bitmap>(cw, ch);
            if (!map || bitmap->IsEmpty() || d.Width <= 0 || d.Height <= 0) break;
            std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
            uint8_t* bits = bitmap->GetBits();
            // Interlaced pictures deliver rows in four passes.
            static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            std::vector<int> order;
            if (d.Interlace) {
                for (int p = 0; p < 4; ++p)
                    for (int y = kStart[p]; y < d.Height; y += kStep[p]) order.push_back(y);
            } else {
                for (int y = 0; y < d.Height; ++y) order.push_back(y);
            }
            bool ok = true;
            for (int y : order) {
                if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) {
                    ok = false;
                    break;
                }
                const int py = d.Top + y;
                if (py < 0 || py >= ch) continue;
                for (int x = 0; x < d.Width; ++x) {
                    const int px = d.Left + x;
                    const int index = line[static_cast<size_t>(x)];
                    if (px < 0 || px >= cw || index == transparent || index >= map->ColorCount) continue;
                    const GifColorType& c = map->Colors[index];
                    uint32_t word = 0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
                    std::memcpy(bits + static_cast<size_t>(py) * bitmap->GetStride() + static_cast<size_t>(px) * 4, &word, 4);
                }
            }
            bitmap->MarkDirty();
            if (ok) result = std::move(bitmap);
            break;
        } else {
            break;
        }
    }
    DGifCloseFile(gif, &error);
    return result;
}

// An uncompressed 24- or 32-bit Windows bitmap (the QR pictures the client writes), rows
// bottom-up or top-down; nullptr for any other kind or for sizes the data does not hold.
std::shared_ptr<const Bitmap> DecodeBmp(std::string_view bytes) {
    auto u16 = [&](size_t at) { return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 54 || u32(14) < 40) return nullptr;
    const auto width = static_cast<int32_t>(u32(18));
    const auto raw_height = static_cast<int32_t>(u32(22));
    const uint32_t bpp = u16(28);
    if (u32(30) != 0 || (bpp != 24 && bpp != 32) || width <= 0 || width > 16384 || raw_height == 0 ||
        raw_height < -16384 || raw_height > 16384) {
        return nullptr;
    }
    const int height = raw_height < 0 ? -raw_height : raw_height;
    const size_t stride = (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
    const size_t offset = u32(10);
    if (offset > bytes.size() || (bytes.size() - offset) / stride < static_cast<size_t>(height)) return nullptr;
    std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const size_t src_row = raw_height < 0 ? y : height - 1 - y;
        const auto* src = reinterpret_cast<const uint8_t*>(bytes.data()) + offset + src_row * stride;
        uint8_t* dst = bgra.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, src += bpp / 8, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 0xFF;
        }
    }
    auto bitmap = std::make_shared<Bitmap>(width, height);
    if (bitmap->IsEmpty() || !bitmap->CopyFromBgra(bgra.data(), width, height, width * 4)) return nullptr;
    return bitmap;
}

// A regular file's time of last change and size as one text; empty when it is not one.
std::string DiskStamp(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return {};
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return {};
    return std::to_string(time.time_since_epoch().count()) + ":" + std::to_string(size);
}

std::optional<std::string> ReadDiskFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::shared_ptr<const Bitmap> DecodeImage(std::string_view bytes) {
    if (bytes.size() >= 8 && bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n") return DecodePng(bytes);
    if (bytes.size() >= 3 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8 && uint8_t(bytes[2]) == 0xFF) {
        return DecodeJpeg(bytes);
    }
    if (bytes.size() >= 6 && (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a")) return DecodeGif(bytes);
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "BM") return DecodeBmp(bytes);
    return nullptr;
}

ImageCache& ImageCache::Instance() {
    static ImageCache cache;
    return cache;
}

std::shared_ptr<const Bitmap> ImageCache::Get(const std::wstring& file, const std::wstring& skin_folder) {
    if (file.empty() || IsHttpImagePath(file)) return nullptr;
    auto& g = GlobalManager::Instance();
    std::optional<std::wstring> theme_path = g.ResolveImagePath(file, skin_folder);
    const std::wstring key = theme_path ? L"theme:" + *theme_path : L"disk:" + file;
    const std::filesystem::path disk(WideToUtf8(file));
    std::string stamp;
    if (!theme_path) {
        if (!disk.is_absolute()) return nullptr;
        stamp = DiskStamp(disk);
        if (stamp.empty()) return nullptr;  // not there (yet)
    }
    {
        std::lock_guard lock(mutex_);
        auto it = images_.find(key);
        if (it != images_.end() && it->second.disk_stamp == stamp) return it->second.image;
    }
    std::optional<std::string> bytes = theme_path ? g.ReadThemeFile(*theme_path) : ReadDiskFile(disk);
    std::shared_ptr<const Bitmap> image = bytes ? DecodeImage(*bytes) : nullptr;
    std::lock_guard lock(mutex_);
    images_[key] = Entry{image, stamp};
    return image;
}

void ImageCache::Clear() {
    std::lock_guard lock(mutex_);
    images_.clear();
}

}  // namespace ui
