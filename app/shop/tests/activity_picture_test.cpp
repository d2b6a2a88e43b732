// The activity picture as the program shows it: downloaded on the image threads into the
// cache folder and laid out at the picture's own size.
#include "shop/activity_box.h"
#include "shop/activity_reminder.h"
#include "shop/tests/promo_test_env.h"

namespace {

using promo_test::PromoTest;

class ActivityPictureTest : public PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        for (ThreadId id : {kThreadHttpImage1, kThreadHttpImage2}) {
            auto worker = std::make_unique<MiscThread>(id, std::string(ThreadName(id)));
            ASSERT_TRUE(worker->Start());
            workers.push_back(std::move(worker));
        }
    }
};

TEST_F(ActivityPictureTest, TheDownloadedPictureTakesItsOwnSize) {
    ActivityPromoter promoter(owner.get());
    service.promo().SetReminder(
        J(R"({"show":true,"pcImageUrl":")" + service.base_url() + R"(/static/activity_demo.png","url":""})"));
    promoter.RequestActivityReminder();
    DrainNet();
    ASSERT_NE(promoter.activity_box(), nullptr);
    auto* image = dynamic_cast<ui::HttpImage*>(promoter.activity_box()->FindSubControl(L"image_url"));
    ASSERT_NE(image, nullptr);
    for (ThreadId id : {kThreadHttpImage1, kThreadHttpImage2}) Drain(id);
    ASSERT_TRUE(driver->RunUntil([&] { return !image->GetBkImage().file.empty(); }, std::chrono::seconds(10)));
    driver->Advance(std::chrono::milliseconds(400));
    const std::filesystem::path file(WideToUtf8(image->GetBkImage().file));
    EXPECT_TRUE(file.is_absolute());
    EXPECT_EQ(file.parent_path(), ConfigManager::GetInstance().GetCacheDir());
    EXPECT_EQ(image->GetPos().GetWidth(), 480);
    EXPECT_EQ(image->GetPos().GetHeight(), 300);
}

}  // namespace
