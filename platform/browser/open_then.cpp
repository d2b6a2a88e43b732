#include "browser/open_then.h"

#include <optional>

#include "ui/base/task_threads.h"

namespace browser {

void OpenUrlThen(os::UrlOpener& opener, const std::string& url, os::UrlOpener::Verdict done) {
    const std::optional<int> thread = nbase::TaskThreads::GetRegistry().CurrentId();
    if (!thread) {
        done(opener.Open(url));
        return;
    }
    opener.OpenThen(url, [thread = *thread, done = std::move(done)](os::DesktopError verdict) {
        nbase::TaskThreads::Post(thread, [done, verdict] { done(verdict); });
    });
}

}  // namespace browser
