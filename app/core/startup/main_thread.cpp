#include "core/startup/main_thread.h"

#include <json/json.h>

#include <cstdlib>
#include <ctime>
#include <utility>

#include "base/blocking_check.h"
#include "base/log.h"
#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/net/curl_request.h"
#include "core/startup/data_folders.h"
#include "core/model/event_bus.h"
#include "core/net/http_client.h"
#include "core/store/key_mapping.h"
#include "core/startup/startup_account.h"
#include "core/model/startup_tables.h"
#include "core/store/user_db.h"
#include "gatepost/gatepost.h"
#include "handset/handset.h"
#include "os/os_log.h"
#include "os/process_heap.h"
#include "streaming/sw_runtime.h"
#include "ui/base/task_threads.h"
#include "ui/comp/window_ex.h"
#include "ui/comp/windows_manager.h"
#include "ui/core/ui_thread.h"
#include "ui/core/window.h"
#include "ui/resource/global_manager.h"
#include "wirelane/ws_manager.h"

void TrustConfiguredAuthorities(const ConfigManager& config) {
    // Every TLS client of the program trusts the configured authorities (or the system's
    // store); none of them ever turns verification off.
    const std::filesystem::path caFile = config.GetCaFile();
    CurlRequest::Settings curl = CurlRequest::GetSettings();
    curl.ca_file = caFile;
    CurlRequest::SetSettings(curl);
    objstore::ClientConfiguration storage;
    storage.caFile = caFile.string();
    HttpClient::GetInstance().SetStorageConfiguration(storage);
    const std::string sdkCaPath = caFile.string();
    gatepost::IGatepost::SetCaPath(sdkCaPath.empty() ? nullptr : sdkCaPath.c_str());
    wirelane::IWSManagerInterface::SetCaPath(sdkCaPath.empty() ? nullptr : sdkCaPath.c_str());
}

namespace {

// The allocator's pools are looked at twice a minute; when more than 8 MiB lies free in them,
// their free pages go back to the system (under a millisecond once settled: bench_heap).
constexpr std::int64_t kHeapGiveBackPeriodUs = 30'000'000;
constexpr std::size_t kHeapKeptFreeBytes = std::size_t{8} << 20;

// caption, system menu, sizing frame, minimise box
constexpr std::uint32_t kFirstWindowStyle = ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME | ui::WS_MINIMIZEBOX;

std::size_t WorkerIndex(ThreadId id) {
    for (std::size_t i = 0; i < kWorkerStartOrder.size(); ++i) {
        if (kWorkerStartOrder[i] == id) return i;
    }
    return kWorkerStartOrder.size();
}

template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    const std::size_t length = std::min(text.size(), N - 1);
    text.copy(field, length);
    field[length] = '\0';
}

}  // namespace

std::string StreamingLogDir(const std::filesystem::path& folder) {
    // u8string keeps every character; the folder never reaches the back-ends cut to
    // single bytes.
    const std::u8string utf8 = folder.u8string();
    if (utf8.empty() || utf8.size() > kStreamingLogDirMax) return {};
    return std::string(utf8.begin(), utf8.end());
}

MainThread::MainThread(Options options) : FrameworkThread("MainThread"), options_(std::move(options)) {}

MainThread::~MainThread() {
    // The version check's closures run on the net thread: one running now ends first.
    InvalidateCrossThreadCallbacks();
    Stop();
}

std::int64_t MainThread::Now() const {
    return options_.clock ? options_.clock() : static_cast<std::int64_t>(std::time(nullptr));
}

