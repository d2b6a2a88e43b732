#include "ui_ext/http_image.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/util/digest.h"
#include "core/threads/misc_thread.h"
#include "core/threads/thread_id.h"
#include "devservice/service.h"
#include "devservice/static_pictures.h"
#include "os/known_folders.h"
#include "testsupport/scratch_dir.h"
#include "ui/base/task_threads.h"
#include "ui/render/image_loader.h"
#include "uiextc_env.h"

namespace fs = std::filesystem;

namespace {

using uiextc_test::InlineForm;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(HttpImageCacheFile, StaysInTheCacheFolderWithAPlainExtension) {
    testsupport::ScratchDir temp;
    os::ScopedKnownFolderOverride data(os::KnownFolder::kLocalAppData, temp.path());
    ConfigManager::ResetInstanceForTesting();
    const fs::path cache = ConfigManager::GetInstance().GetCacheDir();
    const struct {
        const wchar_t* url;
        const char* extension;
    } cases[] = {
        {L"http://h/img/a%20b.png", ".png"},
        {L"https://h/x/photo.JPG?size=2&p=../../etc", ".jpg"},
        {L"http://h/..%2F..%2F..%2Fevil", ""},
        {L"http://h/a/..%2F..%2Fevil.sh%00.png", ".png"},
        {L"http://h/a.b/noext", ""},
        {L"http://h/dir/%2e%2e", ""},
        {L"http://h/avatar.png#..%5C..%5Cx", ".png"},
        {L"http://h/long.abcdefghij", ""},
    };
    for (const auto& c : cases) {
        const fs::path file = ui::HttpImage::CacheFileFor(c.url);
        EXPECT_EQ(file.parent_path(), cache) << WideToUtf8(c.url);
        EXPECT_EQ(file.filename().string(), GetStringMd5(WideToUtf8(c.url)) + c.extension) << WideToUtf8(c.url);
    }
    ConfigManager::ResetInstanceForTesting();
}

TEST(StaticPicturePng, DecodesAlsoWhenItSpansSeveralStoredBlocks) {
    auto bitmap = ui::DecodeImage(devservice::MakeSolidPng(200, 100, 0xFF336699u));  // > 65535 bytes of rows
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetWidth(), 200);
    EXPECT_EQ(bitmap->GetPixel(199, 99), 0xFF336699u);
}

// The client's image threads, the local service and a form holding two URL images.
class HttpImageTest : public uiextc_test::UiTest {
protected:
    void SetUp() override {
        ConfigManager::ResetInstanceForTesting();
        ASSERT_TRUE(service.Start());
        ASSERT_TRUE(thread5.Start());
        ASSERT_TRUE(thread6.Start());
        UiTest::SetUp();
        ui::RegisterHttpImageControl();
        form = InlineForm::Open(R"(<VBox>
            <HttpImage name="avatar" width="40" height="40" url="common/icon_24x16.png"/>
            <HttpImage name="picture" width="40" height="40"/>
          </VBox>)");
        ASSERT_NE(form, nullptr);
        avatar = dynamic_cast<ui::HttpImage*>(form->FindControl(L"avatar"));
        picture = dynamic_cast<ui::HttpImage*>(form->FindControl(L"picture"));
        ASSERT_TRUE(avatar && picture);
    }
    void TearDown() override {
        UiTest::TearDown();
        thread5.Stop();
        thread6.Stop();
        service.Stop();
        ui::ImageCache::Instance().Clear();
        ConfigManager::ResetInstanceForTesting();
    }

    std::wstring Url(const std::string& name) const { return Utf8ToWide(service.base_url() + "/static/" + name + ".png"); }
    size_t RequestsFor(const std::string& name) const { return service.requests_to("/static/" + name + ".png").size(); }
    static std::wstring Shown(const ui::HttpImage* image) { return image->GetBkImage().file; }
    static std::wstring CacheOf(const std::wstring& url) { return ui::HttpImage::CacheFileFor(url).wstring(); }

    // Waits until everything already queued on both image threads has finished and what
    // they handed to the UI thread has run.
    void DrainImageThreads() {
        for (int id : {kThreadHttpImage1, kThreadHttpImage2}) {
            auto done = std::make_shared<std::atomic<bool>>(false);
            ASSERT_TRUE(nbase::TaskThreads::Post(id, [done] {
                nbase::TaskThreads::Post(kThreadUI, [done] { done->store(true); });
            }));
            ASSERT_TRUE(driver->RunUntil([&] { return done->load(); }, std::chrono::seconds(10)));
        }
        driver->RunUntilIdle();
    }

    testsupport::ScratchDir temp;
    os::ScopedKnownFolderOverride data{os::KnownFolder::kLocalAppData, temp.path() / "data"};
    os::ScopedKnownFolderOverride program{os::KnownFolder::kProgram, temp.path() / "bin"};
    devservice::Service service;
    MiscThread thread5{kThreadHttpImage1, "httpimage thread 1"};
    MiscThread thread6{kThreadHttpImage2, "httpimage thread 2"};
    InlineForm* form = nullptr;
    ui::HttpImage* avatar = nullptr;
    ui::HttpImage* picture = nullptr;
};

