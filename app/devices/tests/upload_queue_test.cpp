#include "devices/tests/upload_test_env.h"

#include <mutex>

#include "base/log.h"
#include "core/util/digest.h"

namespace {

using devices_test::Change;
using devices_test::UploadTest;

// The process log's lines while it lives.
class LogLines {
public:
    LogLines() {
        base::IBaseLogInterface::GetLogInstance()->SetSink([this](int, int, const std::string& text) {
            std::lock_guard lock(mutex_);
            lines_.push_back(text);
        });
    }
    ~LogLines() { base::IBaseLogInterface::GetLogInstance()->SetSink(nullptr); }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    // Whether one line holds every part.
    bool Has(std::initializer_list<std::string> parts) const {
        std::lock_guard lock(mutex_);
        for (const std::string& line : lines_) {
            bool all = true;
            for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
            if (all) return true;
        }
        return false;
    }
    std::string All() const {
        std::lock_guard lock(mutex_);
        std::string out;
        for (const std::string& line : lines_) out += line + "\n";
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST_F(UploadTest, AKnownFileIsRegisteredWithoutATransferForItsTargets) {
    const std::string bytes = "stored before";
    service.PutObject("files/apk/earlier/known.bin", bytes);
    const auto file = scratch.Write("Known Notes.TXT", bytes);
    const std::string md5 = GetFileMd5(file);
    const std::string url =
        "https://" + service.bucket() + "." + service.storage_host() + "/files/apk/earlier/known.bin";

    // One phone; the ticked phones at registration in list order; none ticked: null, refused.
    const struct {
        std::string instanceCode;
        std::vector<const char*> ticked;
        std::string codes;
        int endState;
    } cases[] = {
        {"CPH-DEV-0001", {"HS-DEV-0009"}, R"(["CPH-DEV-0001"])", UploadInfo::kDone},
        {"", {"HS-DEV-0009", "CPH-DEV-0002"}, R"(["CPH-DEV-0002","HS-DEV-0009"])", UploadInfo::kDone},
        {"", {}, "null", UploadInfo::kFailed},
    };
    std::size_t registered = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes);
        for (const auto& [code, pad] : UserData::GetInstance().padInfos) pad->ticked = false;
        auto task = Task(file, c.instanceCode);
        UploadTaskManager::GetInstance().AddTasks({task});
        // Ticked after queuing: registration takes the ticks of its own moment.
        for (const char* code : c.ticked) Pad(code)->ticked = true;
        WaitIdle();
        EXPECT_GE(task->taskId, 1);
        std::vector<Change> expected = {{task->taskId, UploadInfo::kUploading, 0},
                                        {task->taskId, UploadInfo::kDone, 100}};
        if (c.endState == UploadInfo::kFailed) expected.push_back({task->taskId, UploadInfo::kFailed, 100});
        EXPECT_EQ(ChangesOf(task->taskId), expected);
        EXPECT_EQ(task->fileUrl, url);
        EXPECT_EQ(Puts(), 0u) << "the service knew the file";
        ASSERT_EQ(Sent("/app/instance/file"), ++registered);
        EXPECT_EQ(Bodies("/app/instance/file").back(),
                  J(R"({"autoInstall":0,"customizeFilePath":"","fileMd5":")" + md5 +
                    R"(","fileName":"known_notes.txt","fileSize":13,"fileType":2,"fileUrl":")" + url +
                    R"(","iconUrl":"","instanceCodes":)" + c.codes +
                    R"(,"packageName":"","sysSource":"","uuid":"","versionName":""})"));
    }
    EXPECT_EQ(Bodies("/app/upload/getFileMd5").front(), J(R"({"fileMd5":")" + md5 + "\"}"));
    EXPECT_EQ(service.requests_to("/api/app/upload/getFileMd5").front().method, "POST");
}

