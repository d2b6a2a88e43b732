#include "devservice/static_pictures.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "devservice/service.h"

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
