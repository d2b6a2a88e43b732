#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>

#include "devservice/screenshot_routes.h"
#include "png_colours.h"

namespace {

using devservice::ScreenshotRoutes;

constexpr const char* kTake = "/admin/app/instance/hsOrBdScreenshot";
constexpr const char* kInfo = "/admin/app/instance/hsOrBdScreenshot-info";

std::optional<std::string> DemoChannel(const std::string& code) {
    if (code == "HS-1") return std::string("huoshan");
    if (code == "CPH-1" || code == "CPH-2") return std::string("intelligent");
    return std::nullopt;
}

TEST(ScreenshotRoutes, OnlyTheCallersPhonesAndWellFormedBodiesAreTaken) {
    ScreenshotRoutes routes;
    const struct {
        const char* path;
        const char* method;
        const char* body;
        int code;
    } cases[] = {
        {kTake, "POST", R"({"instanceCodes":["CPH-1"],"quality":0,"pictureQuality":100})", 200},
        {kTake, "POST", R"({"instanceCodes":["OTHER"],"quality":1})", 400},
        {kTake, "POST", R"({"instanceCodes":[],"quality":1})", 400},
        {kTake, "POST", R"({"instanceCodes":["CPH-1"]})", 400},
        {kTake, "POST", "junk", 400},
        {kTake, "GET", "", 400},
        {kInfo, "POST", R"({"instanceCode":"CPH-1"})", 400},
        {kInfo, "POST", R"([{"instanceCode":"CPH-1","taskId":"T1"}])", 200},
    };
    for (const auto& c : cases) {
        auto answer = routes.Handle(c.path, c.method, c.body, "http://h", DemoChannel);
        ASSERT_TRUE(answer.has_value()) << c.body;
        EXPECT_EQ(answer->code, c.code) << c.body;
    }
    EXPECT_FALSE(routes.Handle("/app/instance/list", "GET", "", "http://h", DemoChannel).has_value());
}

TEST(ScreenshotRoutes, PicturesByKindAndOnDemand) {
    ScreenshotRoutes routes;
    auto take = [&](const char* code) {
        return routes.Handle(kTake, "POST", std::string(R"({"instanceCodes":[")") + code + R"("],"quality":1})",
                             "http://h", DemoChannel)
            ->data[0];
    };
    const Json::Value hs = take("HS-1");
    EXPECT_EQ(hs["url"].asString(), "http://h/devservice/screenshot/T1.jpg");
    const Json::Value cph = take("CPH-1");
    EXPECT_EQ(cph["url"].asString(), "http://h/devservice/screenshot/T2.png");
    auto jpeg = routes.Picture("/devservice/screenshot/T1.jpg");
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(jpeg->second, "image/jpeg");
    EXPECT_EQ(jpeg->first.substr(0, 2), "\xff\xd8");
    auto png = routes.Picture("/devservice/screenshot/T2.png");
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->first.substr(1, 3), "PNG");
    EXPECT_FALSE(routes.Picture("/devservice/screenshot/T2.jpg").has_value());
    // A phone the service does not emulate still shows a screen: its own, not a flat one.
    {
        int w = 0, h = 0;
        const std::map<std::uint32_t, int> colours = devservice_test::Colours(png->first, w, h);
        ASSERT_GT(w * h, 0) << "not a PNG cairo reads";
        int most = 0;
        for (const auto& [colour, n] : colours) most = std::max(most, n);
        EXPECT_GE(colours.size(), 3u) << "a flat screen";
        EXPECT_LT(most, w * h * 9 / 10) << "one colour covers nearly all of it";
        take("CPH-2");  // T3
        EXPECT_NE(routes.Picture("/devservice/screenshot/T3.png")->first, png->first) << "two phones look alike";
    }
    // A phone with a screen of its own is pictured as it is now; the others stay drawn.
    routes.SetScreenSource([](const std::string& code) -> std::optional<std::string> {
        if (code == "CPH-1") return "now";
        return std::nullopt;
    });
    EXPECT_EQ(routes.Picture("/devservice/screenshot/T2.png")->first, "now");
    EXPECT_EQ(routes.Picture("/devservice/screenshot/T1.jpg")->first, jpeg->first);
    routes.SetScreenSource(nullptr);
    EXPECT_FALSE(routes.Picture("/devservice/screenshot/T9.png").has_value());

    routes.SetMode(ScreenshotRoutes::Mode::kAfterInfo);
    const Json::Value late = take("CPH-1");
    EXPECT_EQ(late["url"].asString(), "");
    auto info = routes.Handle(kInfo, "POST",
                              R"([{"instanceCode":"CPH-1","taskId":"T4"},{"instanceCode":"HS-1","taskId":"T4"}])",
                              "http://h", DemoChannel);
    ASSERT_EQ(info->data.size(), 1u) << "a task is only its own phone's";
    EXPECT_EQ(info->data[0]["url"].asString(), "http://h/devservice/screenshot/T4.png");
    routes.SetMode(ScreenshotRoutes::Mode::kMissingPicture);
    EXPECT_FALSE(routes.Picture("/devservice/screenshot/T4.png").has_value());
    EXPECT_EQ(routes.pictures_served(), 5);
}

}  // namespace