TEST_F(UploadTest, UnknownFilesGoToStorageUnderTheirKeysInQueueOrder) {
    // Label and extension as the window formed them; hostile ones stay inside the folder.
    const struct {
        std::string fileName;
        std::string label;
        std::string keyTail;  // after "files/apk/<date>/pc_upload_", with {md5}
    } cases[] = {
        {"demo.apk", "Demo", "Demo_{md5}.apk"},
        {"notes.txt", "", "{md5}.txt"},
        {"noext", "", "{md5}."},
        {"game.xapk", "王者荣耀", "王者荣耀_{md5}.xapk"},
        {"evil.apk", "../../etc", ".._.._etc_{md5}.apk"},
        {"x.a/b\\c", "a/b\\c?d", "a_b_c_d_{md5}.a_b_c"},
    };
    std::vector<std::shared_ptr<UploadInfo>> tasks;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Big enough for the transfer to report several percents.
        const auto file = scratch.Write("file" + std::to_string(i), std::string(3 << 20, static_cast<char>('a' + i)));
        auto task = Task(file, "CPH-DEV-0001");
        task->fileName = cases[i].fileName;
        task->label = cases[i].label;
        tasks.push_back(task);
    }
    UploadTaskManager::GetInstance().AddTasks(tasks);
    WaitIdle(std::chrono::seconds(60));

    ASSERT_EQ(UploadTaskManager::GetInstance().GetTasks().size(), tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const auto& task = tasks[i];
        SCOPED_TRACE(cases[i].fileName);
        EXPECT_EQ(task->taskId, tasks[0]->taskId + static_cast<int>(i)) << "consecutive ids";
        std::string tail = cases[i].keyTail;
        tail.replace(tail.find("{md5}"), 5, task->fileMd5);
        const std::string key = "files/apk/" + Today() + "/pc_upload_" + tail;
        auto stored = service.GetObject(key);
        ASSERT_TRUE(stored.has_value()) << key;
        EXPECT_EQ(GetFileMd5(scratch / ("file" + std::to_string(i))), task->fileMd5);
        EXPECT_EQ(stored->size(), 3u << 20);
        EXPECT_EQ(task->state, UploadInfo::kDone);
        EXPECT_EQ(task->fileUrl, "https://" + service.bucket() + "." + service.storage_host() + "/" + key);
        // Taken up at 0, percents that only rise and never repeat, done at 100.
        std::vector<Change> seen = ChangesOf(task->taskId);
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen.front(), (Change{task->taskId, UploadInfo::kUploading, 0}));
        EXPECT_EQ(seen.back(), (Change{task->taskId, UploadInfo::kDone, 100}));
        for (std::size_t k = 1; k + 1 < seen.size(); ++k) EXPECT_GT(seen[k].progress, seen[k - 1].progress);
    }
    // One task at a time: each is taken up only after the one before it ended.
    int last = 0;
    for (const Change& c : changes) {
        EXPECT_GE(c.taskId, last);
        last = c.taskId;
    }
    const auto bodies = Bodies("/app/instance/file");
    ASSERT_EQ(bodies.size(), tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) EXPECT_EQ(bodies[i]["fileName"].asString(), cases[i].fileName);
}

TEST_F(UploadTest, TasksAddedWhileOneRunsWaitAndFollowInOrder) {
    service.InjectFailure(devservice::kStoragePut, devservice::Failure::Delay(500));
    auto first = Task(scratch.Write("first.txt", "one"), "CPH-DEV-0001");
    UploadTaskManager::GetInstance().AddTasks({first});
    ASSERT_TRUE(driver->RunUntil([&] { return first->state == UploadInfo::kUploading; }));
    auto second = Task(scratch.Write("second.txt", "two"), "CPH-DEV-0001");
    auto third = Task(scratch.Write("third.txt", "three"), "CPH-DEV-0002");
    UploadTaskManager::GetInstance().AddTasks({second, third});
    EXPECT_EQ(UploadTaskManager::GetInstance().GetTasks().size(), 1u) << "queued ones join when taken up";
    EXPECT_EQ(second->state, UploadInfo::kWaiting);
    EXPECT_EQ(second->taskId, first->taskId + 1);
    EXPECT_EQ(third->taskId, first->taskId + 2);
    WaitIdle();
    EXPECT_EQ(UploadTaskManager::GetInstance().GetTasks(),
              (std::vector<std::shared_ptr<UploadInfo>>{first, second, third}));
    const auto bodies = Bodies("/app/instance/file");
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0]["fileName"], "first.txt");
    EXPECT_EQ(bodies[1]["fileName"], "second.txt");
    EXPECT_EQ(bodies[2]["fileName"], "third.txt");
    EXPECT_EQ(bodies[2]["instanceCodes"], J(R"(["CPH-DEV-0002"])"));
}