TEST_F(HttpImageTest, SkinPicturesAndCachedCopiesShowAtOnceWithoutARequest) {
    EXPECT_EQ(Shown(avatar), L"common/icon_24x16.png");

    const std::wstring cached = Url("cached");
    WriteFile(CacheOf(cached), devservice::MakeSolidPng(2, 2, 0xFF00FF00u));
    picture->SetImageUrl(cached);
    EXPECT_EQ(Shown(picture), CacheOf(cached));

    // An empty cache file counts as missing: the picture is fetched again.
    const std::wstring emptied = Url("emptied");
    WriteFile(CacheOf(emptied), "");
    avatar->SetImageUrl(emptied);
    EXPECT_EQ(Shown(avatar), L"common/icon_24x16.png");
    ASSERT_TRUE(driver->RunUntil([&] { return Shown(avatar) == CacheOf(emptied); }, std::chrono::seconds(10)));
    EXPECT_EQ(ReadFile(CacheOf(emptied)), *devservice::StaticPicture("/static/emptied.png"));

    DrainImageThreads();
    EXPECT_EQ(RequestsFor("cached"), 0u);
    EXPECT_EQ(RequestsFor("emptied"), 1u);
}

TEST_F(HttpImageTest, DownloadsOnceIntoTheCacheAndShowsThePicture) {
    const std::wstring url = Url("red");
    picture->SetImageUrl(url);
    picture->SetImageUrl(url);  // the same address again starts nothing
    ASSERT_TRUE(driver->RunUntil([&] { return Shown(picture) == CacheOf(url); }, std::chrono::seconds(10)));
    EXPECT_EQ(ReadFile(CacheOf(url)), *devservice::StaticPicture("/static/red.png"));
    EXPECT_EQ(service.requests_to("/static/red.png").at(0).method, "GET");
    // Nothing but the picture is left in the folder (the download's temporary file is gone).
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(ui::HttpImage::CacheFileFor(url).parent_path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
    // The picture decodes as the one the service sent.
    auto bitmap = ui::ImageCache::Instance().Get(Shown(picture), L"");
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetPixel(3, 3), devservice::StaticPictureColor("red"));

    // A second control with that address takes the cached copy.
    avatar->SetImageUrl(url);
    EXPECT_EQ(Shown(avatar), CacheOf(url));
    DrainImageThreads();
    EXPECT_EQ(RequestsFor("red"), 1u);
}

TEST_F(HttpImageTest, AFailedDownloadKeepsTheOldPictureAndIsRetriedOnlyAfterAnotherAddress) {
    const std::wstring good = Url("good"), broken = Url("broken");
    picture->SetImageUrl(good);
    ASSERT_TRUE(driver->RunUntil([&] { return Shown(picture) == CacheOf(good); }, std::chrono::seconds(10)));

    service.InjectFailure("/static/broken.png", devservice::Failure::HttpStatus(404));
    picture->SetImageUrl(broken);
    DrainImageThreads();
    EXPECT_EQ(RequestsFor("broken"), 1u);
    EXPECT_EQ(Shown(picture), CacheOf(good));
    EXPECT_FALSE(fs::exists(CacheOf(broken)));

    picture->SetImageUrl(broken);  // unchanged address: no new attempt
    DrainImageThreads();
    EXPECT_EQ(RequestsFor("broken"), 1u);

    picture->SetImageUrl(good);  // from the cache
    picture->SetImageUrl(broken);
    ASSERT_TRUE(driver->RunUntil([&] { return Shown(picture) == CacheOf(broken); }, std::chrono::seconds(10)));
    EXPECT_EQ(RequestsFor("broken"), 2u);
    EXPECT_EQ(RequestsFor("good"), 1u);
}

TEST_F(HttpImageTest, APictureThatArrivesAfterTheAddressChangedIsNotShown) {
    const std::wstring slow = Url("slow");
    service.InjectFailure("/static/slow.png", devservice::Failure::Delay(300));
    picture->SetImageUrl(slow);
    picture->SetImageUrl(L"common/icon_24x16.png");
    EXPECT_EQ(Shown(picture), L"common/icon_24x16.png");
    DrainImageThreads();
    EXPECT_EQ(Shown(picture), L"common/icon_24x16.png");
    // The download still filled the cache: going back to the address shows it at once.
    ASSERT_TRUE(fs::exists(CacheOf(slow)));
    picture->SetImageUrl(slow);
    EXPECT_EQ(Shown(picture), CacheOf(slow));
    EXPECT_EQ(RequestsFor("slow"), 1u);

    // A control destroyed while its picture is on the way is left alone.
    const std::wstring late = Url("late");
    service.InjectFailure("/static/late.png", devservice::Failure::Delay(200));
    avatar->SetImageUrl(late);
    ASSERT_TRUE(driver->RunUntil([&] { return RequestsFor("late") == 1; }, std::chrono::seconds(10)));
    form->DestroyWindow();
    driver->RunUntilIdle();
    DrainImageThreads();
    EXPECT_EQ(RequestsFor("late"), 1u);
}

TEST_F(HttpImageTest, DownloadsTakeTheTwoImageThreadsInTurn) {
    // With only thread 5 running, every other download has no thread to run on.
    thread6.Stop();
    const std::wstring urls[] = {Url("t1"), Url("t2"), Url("t3"), Url("t4")};
    for (const auto& url : urls) picture->SetImageUrl(url);
    const auto done = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(nbase::TaskThreads::Post(kThreadHttpImage1, [done] {
        nbase::TaskThreads::Post(kThreadUI, [done] { done->store(true); });
    }));
    ASSERT_TRUE(driver->RunUntil([&] { return done->load(); }, std::chrono::seconds(10)));
    const size_t a = RequestsFor("t1") + RequestsFor("t3");
    const size_t b = RequestsFor("t2") + RequestsFor("t4");
    EXPECT_EQ(a + b, 2u);
    EXPECT_TRUE(a == 0 || b == 0) << "consecutive downloads ran on the same thread";
}

}  // namespace