void MainThread::StartUp() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Closures bound to this object run on thread 0, which may not be the thread that made it.
    AdoptCurrentThread();
    ui::OpenUiThreadQueue();
    attached_ = nbase::TaskThreads::Attach(kThreadUI);
    StartWorkerThreads();
    // What a burst of sessions (the service's return, a sign-in, a page of previews) freed
    // again goes back to the system instead of staying resident in the allocator's pools.
    nbase::TaskThreads::PostEvery(
        kThreadTimer, [] { os::GiveBackFreeHeap(kHeapKeptFreeBytes); }, kHeapGiveBackPeriodUs, -1);

    ConfigManager& config = ConfigManager::GetInstance();
    // The account database derives its key when it is opened, tens of milliseconds: that
    // runs on the misc thread while the toolkit starts, and the remembered account below
    // finds it open (or waits for the rest of the opening).
    nbase::TaskThreads::Post(kThreadMisc, [] { UserDB::GetInstance(); });
    // The switch can only turn transparency off: a display without a compositor has
    // turned it off already.
    if (config.IsTransparencyDisabled()) ui::SetTransparencyDisabled(true);
    TrustConfiguredAuthorities(config);

    OpenSkinArchive();
    ui::GlobalManager::Instance().Startup(L"res\\", options_.controlFactory, L"themes\\default", L"lang\\zh_CN");
    if (options_.toolkitStarted) options_.toolkitStarted();

    data_folders::Prepare(config, Now());
    SetUpLogging();
    LoadStartupAccount();
    KeepStartupErrors();
    HttpClient::GetInstance().RefreshStsToken();
    CheckVersion();
    LoadKeyMappingConfig();
    // From here on the loop answers the windows: no wait without a bound on this thread.
    base::SetBlockingWaitsForbidden(true);
}

void MainThread::ShutDown() {
    // The loop runs no more: a worker that sends to a window from now on (or waits on a
    // send already) gets 0 at once instead of holding up the join below.
    ui::CloseUiThreadQueue();
    base::SetBlockingWaitsForbidden(false);
    TakeStartupError();
    SWRuntime::getInstance()->deinit();

    // Windows still open when the loop ended (the program was told to end from outside)
    // go before the resources they are drawn from.
    nim_comp::WindowsManager::GetInstance()->DestroyAllWindows();
    for (ui::Window* window : ui::GetAllWindows()) {
        if (!window->IsDestroyed()) window->DestroyWindow();
    }

    ui::GlobalManager& toolkit = ui::GlobalManager::Instance();
    toolkit.Shutdown();
    if (skinOpen_) {
        toolkit.CloseResZip();
        skinOpen_ = false;
    }

    // A service that does not answer must not hold the workers' end for a transfer's time-out.
    HttpClient::GetInstance().SetTransfersAborted(true);
    StopWorkerThreads();
    HttpClient::GetInstance().SetTransfersAborted(false);

    if (attached_) {
        nbase::TaskThreads::Detach();
        attached_ = false;
    }
}

void MainThread::StartWorkerThreads() {
    for (std::size_t i = 0; i < kWorkerStartOrder.size(); ++i) {
        const ThreadId id = kWorkerStartOrder[i];
        workers_[i].reset();  // a worker left from before ends first
        workers_[i] = std::make_unique<MiscThread>(id, std::string(ThreadName(id)));
        // Start returns once the thread has registered its id and its loop takes tasks, so
        // every worker is there before the next one starts.
        running_[i] = workers_[i]->Start();
    }
}

void MainThread::StopWorkerThreads() {
    for (std::size_t i = 0; i < kWorkerStartOrder.size(); ++i) {
        if (workers_[i] && running_[i]) {
            // Quits the loop once what is due has run, and waits for the thread without a
            // time limit: a worker in the middle of a long transfer is waited for.
            workers_[i]->Stop();
        }
        running_[i] = false;
        workers_[i].reset();
    }
}

bool MainThread::IsWorkerRunning(ThreadId id) const {
    const std::size_t i = WorkerIndex(id);
    return i < running_.size() && running_[i].load();
}

void MainThread::OpenSkinArchive() {
    ui::GlobalManager& toolkit = ui::GlobalManager::Instance();
    if (skinOpen_) {
        toolkit.CloseResZip();
        skinOpen_ = false;
    }
    if (!options_.skinArchive.empty()) skinOpen_ = toolkit.OpenResZipFromMemory(std::string(options_.skinArchive));
}

