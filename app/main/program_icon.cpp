#include "main/program_icon.h"

#include "ui/render/image_loader.h"

os::TrayIconImage ProgramIconImage() {
    os::TrayIconImage image;
    const auto bitmap = ui::ImageCache::Instance().Get(L"main/skylet_icon.png", L"");
    if (!bitmap || bitmap->IsEmpty()) return image;
    image.width = bitmap->GetWidth();
    image.height = bitmap->GetHeight();
    image.argb.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) image.argb.push_back(bitmap->GetPixel(x, y));
    }
    return image;
}