TEST_F(UploadTest, AFailedStepEndsItsTaskAndTheNextOneRuns) {
    LogLines log;
    const struct {
        const char* what;
        std::string path;
        std::size_t registrations;  // of the failing task
        std::wstring reason;        // what its row says
        std::string logged;         // in its log line
    } cases[] = {
        {"md5 query", "/app/upload/getFileMd5", 0, L"文件校验失败", "check failed"},
        {"transfer", devservice::kStoragePut, 0, L"存储服务错误", "HTTP 500"},
        {"registration", "/app/instance/file", 1, L"登记失败", "registration failed"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.ClearRequests();
        log.Clear();
        service.InjectFailure(c.path, devservice::Failure::HttpStatus(500));
        auto failing = Task(scratch.Write("fail" + std::to_string(n), "failing " + std::to_string(n)), "CPH-DEV-0001");
        auto next = Task(scratch.Write("next" + std::to_string(n), "next " + std::to_string(n)), "CPH-DEV-0001");
        ++n;
        UploadTaskManager::GetInstance().AddTasks({failing, next});
        WaitIdle();
        EXPECT_EQ(failing->state, UploadInfo::kFailed);
        EXPECT_EQ(ChangesOf(failing->taskId).back().state, UploadInfo::kFailed);
        EXPECT_EQ(failing->error, c.reason);
        EXPECT_TRUE(log.Has({"upload task " + std::to_string(failing->taskId), failing->fileName, c.logged}))
            << log.All();
        EXPECT_EQ(next->state, UploadInfo::kDone);
        const auto bodies = Bodies("/app/instance/file");
        ASSERT_EQ(bodies.size(), c.registrations + 1);
        EXPECT_EQ(bodies.back()["fileMd5"].asString(), next->fileMd5);
        if (c.registrations == 0) {
            for (const auto& b : bodies) EXPECT_NE(b["fileMd5"].asString(), failing->fileMd5) << "never registered";
        }
    }
}

// The service restarted under a signed-in client: it no longer knows the storage
// credentials it handed out before. The next upload fetches a fresh set and goes through.
TEST_F(UploadTest, AnUploadAfterTheServiceRestartedFetchesFreshCredentials) {
    auto before = Task(scratch.Write("before.txt", std::string(1 << 20, 'b')), "CPH-DEV-0001");
    UploadTaskManager::GetInstance().AddTasks({before});
    WaitIdle();
    ASSERT_EQ(before->state, UploadInfo::kDone);

    devservice::Options options = devices_test::TlsService();
    options.port = service.port();  // config.ini and the storage route stay as they are
    service.Stop();
    devservice::Service restarted(options);
    ASSERT_TRUE(restarted.Start());

    LogLines log;
    std::vector<std::shared_ptr<UploadInfo>> after = {
        Task(scratch.Write("after.txt", std::string(1 << 20, 'a')), "CPH-DEV-0001"),
        Task(scratch.Write("later.txt", "later"), "CPH-DEV-0002"),
    };
    UploadTaskManager::GetInstance().AddTasks(after);
    WaitIdle();
    for (const auto& task : after) {
        SCOPED_TRACE(task->fileName);
        EXPECT_EQ(task->state, UploadInfo::kDone) << WideToUtf8(task->error) << "\n" << log.All();
        ASSERT_FALSE(task->fileUrl.empty());
        const std::string key = task->fileUrl.substr(task->fileUrl.find('/', std::string("https://").size()) + 1);
        EXPECT_TRUE(restarted.GetObject(key).has_value()) << key;
    }
    EXPECT_EQ(restarted.requests_to("/api/app/upload/getSts").size(), 1u) << "one fresh set serves both";
    EXPECT_EQ(restarted.requests_to("/api/app/instance/file").size(), 2u);
    EXPECT_TRUE(log.Has({"refused the credentials"})) << log.All();
    restarted.Stop();
}

// The service restarted (the client's credentials are stale) and then went away while a
// large file was on its way: the store refused the stale set once it had the body, and
// the request for a fresh set found nobody. The row names that last failure, the bar
// stays short of full, and the log has each failed step.
TEST_F(UploadTest, AnUploadCutShortByAnOutageNamesTheStepThatFailedLast) {
    devservice::Options options = devices_test::TlsService();
    options.port = service.port();
    service.Stop();
    devservice::Service restarted(options);
    ASSERT_TRUE(restarted.Start());

    // The ask for a fresh set waits at the service, which then goes away: the store has had
    // the whole body and refused it by then, whatever the machine's pace.
    restarted.InjectFailure("/app/upload/getSts", devservice::Failure::Delay(60000));
    LogLines log;
    auto task = Task(scratch.Write("large.bin", std::string(48 << 20, 'l')), "CPH-DEV-0001");
    UploadTaskManager::GetInstance().AddTasks({task});
    ASSERT_TRUE(driver->RunUntil([&] { return !restarted.requests_to("/api/app/upload/getSts").empty(); },
                                 std::chrono::seconds(30)));
    restarted.Stop();  // the waiting ask gets no set
    WaitIdle(std::chrono::seconds(60));

    EXPECT_EQ(task->state, UploadInfo::kFailed);
    EXPECT_EQ(WideToUtf8(task->error), "网络错误") << "the service went away: not the credentials' fault";
    ASSERT_FALSE(ChangesOf(task->taskId).empty());
    EXPECT_EQ(ChangesOf(task->taskId).back().state, UploadInfo::kFailed);
    EXPECT_LT(ChangesOf(task->taskId).back().progress, 100) << "nothing was stored";
    EXPECT_LT(task->progress, 100);
    EXPECT_TRUE(log.Has({"refused the credentials"})) << log.All();
    EXPECT_TRUE(log.Has({"fetching new storage credentials failed", "NetworkError"})) << log.All();
    EXPECT_TRUE(log.Has({"upload task " + std::to_string(task->taskId), "NetworkError"})) << log.All();
    EXPECT_TRUE(restarted.requests_to("/api/app/instance/file").empty());
}

TEST_F(UploadTest, ATaskOfAnotherAccountIsNotRegistered) {
    service.InjectFailure("/app/upload/getFileMd5", devservice::Failure::Delay(400));
    auto task = Task(scratch.Write("mine.txt", "mine"), "CPH-DEV-0001");
    UploadTaskManager::GetInstance().AddTasks({task});
    // Another account signs in while the task waits for its check.
    SignIn(devices_test::kSecond);
    SetUserId(10002);
    WaitIdle();
    EXPECT_EQ(task->state, UploadInfo::kFailed);
    EXPECT_EQ(Sent("/app/instance/file"), 0u);

    // Signed out altogether: the same.
    SignIn(devices_test::kDemo);
    SetUserId(10001);
    service.InjectFailure("/app/upload/getFileMd5", devservice::Failure::Delay(400));
    auto again = Task(scratch.Write("again.txt", "again"), "CPH-DEV-0001");
    UploadTaskManager::GetInstance().AddTasks({again});
    ConfigManager::GetInstance().SetUserRecord(UserRecord{});
    WaitIdle();
    EXPECT_EQ(again->state, UploadInfo::kFailed);
    EXPECT_EQ(Sent("/app/instance/file"), 0u);
}

// The file is stored but its registration got no answer (the service was away): the
// registration is sent again, as it was first sent (the phones ticked then, not now), until
// the service answers. An answer that refuses it ends the trying; the row keeps the failure.
TEST_F(UploadTest, ARegistrationThatGotNoAnswerIsSentAgainUntilTheServiceAnswers) {
    const auto retry = UploadTaskManager::kRetryMaxDelay;
    const struct {
        const char* what;
        devservice::Failure last;  // what the third registration meets
        int endState;
    } cases[] = {
        {"answered", devservice::Failure::Delay(0), UploadInfo::kDone},
        {"refused", devservice::Failure::ServiceCode(1001, "实例不存在"), UploadInfo::kFailed},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [code, pad] : UserData::GetInstance().padInfos) pad->ticked = false;
        Tick({"HS-DEV-0009", "CPH-DEV-0002"});
        service.InjectFailure("/app/instance/file", devservice::Failure::HttpStatus(503).Times(2));
        service.InjectFailure("/app/instance/file", c.last);
        auto task = Task(scratch.Write(std::string(c.what) + ".bin", std::string(1 << 20, 'r')), "");
        UploadTaskManager::GetInstance().AddTasks({task});
        WaitIdle();
        ASSERT_EQ(Sent("/app/instance/file"), ++sent);
        EXPECT_EQ(task->state, UploadInfo::kFailed);
        EXPECT_EQ(task->error, L"登记失败");
        ASSERT_FALSE(task->fileUrl.empty()) << "stored";
        for (const auto& [code, pad] : UserData::GetInstance().padInfos) pad->ticked = false;

        for (int attempt = 2; attempt <= 3; ++attempt) {
            driver->Advance(retry);
            EXPECT_TRUE(driver->RunUntil([&] { return Sent("/app/instance/file") == sent + 1; }))
                << "attempt " << attempt << " was not sent";
            ++sent;
            DrainNet();
            driver->RunUntilIdle();
        }
        EXPECT_EQ(task->state, c.endState);
        EXPECT_EQ(ChangesOf(task->taskId).back().state, c.endState);
        EXPECT_EQ(task->progress, 100);
        const auto bodies = Bodies("/app/instance/file");
        ASSERT_GE(bodies.size(), 3u);
        for (std::size_t i = bodies.size() - 3; i < bodies.size(); ++i) {
            EXPECT_EQ(bodies[i]["instanceCodes"], J(R"(["CPH-DEV-0002","HS-DEV-0009"])"));
            EXPECT_EQ(bodies[i]["fileUrl"].asString(), task->fileUrl);
        }
        // Answered either way: nothing more is sent.
        driver->Advance(retry * 3);
        DrainNet();
        EXPECT_EQ(Sent("/app/instance/file"), sent);
    }
}

