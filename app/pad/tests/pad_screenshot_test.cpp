#include <fstream>
#include <future>

#include "core/store/config_manager.h"
#include "core/net/http_client.h"
#include "core/net/json_parse.h"
#include "core/threads/misc_thread.h"
#include "devservice/service.h"
#include "os/folder_opener.h"
#include "pad/pad_screenshot.h"
#include "pad/tests/pad_form_test_env.h"
#include "ui/base/task_threads.h"

namespace {

namespace fs = std::filesystem;
using devservice::ScreenshotRoutes;

// The stand-in service signed in with the demo account, whose phones of the four supplier
// kinds get windows; the client's misc, timer and http threads; a fixed local time and a
// recording folder opener.
class PadScreenshotTest : public pad_test::PadFormTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.Start());
        configIni = "[CONFIG]\nSERVER_URL=" + service.base_url() + "\nDB_KEY=0123456789abcdef0123456789abcdef\n";
        PadFormTest::SetUp();
        for (ThreadId id : {kThreadTimer, kThreadMisc, kThreadHttp}) {
            auto worker = std::make_unique<MiscThread>(id, std::string(ThreadName(id)));
            ASSERT_TRUE(worker->Start());
            workers.push_back(std::move(worker));
        }
        UserRecord user;
        user.phoneNumber = "13800138000";
        user.token = service.accounts().IssueToken(user.phoneNumber);
        ConfigManager::GetInstance().SetUserRecord(user);
        AddPhone("BD-DEV-0005", kSupplierBaidu);
        AddPhone("CPH-DEV-0001", kSupplierIntelligent);
        AddPhone("HS-DEV-0006", kSupplierHuoshan);
        AddPhone("HW-DEV-0007", kSupplierHuawei);
        folder = ConfigManager::GetInstance().GetScreenshotDir();
        fs::create_directories(folder);
        PadScreenshot::SetFolderOpener(opener);
        PadScreenshot::SetClockForTesting([] {
            PadScreenshot::Stamp stamp;
            stamp.local.tm_year = 124;
            stamp.local.tm_mon = 2;
            stamp.local.tm_mday = 5;
            stamp.local.tm_hour = 7;
            stamp.local.tm_min = 8;
            stamp.local.tm_sec = 9;
            stamp.milliseconds = 45;
            return stamp;
        });
    }
    void TearDown() override {
        for (ThreadId id : {kThreadMisc, kThreadHttp}) Drain(id);
        PadScreenshot::SetFolderOpener(nullptr);
        PadScreenshot::SetClockForTesting(nullptr);
        PadFormTest::TearDown();
        workers.clear();
        ConfigManager::GetInstance().SetUserRecord(UserRecord{});
        service.Stop();
    }

    // Runs the UI until `thread` has run what was posted to it so far.
    void Drain(ThreadId thread) {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ready = done->get_future();
        if (!nbase::TaskThreads::Post(thread, [done] { done->set_value(); })) return;
        EXPECT_TRUE(driver->RunUntil(
            [&] { return ready.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        driver->RunUntilIdle();
    }
    // The request went out, its answer came, and a download it started has ended.
    void Settle() {
        Drain(kThreadMisc);
        Drain(kThreadHttp);
    }
    void PollAfterTwoSeconds() {
        driver->Advance(std::chrono::milliseconds(2000));
        Drain(kThreadTimer);
        Settle();
    }

    std::vector<Json::Value> Bodies(const std::string& path) {
        std::vector<Json::Value> out;
        for (const devservice::RecordedRequest& r : service.requests_to("/api" + path)) {
            Json::Value body;
            EXPECT_TRUE(ParseJson(r.body, body)) << r.body;
            out.push_back(body);
        }
        return out;
    }
    static Json::Value J(const std::string& text) {
        Json::Value v;
        EXPECT_TRUE(ParseJson(text, v)) << text;
        return v;
    }
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void ClearFolder() {
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    }

    static constexpr const char* kTake = "/admin/app/instance/hsOrBdScreenshot";
    static constexpr const char* kInfo = "/admin/app/instance/hsOrBdScreenshot-info";

    devservice::Service service;
    std::vector<std::unique_ptr<MiscThread>> workers;
    std::shared_ptr<os::RecordingFolderOpener> opener = std::make_shared<os::RecordingFolderOpener>();
    fs::path folder;
};

TEST_F(PadScreenshotTest, EachKindAsksForItsQualityAndSavesAPng) {
    struct Case {
        const char* code;
        const char* body;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"BD-DEV-0005", R"({"instanceCodes":["BD-DEV-0005"],"quality":1})", {"2024030507080945.png"}},
        {"CPH-DEV-0001", R"({"instanceCodes":["CPH-DEV-0001"],"quality":0,"pictureQuality":100})",
         {"2024030507080945.png"}},
        {"HS-DEV-0006", R"({"instanceCodes":["HS-DEV-0006"],"quality":100})",
         {"2024030507080945.png", "2024030507080945.tmp"}},
        {"HW-DEV-0007", R"({"instanceCodes":["HW-DEV-0007"],"quality":1})", {"2024030507080945.png"}},
    };
    std::size_t shots = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        PadForm* form = Open(c.code);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(driver->Click(form, L"btn_screenshot"));
        Settle();
        ASSERT_EQ(Bodies(kTake).size(), ++shots);
        EXPECT_EQ(Bodies(kTake).back(), J(c.body));
        EXPECT_EQ(Files(), c.files);
        ASSERT_EQ(opener->opened().size(), shots);
        EXPECT_EQ(opener->opened().back(), fs::absolute(folder));
        // What was saved is a PNG, whatever the service sent.
        std::ifstream png(folder / "2024030507080945.png", std::ios::binary);
        char magic[4] = {};
        png.read(magic, 4);
        EXPECT_EQ(std::string(magic + 1, 3), "PNG");
        ClearFolder();
        form->DestroyWindow();
        driver->RunUntilIdle();
    }
    EXPECT_TRUE(Bodies(kInfo).empty());
}

