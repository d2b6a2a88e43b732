#pragma once

#include <memory>

#include "os/clipboard.h"
#include "ui/base/weak_callback.h"

// Watches the desktop's clipboard for the history the paste boards show: every change is
// a notice posted to the UI thread, where the text is read and appended to
// UserData::clipboardHistory. The texts are never logged nor written anywhere: they may be
// passwords. Start and Stop on the UI thread.
class ClipboardWatch {
public:
    ClipboardWatch() = default;
    ~ClipboardWatch() { Stop(); }
    ClipboardWatch(const ClipboardWatch&) = delete;
    ClipboardWatch& operator=(const ClipboardWatch&) = delete;

    // Listens to `clipboard` (nothing without one) until Stop.
    void Start(std::shared_ptr<os::Clipboard> clipboard);
    // After it returns no notice arrives, and none already posted is acted on.
    void Stop();
    bool IsWatching() const { return listener_ != 0; }

private:
    void OnChanged();

    std::shared_ptr<os::Clipboard> clipboard_;
    int listener_ = 0;
    nbase::WeakCallbackFlag alive_;
};
