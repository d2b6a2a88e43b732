#include "devservice/static_pictures.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>
#include <cairo.h>

#include <cstring>
#include <map>
#include <set>

#include "devservice/service.h"
#include "png_colours.h"

namespace {

TEST(StaticPictures, ServesAPngPerNameCountedInTheLogAndPlaysFailures) {
    devservice::Service service;
    ASSERT_TRUE(service.Start());
    httplib::Client client("127.0.0.1", service.port());

    auto red = client.Get("/static/red.png");
    ASSERT_TRUE(red);
    EXPECT_EQ(red->status, 200);
    EXPECT_EQ(red->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(red->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(red->body, *devservice::StaticPicture("/static/red.png"));
    EXPECT_NE(red->body, *devservice::StaticPicture("/static/blue.png"));
    EXPECT_EQ(service.requests_to("/static/red.png").size(), 1u);

    for (const char* path : {"/static/.png", "/static/a.b.png", "/static/a%2F..png", "/static/red.jpg", "/staticx/red.png"}) {
        EXPECT_FALSE(devservice::IsStaticPicturePath(path)) << path;
        auto res = client.Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << path;
    }

    service.InjectFailure("/static/red.png", devservice::Failure::HttpStatus(404));
    auto failed = client.Get("/static/red.png");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 404);
    EXPECT_EQ(client.Get("/static/red.png")->status, 200);  // one failure only
    service.Stop();
}

}  // namespace

namespace {

using devservice_test::Colours;

// Every picture the service hands the client is artwork: words and an illustration over a
// ground (many shades, no colour covering nearly all of it), at the size its control shows.
TEST(StaticPictures, EveryPictureTheServiceHandsOutIsArtworkNotAFlatPlaceholder) {
    const struct {
        const char* path;
        int width, height;
    } cases[] = {
        {"/static/activity_demo.png", 480, 300},  // the promotion pop-up
        {"/static/article_t1_7001.png", 72, 72},  // article thumbnails, one per type
        {"/static/article_t2_7002.png", 72, 72}, {"/static/article_t3_7003.png", 72, 72},
        {"/static/avatar-demo.png", 96, 96},  // the demo accounts' portrait
        {"/static/game_wzry.png", 72, 72},    // the custom tier's game and tier pictures
        {"/static/game_wzry_vip.png", 72, 72},   {"/static/red.png", 96, 96},  // any other name
    };
    std::set<std::string> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto png = devservice::StaticPicture(c.path);
        ASSERT_TRUE(png);
        int width = 0, height = 0;
        const std::map<std::uint32_t, int> colours = Colours(*png, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        ASSERT_FALSE(colours.empty()) << "does not decode";
        int most = 0;
        for (const auto& [colour, n] : colours) most = std::max(most, n);
        EXPECT_GT(colours.size(), 32u) << "a flat or few-colour placeholder";
        EXPECT_LT(most, width * height * 6 / 10) << "one colour covers most of it";
        EXPECT_TRUE(seen.insert(*png).second) << "the same picture as another name's";
    }
    // Another name's ground colour fills the picture's margin, so two names differ at a glance.
    int width = 0, height = 0;
    const auto red = Colours(*devservice::StaticPicture("/static/red.png"), width, height);
    EXPECT_GE(red.at(devservice::StaticPictureColor("red")), 4 * 8 * (96 - 8));
}

// The article list names a thumbnail of its article's type.
TEST(StaticPictures, TheArticleListNamesAThumbnailOfTheArticlesType) {
    devservice::Service service;
    ASSERT_TRUE(service.Start());
    httplib::Client client("127.0.0.1", service.port());
    const httplib::Headers headers = {{"Authorization", service.accounts().IssueToken("13800138000")},
                                      {"appVersion", "1.0.89"},
                                      {"appSource", "1"},
                                      {"channelCode", "sk"},
                                      {"appDeviceId", "02-42-ac-11-00-02"}};
    auto res = client.Post("/api/app/article/list", headers, R"({"pageNum":1,"pageSize":30,"type":0,"keyWord":""})",
                           "application/json");
    ASSERT_TRUE(res);
    Json::Value answer;
    ASSERT_TRUE(Json::Reader().parse(res->body, answer));
    const Json::Value& rows = answer["data"]["rows"];
    ASSERT_GT(rows.size(), 1u);
    for (const Json::Value& row : rows) {
        const std::string expected = "/static/article_t" + std::to_string(row["type"].asInt()) + "_" +
                                     std::to_string(row["id"].asInt64()) + ".png";
        EXPECT_EQ(row["coverUrl"].asString(), service.base_url() + expected);
    }
    service.Stop();
}

}  // namespace
