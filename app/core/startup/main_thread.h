#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/threads/misc_thread.h"
#include "core/threads/thread_id.h"
#include "core/startup/version_info.h"
#include "ui/base/framework_thread.h"
#include "ui/base/weak_callback.h"
#include "ui/resource/global_manager.h"

namespace Json {
class Value;
}
namespace nim_comp {
class WindowEx;
}
class ConfigManager;

// The log folder text handed to the streaming back-ends: UTF-8, at most this many bytes.
inline constexpr std::size_t kStreamingLogDirMax = 255;

// The log folder as the streaming back-ends take it: the folder as UTF-8, or empty when it
// is empty or longer than kStreamingLogDirMax bytes (the back-ends then use their default).
std::string StreamingLogDir(const std::filesystem::path& folder);

// Hands config.ini's certificate authorities (CA_FILE; empty: the system's store) to every
// TLS client of the program: the service API client, object storage, and the SDK's service
// client and control channel. Start-up runs it; so may a test that stands in for start-up.
void TrustConfiguredAuthorities(const ConfigManager& config);

// The UI thread: starts the program on the process's first thread before its message loop
// runs, and shuts it down after the loop has ended. It owns the six worker threads.
//
// Start-up, in order (no step stops the ones after it): seed the C random generator;
// register as thread 0; start the workers (each running and registered before the next);
// the transparency switch; the skin archive; the toolkit (skin root "res\", theme
// "themes\default", language "lang\zh_CN", the program's control factory) and the
// program's own additions to it; the data folders with
// their pruning; the streaming runtime and the SDK's log set-up with the log folder; the
// account whose settings are loaded; the storage credentials; the version check; the
// key-mapping overlay. From then on, while the loop runs, thread 0 forbids itself waits
// without a bound (base::CheckMayBlock).
//
// Shut-down, in order: thread 0's queue closes (a send from a worker answers 0 at once from
// then on); the streaming runtime ends; windows still open are destroyed; the
// toolkit shuts down and the skin archive is closed; the workers are stopped and joined
// (never terminated, however long their current task takes); thread 0's registration is
// removed.
class MainThread : public nbase::FrameworkThread, public nbase::SupportWeakCallback {
public:
    // The first windows' classes live above the core: the program says how to make them.
    // Each returns a new, not yet created form (the form deletes itself when its window is
    // gone).
    struct FormMakers {
        std::function<nim_comp::WindowEx*()> loginForm;  // the sign-in window, program-start mode
        std::function<nim_comp::WindowEx*(std::shared_ptr<VersionInfo>, int mode)> updateForm;
    };

    struct Options {
        // The skin archive the program carries (a zip of the resource folder "res").
        std::string_view skinArchive;
        FormMakers forms;
        // The control factory the skin loader calls for element names the toolkit does not
        // know (the program's CreateCustomControl).
        ui::CreateControlCallback controlFactory;
        // Runs once the toolkit has started, before any window exists: the program plugs
        // its own controls and the desktop's services into the toolkit.
        std::function<void()> toolkitStarted;
        // Seconds since the epoch; the system clock when empty. Folder ages are measured
        // with it.
        std::function<std::int64_t()> clock;
    };

    explicit MainThread(Options options);
    ~MainThread() override;

    // Posts the version check (thread 2). A successful reply is decided on thread 0; a
    // failed one opens the sign-in window, which then shows the first error text of
    // start-up (no connection, the service's message).
    void CheckVersion();
    // Thread 2: fills the version record from a successful reply and posts the decision to
    // thread 0.
    void OnVersionCheckResult(const Json::Value& reply);
    // Thread 0: the sign-in window up to this client's version + 1, the update window (mode
    // 1, the start-up case) from version + 2 on.
    void ShowVersionDecision(std::shared_ptr<VersionInfo> info);

    // Thread 0: the window registered as "LoginForm" / "UpdateForm", activated when it is
    // open, else newly created, centred and shown. Null when it cannot be created.
    nim_comp::WindowEx* ShowStartupLoginForm();
    nim_comp::WindowEx* ShowUpdateForm(std::shared_ptr<VersionInfo> info, int mode);

    // Whether the worker with this id is running (any thread; for tests and diagnostics).
    bool IsWorkerRunning(ThreadId id) const;

protected:
    void StartUp() override;
    void ShutDown() override;

private:
    void StartWorkerThreads();
    void StopWorkerThreads();
    void OpenSkinArchive();
    void SetUpLogging();
    void LoadStartupAccount();
    std::int64_t Now() const;
    nim_comp::WindowEx* ShowFirstWindow(const wchar_t* class_name, const std::function<nim_comp::WindowEx*()>& make);
    // The service client's error texts of start-up come before any window that could show
    // them: the first is kept until the first window is decided. Taking it ends the keeping.
    void KeepStartupErrors();
    std::wstring TakeStartupError();
    // Thread 0, after a failed version check: the sign-in window, with start-up's first
    // error text handed to it.
    void ShowStartupLoginFormAfterFailure();

    Options options_;
    bool skinOpen_ = false;
    bool attached_ = false;
    // In start order (kWorkerStartOrder): net, misc, timer, http, image 1, image 2.
    std::array<std::unique_ptr<MiscThread>, 6> workers_;
    std::array<std::atomic<bool>, 6> running_{};
    std::mutex startupErrorMutex_;
    std::wstring startupError_;
};