TEST_F(PadScreenshotTest, AnAnswerWithoutAPictureIsAskedAgainOnceAfterTwoSeconds) {
    PadForm* form = Open("CPH-DEV-0001");
    ASSERT_NE(form, nullptr);

    // Ready at the second ask.
    service.screenshots().SetMode(ScreenshotRoutes::Mode::kAfterInfo);
    ASSERT_TRUE(driver->Click(form, L"btn_screenshot"));
    Settle();
    EXPECT_TRUE(Bodies(kInfo).empty()) << "not before 2 s";
    EXPECT_TRUE(Files().empty());
    PollAfterTwoSeconds();
    ASSERT_EQ(Bodies(kInfo).size(), 1u);
    EXPECT_EQ(Bodies(kInfo)[0], J(R"([{"instanceCode":"CPH-DEV-0001","taskId":"T1"}])"));
    EXPECT_EQ(Files(), std::vector<std::string>{"2024030507080945.png"});
    EXPECT_EQ(opener->opened().size(), 1u);
    ClearFolder();

    // Never ready: one more ask, then nothing.
    service.screenshots().SetMode(ScreenshotRoutes::Mode::kNever);
    ASSERT_TRUE(driver->Click(form, L"btn_screenshot"));
    Settle();
    PollAfterTwoSeconds();
    PollAfterTwoSeconds();
    EXPECT_EQ(Bodies(kInfo).size(), 2u);
    EXPECT_TRUE(Files().empty());

    // An empty "data": the info request goes out with an empty task id.
    service.InjectFailure(kTake, devservice::Failure::RawBody(R"({"code":200,"msg":"ok","data":[]})"));
    ASSERT_TRUE(driver->Click(form, L"btn_screenshot"));
    Settle();
    PollAfterTwoSeconds();
    ASSERT_EQ(Bodies(kInfo).size(), 3u);
    EXPECT_EQ(Bodies(kInfo)[2], J(R"([{"instanceCode":"CPH-DEV-0001","taskId":""}])"));
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(opener->opened().size(), 1u);
}

TEST_F(PadScreenshotTest, FailuresSaveNothingAndAClosedWindowDropsOnlyTheServiceAnswers) {
    PadForm* form = Open("HS-DEV-0006");
    ASSERT_NE(form, nullptr);
    // A service code, and a picture that is not there: no file, no folder.
    service.InjectFailure(kTake, devservice::Failure::ServiceCode(500, "截图失败"));
    ASSERT_TRUE(driver->Click(form, L"btn_screenshot"));
    Settle();
    service.screenshots().SetMode(ScreenshotRoutes::Mode::kMissingPicture);
    ASSERT_TRUE(driver->Click(form, L"btn_screenshot"));
    Settle();
    PollAfterTwoSeconds();
    EXPECT_EQ(Bodies(kTake).size(), 2u);
    EXPECT_TRUE(Bodies(kInfo).empty());
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(opener->opened().empty());

    // Closed before the answer: dropped.
    service.screenshots().SetMode(ScreenshotRoutes::Mode::kAtOnce);
    service.InjectFailure(kTake, devservice::Failure::Delay(300));
    ASSERT_TRUE(driver->Click(form, L"btn_screenshot"));
    form->DestroyWindow();
    Settle();
    PollAfterTwoSeconds();
    EXPECT_EQ(Bodies(kTake).size(), 3u);
    EXPECT_EQ(service.screenshots().pictures_served(), 0);
    EXPECT_TRUE(Files().empty());

    // Closed once the download started: saved, converted and shown all the same.
    form = Open("HS-DEV-0006");
    ASSERT_NE(form, nullptr);
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    nbase::TaskThreads::Post(kThreadHttp, [released] { released.wait(); });
    ASSERT_TRUE(driver->Click(form, L"btn_screenshot"));
    Drain(kThreadMisc);
    form->DestroyWindow();
    driver->RunUntilIdle();
    release->set_value();
    Settle();
    EXPECT_EQ(Files(), (std::vector<std::string>{"2024030507080945.png", "2024030507080945.tmp"}));
    EXPECT_EQ(opener->opened().size(), 1u);
}

TEST(PadScreenshotNames, MillisecondsAreNotPadded) {
    PadScreenshot::Stamp stamp;
    stamp.local.tm_year = 124;
    stamp.local.tm_mon = 11;
    stamp.local.tm_mday = 31;
    stamp.local.tm_hour = 23;
    stamp.local.tm_min = 59;
    stamp.local.tm_sec = 58;
    for (const auto& [ms, stem] : std::vector<std::pair<int, std::string>>{
             {0, "202412312359580"}, {7, "202412312359587"}, {45, "2024123123595845"}, {999, "20241231235958999"}}) {
        stamp.milliseconds = ms;
        EXPECT_EQ(PadScreenshot::FileStem(stamp), stem);
    }
    EXPECT_EQ(PadScreenshot::QualityOf(kSupplierBaidu), 1);
    EXPECT_EQ(PadScreenshot::QualityOf(kSupplierIntelligent), 0);
    EXPECT_EQ(PadScreenshot::QualityOf(kSupplierHuoshan), 100);
    EXPECT_EQ(PadScreenshot::QualityOf(kSupplierHuawei), 1);
}

}  // namespace
