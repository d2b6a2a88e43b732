// Pushing a file through the upload queue (MD5 check, transfer, registration) against a bare
// object-storage PUT of the same 64 MiB file in the same run, and the UI thread's longest
// stall while the upload window reads a 1 GiB file (size, MD5, badging on the misc thread).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/net/curl_request.h"
#include "core/net/http_client.h"
#include "core/threads/misc_thread.h"
#include "core/model/user_data.h"
#include "devices/upload_form.h"
#include "devices/upload_task_manager.h"
#include "devservice/service.h"
#include "os/known_folders.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/test_pki.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/resource/global_manager.h"
#include "ui/testing/test_driver.h"

namespace {

constexpr std::size_t kFileBytes = 64u << 20;

// The stand-in over TLS serving object storage, the client pointed at it and signed in,
// the worker threads, and this thread as the UI thread.
class Bench {
public:
    Bench() {
        std::ofstream(scratch / "config.ini") << "[CONFIG]\nSERVER_URL=" << service.base_url() << "\n";
        CurlRequest::Settings curl = CurlRequest::GetSettings();
        curl.ca_file = testsupport::TestPki::Get().ca_file;
        CurlRequest::SetSettings(curl);
        objstore::ClientConfiguration storage;
        storage.caFile = testsupport::TestPki::Get().ca_file.string();
        storage.connectTo = "127.0.0.1:" + std::to_string(service.port());
        HttpClient::GetInstance().SetStorageConfiguration(storage);
        const devservice::StorageCredentials c = service.IssueCredentials();
        Json::Value reply(Json::objectValue);
        reply["code"] = 200;
        reply["data"]["accessKeyId"] = c.access_key_id;
        reply["data"]["accessKeySecret"] = c.access_key_secret;
        reply["data"]["securityToken"] = c.security_token;
        reply["data"]["host"] = c.host;
        reply["data"]["bucket"] = c.bucket;
        HttpClient::GetInstance().ParseStsToken(reply);
        UserRecord user;
        user.id = 10001;
        user.phoneNumber = "13800138000";
        user.token = service.accounts().IssueToken(user.phoneNumber);
        ConfigManager::GetInstance().SetUserRecord(user);
        for (ThreadId id : {kThreadNet, kThreadMisc, kThreadHttp}) {
            workers.push_back(std::make_unique<MiscThread>(id, std::string(ThreadName(id))));
            workers.back()->Start();
        }
        file = scratch / "bench.bin";
        std::ofstream(file, std::ios::binary) << std::string(kFileBytes, 'b');
    }
    ~Bench() {
        workers.clear();
        HttpClient::GetInstance().SetStorageConfiguration({});
        HttpClient::GetInstance().ParseStsToken(Json::Value());
    }
    // A first byte of its own per run, so the service never knows the file yet.
    void Touch(std::uint64_t n) {
        std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        out.write(reinterpret_cast<const char*>(&n), sizeof n);
    }
    static devservice::Options Tls() {
        devservice::Options options;
        options.cert_file = testsupport::TestPki::Get().cert_file;
        options.key_file = testsupport::TestPki::Get().key_file;
        return options;
    }

    testsupport::ScratchDir scratch;
    os::ScopedKnownFolderOverride program{os::KnownFolder::kProgram, scratch.path()};
    devservice::Service service{Tls()};
    bool started = service.Start();
    ui::TestDriver driver;
    std::vector<std::unique_ptr<MiscThread>> workers;
    std::filesystem::path file;
};

Bench& Shared() {
    static Bench* bench = new Bench();
    return *bench;
}

void BM_UploadQueue64MiB(benchmark::State& state) {
    Bench& b = Shared();
    std::uint64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.Touch(++n);
        auto task = UploadForm::MakeRecord(UploadForm::ReadFileFacts(Utf8ToWide(b.file.string())));
        task->instanceCode = "CPH-DEV-0001";
        state.ResumeTiming();
        UploadTaskManager::GetInstance().AddTasks({task});
        b.driver.RunUntil([] { return !UploadTaskManager::GetInstance().IsBusy(); }, std::chrono::minutes(2));
        if (task->state != UploadInfo::kDone) state.SkipWithError("the task did not finish");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_UploadQueue64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_BareObjectPut64MiB(benchmark::State& state) {
    Bench& b = Shared();
    std::uint64_t n = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        b.Touch(++n);
        state.ResumeTiming();
        bool done = false;
        bool ok = false;
        HttpClient::GetInstance().UploadFile("bench/" + std::to_string(n), b.file,
                                             [&](bool success, const std::string&) {
                                                 ok = success;
                                                 done = true;
                                             });
        b.driver.RunUntil([&] { return done; }, std::chrono::minutes(2));
        if (!ok) state.SkipWithError("the PUT failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_BareObjectPut64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The longest time the UI thread went without running a 1 ms tick while a 1 GiB file was
// added to an upload window and read.
void BM_UiStallAdding1GiB(benchmark::State& state) {
    Bench& b = Shared();
    ui::GlobalManager::Instance().Startup(L"" SKYLET_RES_DIR, {}, L"themes\\default", L"lang\\zh_CN");
    const auto big = b.scratch / "big.bin";
    { std::ofstream out(big, std::ios::binary); }
    std::filesystem::resize_file(big, std::uintmax_t{1} << 30);
    double worst = 0;
    for (auto _ : state) {
        ShowUploadForm(nullptr);
        b.driver.RunUntilIdle();  // the window's first layout is not the file's doing
        auto* form =
            dynamic_cast<UploadForm*>(nim_comp::WindowsManager::GetInstance()->GetWindow(L"UploadForm", L"UploadForm"));
        auto last = std::chrono::steady_clock::now();
        double longest = 0;
        form->AddFile(1, Utf8ToWide(big.string()));
        b.driver.RunUntil(
            [&] {
                const auto now = std::chrono::steady_clock::now();
                longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
                last = now;
                return !form->chosen().empty();
            },
            std::chrono::minutes(2));
        worst = std::max(worst, longest);
        form->Close();
        b.driver.RunUntilIdle();
    }
    state.counters["longest_ui_stall_ms"] = worst;
}
BENCHMARK(BM_UiStallAdding1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
