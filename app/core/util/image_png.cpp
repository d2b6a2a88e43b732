#include "core/util/image_png.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <system_error>

// jpeglib.h needs FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace {

using FilePtr = std::unique_ptr<FILE, decltype(&std::fclose)>;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

enum class Kind { Unknown, Png, Jpeg };

Kind DetectKind(FILE* file) {
    unsigned char head[8] = {};
    const size_t n = std::fread(head, 1, sizeof head, file);
    std::rewind(file);
    static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n == 8 && std::equal(head, head + 8, kPng)) return Kind::Png;
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Kind::Jpeg;
    return Kind::Unknown;
}

// libjpeg reports fatal errors through error_exit, which must not return; it jumps back
// to the decoder. A picture that ends early is only a warning to libjpeg (it fills the
// rest with grey); a cut-off download must not pass for a screenshot, so it fails too.
struct JpegErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool truncated;
};

[[noreturn]] void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

void OnJpegMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (level < 0 && errors->mgr.msg_code == JWRN_JPEG_EOF) errors->truncated = true;
}

// Decodes straight into the rows of a cairo picture (B, G, R, A in memory on
// little-endian machines, which libjpeg-turbo writes directly). Objects with destructors
// stay out of this function because of the jump.
cairo_surface_t* DecodeJpeg(FILE* file) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = OnJpegError;
    errors.mgr.emit_message = OnJpegMessage;
    errors.truncated = false;
    cairo_surface_t* volatile surface = nullptr;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        if (surface != nullptr) cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_start_decompress(&info);
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(info.output_width),
                                         static_cast<int>(info.output_height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) std::longjmp(errors.jump, 1);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = data + static_cast<size_t>(info.output_scanline) * static_cast<size_t>(stride);
        jpeg_read_scanlines(&info, &row, 1);
        if (errors.truncated) std::longjmp(errors.jump, 1);
    }
    cairo_surface_mark_dirty(surface);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return surface;
}

Surface LoadPicture(const std::filesystem::path& source) {
    FilePtr file(std::fopen(source.c_str(), "rb"), &std::fclose);
    if (!file) return nullptr;
    switch (DetectKind(file.get())) {
        case Kind::Png: {
            Surface surface(cairo_image_surface_create_from_png(source.c_str()));
            if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
            return surface;
        }
        case Kind::Jpeg:
            return Surface(DecodeJpeg(file.get()));
        case Kind::Unknown:
            break;
    }
    return nullptr;
}

}  // namespace

bool ConvertImageToPng(const std::filesystem::path& source, const std::filesystem::path& target) {
    const Surface picture = LoadPicture(source);
    if (!picture) return false;
    std::filesystem::path partial = target;
    partial += ".part";
    std::error_code ec;
    if (cairo_surface_write_to_png(picture.get(), partial.c_str()) == CAIRO_STATUS_SUCCESS) {
        std::filesystem::rename(partial, target, ec);
        if (!ec) return true;
    }
    std::filesystem::remove(partial, ec);
    return false;
}
