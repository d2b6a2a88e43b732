// The carrier-line phones of one instance and the line drawn into their pictures.
#include <gtest/gtest.h>

#include "devservice/line_phones.h"
#include "devservice/phone_picture.h"
#include "phone_client.h"

namespace devservice::phone_test {
namespace {

int BrightInRows(const phone::Picture& p, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < p.width; ++x) n += p.y[size_t(y) * p.width + x] > 150;
    return n;
}

TEST(PhonePicture, ScreenTagIsDrawnAtTheFoot) {
    PhoneScreen screen;
    screen.video = PhoneVideo{144, 256, 30, 512};
    phone::Picture plain, tagged;
    phone::RenderScreen(screen, 0, plain);
    screen.tag = "ISP CHINA_TELECOM";
    phone::RenderScreen(screen, 0, tagged);
    EXPECT_EQ(BrightInRows(plain, 236, 256), 0);
    EXPECT_GT(BrightInRows(tagged, 236, 256), 40);
    EXPECT_EQ(BrightInRows(plain, 0, 200), BrightInRows(tagged, 0, 200));  // the rest is unchanged
}

TEST_F(PhoneTest, EachLineIsServedOnAPortOfItsOwn) {
    LinePhones lines;
    ASSERT_TRUE(lines.Start(service_->sdk(), instance_, {0, 0}, PhoneOptions{}));
    ASSERT_EQ(lines.lines().size(), 2u);  // the third line has no port: it keeps the main address
    EXPECT_EQ(lines.lines()[0].isp_code, "CHINA_MOBILE");
    EXPECT_EQ(lines.lines()[1].label, "电信");
    EXPECT_NE(lines.server(0).port(), lines.server(1).port());
    EXPECT_EQ(lines.lines()[1].url, lines.server(1).url());

    const Json::Value connect = PhoneConnect(instance_);
    const Json::Value& list = connect["subStreamInfoList"];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["webSocketPort"].asInt(), lines.server(0).port());
    EXPECT_EQ(list[1]["webSocketPort"].asInt(), lines.server(1).port());
    EXPECT_EQ(list[2]["webSocketPort"].asInt(), phone().port());
    lines.Stop();
}

}  // namespace
}  // namespace devservice::phone_test