// A registration that still fails outlives the program: the next one lists the task as
// failed, with its reason, and sends the registration once the service answers; a task
// registered at last is not listed again.
TEST_F(UploadTest, AStoredFileWhoseRegistrationFailedIsListedAfterARestartAndRegistered) {
    service.InjectFailure("/app/instance/file", devservice::Failure::HttpStatus(503).Times(-1));
    auto task = Task(scratch.Write("five phones.apk", std::string(2 << 20, 'f')), "CPH-DEV-0001");
    UploadTaskManager::GetInstance().AddTasks({task});
    WaitIdle();
    ASSERT_EQ(task->state, UploadInfo::kFailed);
    const Json::Value first = Bodies("/app/instance/file").back();

    // The program ends and starts again.
    UploadTaskManager::GetInstance().ResetForTesting();
    UploadTaskManager::GetInstance().Restore();
    ASSERT_EQ(UploadTaskManager::GetInstance().GetTasks().size(), 1u) << "the failed upload is forgotten";
    const auto listed = UploadTaskManager::GetInstance().GetTasks().front();
    EXPECT_EQ(listed->state, UploadInfo::kFailed);
    EXPECT_EQ(listed->error, L"登记失败");
    EXPECT_EQ(listed->fileName, task->fileName);
    EXPECT_EQ(listed->fileUrl, task->fileUrl);
    EXPECT_EQ(listed->progress, 100);
    EXPECT_GE(listed->taskId, 1);

    service.ClearFailures();
    const std::size_t before = Sent("/app/instance/file");
    driver->Advance(UploadTaskManager::kRetryMaxDelay);
    EXPECT_TRUE(driver->RunUntil([&] { return listed->state == UploadInfo::kDone; }, std::chrono::seconds(20)));
    EXPECT_EQ(Sent("/app/instance/file"), before + 1);
    EXPECT_EQ(Bodies("/app/instance/file").back(), first) << "registered as it was first sent";
    DrainNet();

    UploadTaskManager::GetInstance().ResetForTesting();
    UploadTaskManager::GetInstance().Restore();
    EXPECT_TRUE(UploadTaskManager::GetInstance().GetTasks().empty());
}

}  // namespace
