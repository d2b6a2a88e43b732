#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "ui/base/weak_callback.h"
#include "ui/core/control.h"

namespace ui {

// A picture of the skin, or a picture from a web address kept in the client's cache
// folder: a cached copy shows at once, a missing one is downloaded on the image threads
// (5 and 6 in turn) and shown when it arrives, provided the control still shows that
// address. A failed download keeps the picture the control had. The control lives on the
// UI thread; the image threads never touch it.
class HttpImage : public Control, public nbase::SupportWeakCallback {
public:
    HttpImage();
    ~HttpImage() override;

    std::wstring GetType() const override { return L"HttpImage"; }
    using Control::GetWeakFlag;

    // "url": SetImageUrl.
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;

    // A value without "http" names a skin picture, shown at once. A web address shows its
    // cached copy at once when there is one that is not empty; otherwise it is downloaded.
    // Setting the address the control has already does nothing.
    void SetImageUrl(const std::wstring& url);
    const std::wstring& GetImageUrl() const { return url_; }

    // Starts the download of the current address into `cache_file`, on image thread 5 or
    // 6 in turn. Virtual so that a derived control can fetch differently.
    virtual void DownloadImage(const std::filesystem::path& cache_file);

    // The cache file of an address: in the cache folder, named by the MD5 of the address
    // and the address's extension when that is a plain one ("png", "jpg"), so that no
    // address can name a file outside the folder. Empty when the client has no data folder
    // (the control then keeps its picture).
    static std::filesystem::path CacheFileFor(const std::wstring& url);

private:
    std::wstring url_;
};

// Lets layouts create the control by the element name "HttpImage".
void RegisterHttpImageControl();

}  // namespace ui