void MainThread::SetUpLogging() {
    const std::string logDir = StreamingLogDir(ConfigManager::GetInstance().GetLogDir());
    SWRuntime* runtime = SWRuntime::getInstance();
    runtime->init(1, logDir.c_str());

    handset::QvLogParam param;
    param.level = 0;
    if (!logDir.empty()) CopyText(param.dir, logDir);  // else the SDK's own default folder
    CopyText(param.name, "QV_PHONE");
    param.fileSize = 1024;
    param.flag = false;
    param.fileCount = 5;
    handset::IHandset::SetLogParam(&param);
    // A phone that keeps failing while the service is away would otherwise fill the five
    // files in seconds and push out everything that came before.
    base::IBaseLogInterface::GetLogInstance()->SetRepeatWindow(60'000);
}

void MainThread::LoadStartupAccount() {
    ConfigManager& config = ConfigManager::GetInstance();
    std::optional<UserRecord> chosen = ChooseStartupAccount(UserDB::GetInstance(), config);
    if (chosen) config.LoadUserSettings(Utf8ToWide(chosen->phoneNumber));
}

void MainThread::CheckVersion() {
    const std::string url = ConfigManager::GetInstance().GetServiceBaseUrl() + "/app/version/check";
    const std::string body = "{\"versionCode\":" + std::to_string(kClientVersionCode) + "}";
    HttpClient::GetInstance().Request(
        url, ToCrossThreadCallback([this](const Json::Value& reply) { OnVersionCheckResult(reply); }), "POST", body,
        kThreadNet, ToCrossThreadCallback([this](bool success) {
            // Without an answer no decision comes; the user still gets a window.
            if (!success) nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this] { ShowStartupLoginFormAfterFailure(); }));
        }));
}

void MainThread::OnVersionCheckResult(const Json::Value& reply) {
    auto info = std::make_shared<VersionInfo>(ParseVersionInfo(reply));
    nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this, info] { ShowVersionDecision(info); }));
}

void MainThread::KeepStartupErrors() {
    auto keep = std::make_shared<Event>();
    keep->owner = this;
    // On the notifying thread, while the bus holds its lock: copy the text (it lives for
    // the call only).
    keep->callback = [this](void* arg) {
        std::lock_guard lock(startupErrorMutex_);
        if (startupError_.empty()) startupError_ = *EventBus::ParamPointer<const std::wstring>(arg);
    };
    EventBus::GetInstance().Subscribe(AppEvent::ErrorMessage, keep);
}

std::wstring MainThread::TakeStartupError() {
    // Once this returns no handler of the subscription runs any more.
    EventBus::GetInstance().Unsubscribe(AppEvent::ErrorMessage, this);
    std::lock_guard lock(startupErrorMutex_);
    return std::exchange(startupError_, std::wstring());
}

void MainThread::ShowStartupLoginFormAfterFailure() {
    const std::wstring error = TakeStartupError();
    ShowStartupLoginForm();
    // The sign-in window shows the service client's error texts while it is open.
    if (!error.empty()) EventBus::GetInstance().Notify(AppEvent::ErrorMessage, EventBus::PointerParam(&error));
}

void MainThread::ShowVersionDecision(std::shared_ptr<VersionInfo> info) {
    TakeStartupError();
    if (info && ShouldOfferUpdate(info->versionCode)) {
        ShowUpdateForm(std::move(info), 1);
    } else {
        ShowStartupLoginForm();
    }
}

nim_comp::WindowEx* MainThread::ShowStartupLoginForm() {
    return ShowFirstWindow(window_class::LoginForm, options_.forms.loginForm);
}

nim_comp::WindowEx* MainThread::ShowUpdateForm(std::shared_ptr<VersionInfo> info, int mode) {
    const auto& make = options_.forms.updateForm;
    return ShowFirstWindow(window_class::UpdateForm, [&]() -> nim_comp::WindowEx* {
        return make ? make(std::move(info), mode) : nullptr;
    });
}

nim_comp::WindowEx* MainThread::ShowFirstWindow(const wchar_t* class_name,
                                                const std::function<nim_comp::WindowEx*()>& make) {
    if (nim_comp::WindowEx* open = nim_comp::WindowsManager::GetInstance()->GetWindow(class_name, class_name)) {
        open->ActivateWindow();
        return open;
    }
    nim_comp::WindowEx* form = make ? make() : nullptr;
    if (form == nullptr) return nullptr;
    if (!form->RegisterAndCreate(nullptr, class_name, kFirstWindowStyle, 0, true)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowWindow();
    os::LogInfo("the first window is open: %s", WideToUtf8(class_name).c_str());
    return form;
}
