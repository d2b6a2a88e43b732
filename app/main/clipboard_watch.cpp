#include "main/clipboard_watch.h"

#include "base/text_convert.h"
#include "core/model/clipboard_history.h"
#include "core/threads/thread_id.h"
#include "core/model/user_data.h"
#include "ui/base/task_threads.h"

void ClipboardWatch::Start(std::shared_ptr<os::Clipboard> clipboard) {
    Stop();
    if (!clipboard) return;
    clipboard_ = std::move(clipboard);
    // Made here on the UI thread; the service's thread only posts copies of it.
    auto notice = alive_.ToWeakCallback([this] { OnChanged(); });
    listener_ = clipboard_->AddChangeListener([notice] { nbase::TaskThreads::Post(kThreadUI, notice); });
}

void ClipboardWatch::Stop() {
    alive_.Cancel();
    if (clipboard_ && listener_ != 0) clipboard_->RemoveChangeListener(listener_);
    listener_ = 0;
    clipboard_.reset();
}

void ClipboardWatch::OnChanged() {
    if (!clipboard_) return;
    std::string utf8;
    // A picture or files read as no text, a failed or slow read as nothing: neither makes
    // an entry.
    if (clipboard_->GetText(&utf8, os::Clipboard::kUiThreadReadTimeout) != os::DesktopError::kNone) return;
    AppendClipboardEntry(UserData::GetInstance().clipboardHistory, Utf8ToWide(utf8));
}
