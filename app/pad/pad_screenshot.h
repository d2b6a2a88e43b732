#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ui/base/weak_callback.h"

namespace Json {
class Value;
}
namespace os {
class FolderOpener;
}

// One screenshot of a phone: asks the service to take the picture, polls once after 2 s
// when the first answer has no address yet, downloads the picture into the Screenshot
// folder as PNG and shows that folder. The service answers run on the misc thread and are
// dropped once the window that asked is gone (`alive`); they use only what the task copied,
// so they never touch the window. A download, once started, completes without the window.
class PadScreenshot : public std::enable_shared_from_this<PadScreenshot> {
public:
    // The local time of a picture, to the millisecond.
    struct Stamp {
        std::tm local{};
        int milliseconds = 0;
    };

    PadScreenshot(std::string instanceCode, int supplierKind, std::weak_ptr<nbase::WeakFlag> alive);

    // The request body's "quality" for a supplier kind.
    static int QualityOf(int supplierKind);
    // "<year><month><day><hour><minute><second><milliseconds>" (milliseconds unpadded).
    static std::string FileStem(const Stamp& stamp);

    // The command: the request on the misc thread.
    void Request();
    void OnScreenshotReply(const Json::Value& reply);
    void RequestScreenshotInfo(const std::string& taskId);
    void OnScreenshotInfoReply(const Json::Value& reply);
    void DownloadScreenshot(const std::string& url);
    // The picture is in `downloaded`: a kind-2 picture is converted beside it, then the
    // folder is shown.
    static void OnScreenshotDownloaded(const std::filesystem::path& downloaded, const std::filesystem::path& png,
                                       int supplierKind);

    // The folder opener (the desktop's by default; null restores it) and the clock of
    // the file names (local time now by default). Tests set their own.
    static void SetFolderOpener(std::shared_ptr<os::FolderOpener> opener);
    static void SetClockForTesting(std::function<Stamp()> clock);

private:
    bool WindowGone() const { return alive_.expired(); }

    const std::string instanceCode_;
    const int supplierKind_;
    const std::weak_ptr<nbase::WeakFlag> alive_;
};
