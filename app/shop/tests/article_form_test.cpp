#include "shop/article_form.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <ctime>

#include "browser/browser_runtime.h"
#include "core/model/startup_tables.h"
#include "core/store/storage_manager.h"
#include "shop/promo_messages.h"
#include "shop/tests/promo_test_env.h"

namespace {

using devservice::PromoRoutes;
using promo_test::PromoTest;

std::string LocalTime(std::int64_t when) {
    std::time_t t = static_cast<std::time_t>(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

TEST(ArticleInfoTest, RecentMeansUnderFifteenDays) {
    const std::int64_t now = 1700000000;
    const struct {
        std::string createTime;
        bool recent;
    } cases[] = {
        {LocalTime(now - 1295999), true},
        {LocalTime(now - 1296000), false},  // exactly 15 days is no longer recent
        {LocalTime(now - 86400), true},
        {LocalTime(now + 3600), true},  // written "in the future": as young as can be
        {"", false},
        {"昨天", false},
        {"2024-13-01 00:00:00", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsRecentArticle(c.createTime, now), c.recent) << c.createTime;
    EXPECT_EQ(ArticleReadKey(4294967297LL), "notice_read_4294967297");
}

class ArticleFormTest : public PromoTest {
protected:
    ArticleForm* Open() {
        ArticleForm* form = ShowArticleForm(owner_hwnd());
        EXPECT_NE(form, nullptr);
        DrainNet();
        return form;
    }
    std::wstring Badge(ArticleForm* form, int type) {
        const std::wstring name = L"lb_unread_num" + std::to_wstring(type);
        return driver->Find(form, name)->IsVisible() ? driver->Text(form, name) : L"(hidden)";
    }
    std::size_t Rows(ArticleForm* form, int type) {
        return dynamic_cast<ui::Box*>(driver->Find(form, L"listbox_page" + std::to_wstring(type)))->GetCount();
    }
    std::vector<ui::WPARAM> Dots() {
        std::vector<ui::WPARAM> dots;
        for (const auto& m : owner->Of(WM_MAIN_MESSAGE_RED_DOT)) dots.push_back(m.wparam);
        return dots;
    }
    static std::string Key(std::int64_t id) { return ArticleReadKey(id); }
};

TEST_F(ArticleFormTest, FirstOpeningCountsChoosingATabMarksItRead) {
    ArticleForm* form = Open();
    std::vector<Json::Value> bodies = Bodies("/app/article/list");
    ASSERT_EQ(bodies.size(), 4u) << "one request per tab";
    for (int type = 0; type < 4; ++type) {
        EXPECT_EQ(bodies[type], J(R"({"pageNum":1,"pageSize":)" + std::to_string(type == 0 ? 30 : 10) + R"(,"type":)" +
                                  std::to_string(type) + R"(,"keyWord":""})"));
    }
    EXPECT_TRUE(driver->IsSelected(form, L"option_item0"));
    EXPECT_EQ(Rows(form, 0), 3u);
    EXPECT_EQ(Rows(form, 3), 0u);
    EXPECT_EQ(Badge(form, 0), L"1") << "only the article of yesterday; 15 days old is read";
    EXPECT_EQ(Badge(form, 1), L"1");
    EXPECT_EQ(Badge(form, 2), L"(hidden)");
    EXPECT_EQ(Badge(form, 3), L"(hidden)");
    for (const auto& m : owner->Of(WM_MAIN_GET_INT_SETTING)) {
        EXPECT_EQ(m.key, Key(PromoRoutes::kArticleRecent)) << "read marks asked for recent articles only";
    }
    EXPECT_TRUE(Dots().empty());

    // Tab 1: loaded again and marked read; only tab 0 speaks of the main window's dot.
    ASSERT_TRUE(driver->Click(form, L"option_item1"));
    DrainNet();
    EXPECT_EQ(Badge(form, 1), L"(hidden)");
    EXPECT_EQ(StorageManager::GetInstance().GetInt(Key(PromoRoutes::kArticleRecent), 0), 1);
    EXPECT_EQ(StorageManager::GetInstance().GetInt(Key(PromoRoutes::kArticleOld), 0), 1);
    EXPECT_TRUE(Dots().empty());

    // The tab already chosen, clicked again, loads again.
    ASSERT_TRUE(driver->Click(form, L"option_item0"));
    ASSERT_TRUE(driver->Click(form, L"option_item0"));
    DrainNet();
    EXPECT_EQ(Sent("/app/article/list"), 7u);
    EXPECT_EQ(Badge(form, 0), L"(hidden)");
    EXPECT_EQ(Dots(), (std::vector<ui::WPARAM>{0, 0}));

    // A second opening brings this one forward.
    EXPECT_EQ(ShowArticleForm(owner_hwnd()), form);
}

TEST_F(ArticleFormTest, AnArticleOpensInTheBrowserOverTheListsAndBackCloses) {
    auto& runtime = browser::BrowserRuntime::Instance();
    const int browsers = runtime.OpenBrowserCount();
    ArticleForm* form = Open();
    EXPECT_EQ(runtime.OpenBrowserCount(), browsers + 1);
    EXPECT_FALSE(driver->IsVisible(form, L"box_content"));
    ASSERT_TRUE(driver->SelectItem(form, L"listbox_page0", 0));
    EXPECT_TRUE(driver->IsVisible(form, L"box_content"));
    ASSERT_EQ(opener->opened().size(), 1u);
    EXPECT_EQ(opener->opened()[0],
              service.base_url() + "/article/" + std::to_string(PromoRoutes::kArticleRecent) + ".html");
    EXPECT_EQ(driver->Text(form, nim_comp::CefControl::kHostLabel), Utf8ToWide(service.base_url().substr(7)));
    EXPECT_EQ(StorageManager::GetInstance().GetInt(Key(PromoRoutes::kArticleRecent), 0), 0) << "reading marks nothing";
    ASSERT_TRUE(driver->Click(form, L"ctl_back"));
    EXPECT_FALSE(driver->IsVisible(form, L"box_content"));
    form->Close();
    driver->RunUntilIdle();
    EXPECT_EQ(runtime.OpenBrowserCount(), browsers);
}

TEST_F(ArticleFormTest, TheMainWindowsCheckLightsTheDotAndNeverClearsIt) {
    RequestArticleList(owner_hwnd());
    DrainNet();
    EXPECT_EQ(Dots(), std::vector<ui::WPARAM>{1});
    EXPECT_EQ(Bodies("/app/article/list").back(), J(R"({"pageNum":1,"pageSize":30,"type":0,"keyWord":""})"));

    StorageManager::GetInstance().SetInt(Key(PromoRoutes::kArticleRecent), 1);
    RequestArticleList(owner_hwnd());
    DrainNet();
    EXPECT_EQ(Dots(), std::vector<ui::WPARAM>{1}) << "everything read: no message at all";
}

TEST_F(ArticleFormTest, AFailedArticleRequestKeepsTheListBadgesReadMarksAndDot) {
    ArticleForm* form = Open();
    ASSERT_EQ(Rows(form, 0), 3u);
    const int errors = Raised(AppEvent::ErrorMessage);
    service.InjectFailure("/app/article/list", devservice::Failure::HttpStatus(500).Times(2));
    ASSERT_TRUE(driver->Click(form, L"option_item0"));
    DrainNet();
    RequestArticleList(owner_hwnd());
    DrainNet();
    EXPECT_EQ(Raised(AppEvent::ErrorMessage), errors + 2);
    EXPECT_EQ(Rows(form, 0), 3u);
    EXPECT_EQ(Badge(form, 0), L"1");
    EXPECT_EQ(StorageManager::GetInstance().GetInt(Key(PromoRoutes::kArticleRecent), 0), 0);
    EXPECT_TRUE(Dots().empty());
}

// Choosing a tab marks its articles read in one replacement of the settings file, not one
// per article (each a write, a sync and a rename on the UI thread).
TEST_F(ArticleFormTest, MarkingATabReadWritesTheSettingsOnce) {
    ArticleForm* form = Open();
    ASSERT_EQ(Rows(form, 0), 3u);
    const std::filesystem::path file = StorageManager::GetInstance().GetFilePath();
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, file.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);

    ASSERT_TRUE(driver->Click(form, L"option_item0"));
    DrainNet();
    EXPECT_EQ(StorageManager::GetInstance().GetInt(Key(PromoRoutes::kArticleRecent), 0), 1);
    EXPECT_EQ(StorageManager::GetInstance().GetInt(Key(PromoRoutes::kArticleFifteenDays), 0), 1);
    EXPECT_EQ(StorageManager::GetInstance().GetInt(Key(PromoRoutes::kArticleOld), 0), 1);

    int writes = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && file.filename() == event->name) ++writes;
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    EXPECT_EQ(writes, 1);
}

}  // namespace
