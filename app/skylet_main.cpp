// The skylet program: the process entry. Takes no command-line options; returns 0 on every
// path.
#include <clocale>
#include <cstdio>
#include <memory>
#include <thread>

#include "browser/browser_runtime.h"
#include "core/startup/main_thread.h"
#include "core/store/config_manager.h"
#include "core/store/user_db.h"
#include "os/crash_dump.h"
#include "os/os_log.h"
#include "os/process_heap.h"
#include "quit_signals.h"
#include "settings/update_form.h"
#include "startup_forms.h"
#include "ui/base/message_loop.h"
#include "ui/sdl/sdl_display.h"

int main() {
    // The C library's multibyte conversions (and everything built on them) take text as
    // UTF-8, whatever locale the program was started under. Numbers keep the "C" forms.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "");

    os::InstallCrashHandler();

    // Before any thread: every phone session's threads end with it and come anew when it
    // reconnects, and with a pool per thread each outage left its buffers in pools that never
    // gave them back. Two pools keep them in reuse; the sessions' threads allocate little at
    // once, so they seldom wait for one.
    os::BoundHeapArenas(2);

    // The account database derives its key as it opens: tens of milliseconds of work that
    // the sign-in window waits for. It starts now, beside the display's and the toolkit's
    // start, and start-up finds it open (or waits for the rest of the opening).
    ConfigManager::GetInstance();  // says where the database is
    std::jthread accountDatabase([] { UserDB::GetInstance(); });

    // Pages inside the program need the browser runtime; without it the program still
    // starts, with those pages off.
    browser::BrowserRuntime& browserRuntime = browser::BrowserRuntime::Instance();
    const std::filesystem::path browserCache = ConfigManager::GetInstance().GetBrowserCacheDir();
    if (!browserRuntime.Prepare() || !browserRuntime.Initialize(browserCache)) {
        os::LogWarning("the browser cache folder \"%s\" cannot be made: web pages are off", browserCache.c_str());
    }

    // Real windows when a display is present (before the UI loop exists: the loop sleeps in
    // the display's event wait). Without one the program runs headless.
    if (!ui::InstallDisplayBackendIfAvailable()) {
        std::fprintf(stderr, "skylet: no display, running headless (windows are not shown); Ctrl+C ends the program\n");
    }

    auto mainThread = std::make_unique<MainThread>(ProgramStartupOptions());
    // The update window at start-up continues to the sign-in window when the user declines.
    UpdateDesktop updateDesktop;
    updateDesktop.showSignIn = [thread = mainThread.get()] { thread->ShowStartupLoginForm(); };
    SetUpdateDesktop(std::move(updateDesktop));
    {
        QuitOnSignals quitOnSignals([thread = mainThread.get()] { thread->Quit(); });
        // Start-up, the UI loop until the first window closes (or a quit signal), shut-down.
        mainThread->RunOnCurrentThreadWithLoop(nbase::MessageLoop::Type::kUI);
    }
    // The windows and the loop's pump are gone: the desktop services and the display close
    // here, while the program still runs, not in destructors at exit.
    ReleaseDesktopServices();
    ui::UninstallDisplayBackend();

    browserRuntime.Shutdown();
    mainThread.reset();
    return 0;
}
