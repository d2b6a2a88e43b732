#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "ui/render/bitmap.h"

namespace ui {

// Decodes a PNG, a JPEG, the first frame of a GIF or an uncompressed 24/32-bit BMP;
// nullptr for other or broken data.
std::shared_ptr<const Bitmap> DecodeImage(std::string_view bytes);

// Skin pictures, decoded once and shared. A name is looked up as the skin does
// (beside the layout, then at the theme's top; in the archive or the resource folder);
// a name that is an absolute path of the disk and not in the theme is read from the
// disk (downloaded pictures, avatars). Web addresses are never fetched here.
class ImageCache {
public:
    static ImageCache& Instance();

    // nullptr when the picture is missing or cannot be decoded. A skin picture is read
    // once, a broken one included. A disk picture is read again when the file has changed
    // (time or size) since, and one that does not exist yet is not remembered, so a
    // picture downloaded after the control asked for it shows at the next paint.
    std::shared_ptr<const Bitmap> Get(const std::wstring& file, const std::wstring& skin_folder);
    // Forgets everything: call when the theme or its archive changes, or a file on disk
    // was replaced.
    void Clear();

private:
    ImageCache() = default;
    struct Entry {
        std::shared_ptr<const Bitmap> image;
        // A disk file as it was when read: its time of last change and its size.
        std::string disk_stamp;
    };
    std::mutex mutex_;
    std::map<std::wstring, Entry> images_;
};

}  // namespace ui
