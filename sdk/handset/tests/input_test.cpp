// Input to the phone over a fake session: touch mapping, keys, text, control keys.
#include <cstring>

#include "phone_fixture.h"

namespace handset_test {
namespace {

constexpr unsigned kWmChar = 0x0102;
constexpr unsigned kWmImeEndComposition = 0x010E;
// The window the phone draws into; the fake seam keys its texts by it.
const int kWindowObject = 0;
const void* const kWindow = &kWindowObject;
const os::WindowId kWindowId = reinterpret_cast<os::WindowId>(kWindow);

class InputTest : public PhoneTest {
protected:
    // Playing and drawing into kWindow over the rectangle at the rotation, the phone's
    // picture width x height.
    void Showing(handset::RECT rect, int rotation, int width = 720, int height = 1280) {
        auto out = Out();
        out.showMode = true;
        ASSERT_EQ(Init(out), 0);
        ASSERT_EQ(phone->Start(), 0);
        Play(264, width, height);
        ASSERT_EQ(phone->StartShow(kWindow, &rect, rotation), 0);
        journal.Clear();
    }
    std::vector<std::string> Touches() const { return journal.With("corelink Touch"); }
    std::vector<std::string> Keys() const { return journal.With("corelink Key"); }
};

struct TouchCase {
    const char* name;
    handset::RECT rect;
    int rotation;
    int action;
    std::vector<std::pair<int, int>> points;
    const char* sent;  // null: nothing sent (result 0)
};

TEST_F(InputTest, TouchesAreMappedFromTheViewToThePhoneScreen) {
    const handset::RECT view{0, 0, 360, 640};
    const TouchCase cases[] = {
        {"centre", view, 0, 0, {{180, 320}}, "corelink Touch 0 360,640"},
        {"centre upside down", view, 2, 0, {{180, 320}}, "corelink Touch 0 360,640"},
        {"quarter upside down", view, 2, 0, {{90, 160}}, "corelink Touch 0 540,960"},
        {"quarter turned once", view, 1, 0, {{90, 160}}, "corelink Touch 0 540,320"},
        {"quarter turned three times", view, 3, 0, {{90, 160}}, "corelink Touch 0 180,960"},
        {"right edge is inside", view, 0, 0, {{360, 640}}, "corelink Touch 0 720,1280"},
        {"one pixel further is dropped", view, 0, 0, {{361, 0}}, nullptr},
        {"left of an offset view is dropped", {100, 50, 460, 690}, 0, 0, {{99, 50}}, nullptr},
        {"offset view's corner", {100, 50, 460, 690}, 0, 0, {{100, 50}}, "corelink Touch 0 0,0"},
        {"outside points are skipped", view, 0, 0, {{400, 10}, {36, 64}}, "corelink Touch 0 72,128"},
        {"fractional scale truncates", {0, 0, 7, 3}, 0, 0, {{5, 1}}, "corelink Touch 0 514,426"},
        {"up upside down", view, 2, 1, {{5, 5}}, "corelink Touch 1 721,1281"},
        {"up at rotation 1", view, 1, 1, {{5, 5}}, "corelink Touch 1 720,-1"},
        {"up outside the view is kept", view, 0, 1, {{999, 999}, {1, 1}}, "corelink Touch 1 -1,-1 -1,-1"},
        {"degenerate rectangle", {10, 10, 10, 640}, 0, 0, {{10, 20}}, nullptr},
        {"inverted rectangle", {0, 640, 360, 0}, 0, 0, {{10, 20}}, nullptr},
    };
    Showing(view, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(phone->StartShow(kWindow, &c.rect, c.rotation), 0);
        journal.Clear();
        std::vector<int> xs, ys;
        for (auto [x, y] : c.points) {
            xs.push_back(x);
            ys.push_back(y);
        }
        EXPECT_EQ(phone->SendTouch(c.action, xs.data(), ys.data(), int(xs.size())), 0);
        if (c.sent) {
            EXPECT_EQ(Touches(), std::vector<std::string>{c.sent});
        } else {
            EXPECT_TRUE(Touches().empty());
        }
        // The caller's arrays stay as given when the phone draws itself.
        for (size_t i = 0; i < xs.size(); ++i) EXPECT_EQ(std::make_pair(xs[i], ys[i]), c.points[i]);
    }
}

TEST_F(InputTest, AHugePhoneScreenIsRotatedWithoutOverflow) {
    // The largest picture a play answer may announce (a larger one is refused).
    Showing({0, 0, 360, 640}, 1, 16384, 16384);
    // The bottom edge is the phone's H.
    int x = 0, y = 640;
    ASSERT_EQ(phone->SendTouch(0, &x, &y, 1), 0);
    ASSERT_EQ(phone->SendTouch(1, &x, &y, 1), 0);
    EXPECT_EQ(Touches(), (std::vector<std::string>{"corelink Touch 0 0,0", "corelink Touch 1 16385,-1"}));
}

TEST_F(InputTest, MovesNeedAPointerDownAndRefusalsSendNothing) {
    Showing({0, 0, 360, 640}, 0);
    int x = 18, y = 32;
    EXPECT_EQ(phone->SendTouch(2, &x, &y, 1), 0);
    EXPECT_TRUE(Touches().empty());
    // A down whose points are all outside leaves no pointer down either.
    int outX = 999, outY = 0;
    EXPECT_EQ(phone->SendTouch(0, &outX, &outY, 1), 0);
    EXPECT_EQ(phone->SendTouch(2, &x, &y, 1), 0);
    EXPECT_TRUE(Touches().empty());

    EXPECT_EQ(phone->SendTouch(0, &x, &y, 1), 0);
    EXPECT_EQ(phone->SendTouch(2, &x, &y, 1), 0);
    EXPECT_EQ(phone->SendTouch(1, &x, &y, 1), 0);
    EXPECT_EQ(phone->SendTouch(2, &x, &y, 1), 0);
    EXPECT_EQ(Touches(),
              (std::vector<std::string>{"corelink Touch 0 36,64", "corelink Touch 2 36,64", "corelink Touch 1 -1,-1"}));

    std::vector<int> many(11, 1);
    EXPECT_EQ(phone->SendTouch(0, many.data(), many.data(), 11), -1);
    EXPECT_EQ(phone->SendTouch(0, many.data(), many.data(), 0), -1);
    EXPECT_EQ(phone->SendTouch(0, nullptr, many.data(), 1), -1);
    EXPECT_EQ(phone->SendRawTouch(0, many.data(), nullptr, 1), -1);
    EXPECT_EQ(Touches().size(), 3u);
}

TEST_F(InputTest, WithoutDrawingThePointsPassAndAnUpIsMinusOneInTheCallersArrays) {
    Playing();
    journal.Clear();  // the play answer's cancel
    int xs[] = {10, 11}, ys[] = {20, 21};
    EXPECT_EQ(phone->SendTouch(0, xs, ys, 2), 0);
    EXPECT_EQ(phone->SendTouch(1, xs, ys, 2), 0);
    EXPECT_EQ(xs[0], -1);
    EXPECT_EQ(ys[1], -1);
    int rx = 5, ry = 6;
    EXPECT_EQ(phone->SendRawTouch(2, &rx, &ry, 1), 0);  // no pointer down any more
    EXPECT_EQ(phone->SendRawTouch(0, &rx, &ry, 1), 0);
    EXPECT_EQ(Touches(), (std::vector<std::string>{"corelink Touch 0 10,20 11,21", "corelink Touch 1 -1,-1 -1,-1",
                                                   "corelink Touch 0 5,6"}));
}

TEST_F(InputTest, MapTouchPointsWritesTheKeptPointsToTheFrontAndSendsNothing) {
    Showing({0, 0, 360, 640}, 2);
    int xs[] = {999, 90, 180}, ys[] = {0, 160, 320};
    int count = 3;
    phone->MapTouchPoints(0, xs, ys, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::vector<int>(xs, xs + 2), (std::vector<int>{540, 360}));
    EXPECT_EQ(std::vector<int>(ys, ys + 2), (std::vector<int>{960, 640}));
    // A move with no pointer down maps all the same: mapping keeps no state.
    int mx = 90, my = 160, one = 1;
    phone->MapTouchPoints(2, &mx, &my, &one);
    EXPECT_EQ(std::make_pair(mx, my), std::make_pair(540, 960));
    EXPECT_TRUE(Touches().empty());
}

TEST_F(InputTest, KeysFollowTheCursorControlAndTheHeldSet) {
    Playing();
    // Without the phone's cursor every key with a code goes.
    EXPECT_EQ(phone->SendKey(true, 0x41), 0);
    EXPECT_EQ(phone->SendKey(true, 0x41), 0);  // auto-repeat
    EXPECT_EQ(phone->SendKey(false, 0x41), 0);
    EXPECT_TRUE(phone->heldKeys().empty());
    EXPECT_EQ(phone->SendKey(true, 0x7A), -1);  // F11 has no code
    EXPECT_EQ(phone->SendKey(true, 0x141), 0);  // the low byte counts
    EXPECT_EQ(phone->heldKeys(), std::vector<int>{0x141});

    session().notic->OnCursorNotic(true);
    EXPECT_EQ(phone->SendKey(true, 0x42), -1);  // text comes as text
    EXPECT_EQ(phone->SendKey(true, 0x10), -1);  // Shift too
    EXPECT_EQ(phone->SendKey(true, 0x25), 0);   // an arrow is no text key
    seam->SetControlDown(true);
    EXPECT_EQ(phone->SendKey(true, 0x43), 0);  // Ctrl+C
    seam->SetControlDown(false);
    EXPECT_EQ(phone->SendKey(false, 0x43), 0);  // a held key is always released
    EXPECT_EQ(Keys(), (std::vector<std::string>{"corelink Key 1 30", "corelink Key 1 30", "corelink Key 0 30",
                                                "corelink Key 1 30", "corelink Key 1 105", "corelink Key 1 46",
                                                "corelink Key 0 46"}));

    // Uninit lifts what is still held, once each.
    journal.Clear();
    phone->Uninit();
    auto released = Keys();
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<std::string>{"corelink Key 0 105", "corelink Key 0 30"}));
    EXPECT_TRUE(phone->heldKeys().empty());
}

TEST_F(InputTest, InputModeZeroRefusesKeysWhileTheCursorShowsButReleasesHeldOnes) {
    Playing();
    ASSERT_EQ(phone->SendKey(true, 0x25), 0);
    ASSERT_EQ(phone->SetInputMode(0), 0);
    session().notic->OnCursorNotic(true);
    EXPECT_EQ(phone->SendKey(true, 0x26), -1);
    EXPECT_EQ(phone->SendKey(false, 0x25), 0);
    char echo[8] = "x";
    EXPECT_EQ(phone->SendImeInput(kWmChar, 'a', 0, echo, sizeof(echo)), 0);
    EXPECT_TRUE(journal.With("corelink Input ").empty());

    // 2 goes to the phone as 0 but text input stays on.
    ASSERT_EQ(phone->SetInputMode(2), 0);
    EXPECT_EQ(phone->inputMode(), 2);
    EXPECT_EQ(phone->SendImeInput(kWmChar, 'a', 0, echo, sizeof(echo)), 0);
    EXPECT_STREQ(echo, "a");
    EXPECT_EQ(journal.With("corelink InputMode"),
              (std::vector<std::string>{"corelink InputMode 0", "corelink InputMode 0"}));
    EXPECT_EQ(journal.With("corelink Input "), std::vector<std::string>{"corelink Input a"});

    session().Fail("corelink InputMode");
    EXPECT_EQ(phone->SetInputMode(1), -1);
    EXPECT_EQ(phone->inputMode(), 2);
}

TEST_F(InputTest, ControlAndVolumeKeysAreADownAndAnUpOnlyAfterAGoodDown) {
    Playing();
    EXPECT_EQ(phone->SendControlKey(0), 0);
    EXPECT_EQ(phone->SendControlKey(1), 0);
    EXPECT_EQ(phone->SendControlKey(2), 0);
    EXPECT_EQ(phone->SendVolume(true), 0);
    EXPECT_EQ(phone->SendVolume(false), 0);
    log.Clear();
    EXPECT_EQ(phone->SendControlKey(3), -1);
    EXPECT_FALSE(log.Contains("Send android"));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"corelink Key 1 172", "corelink Key 0 172", "corelink Key 1 158",
                                                "corelink Key 0 158", "corelink Key 1 139", "corelink Key 0 139",
                                                "corelink Key 1 115", "corelink Key 0 115", "corelink Key 1 114",
                                                "corelink Key 0 114"}));
    journal.Clear();
    session().Fail("corelink Key 1");
    EXPECT_EQ(phone->SendControlKey(1), -1);
    EXPECT_EQ(phone->SendVolume(true), -1);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"corelink Key 1 158", "corelink Key 1 115"}));
    session().Fail("corelink Key 0");
    EXPECT_EQ(phone->SendVolume(false), -1);
    EXPECT_TRUE(log.Contains("[HANDSET]Send android control key[BACK]"));
}

TEST_F(InputTest, ImeTextThroughTheDesktopSeam) {
    Showing({0, 0, 360, 640}, 0);
    session().notic->OnCursorNotic(true);
    struct Case {
        const char* name;
        std::string bytes;
        os::TextEncoding encoding;
        int error;  // 0: the text is there
        unsigned echoSize;
        int result;
        const char* sent;  // null: nothing sent
        const char* echo;
    };
    const Case cases[] = {
        {"GB Chinese", "\xD6\xD0\xCE\xC4", os::TextEncoding::kGb, 0, 16, 0, "中文", "中文"},
        {"UTF-8 passes", "中文", os::TextEncoding::kUtf8, 0, 16, 0, "中文", "中文"},
        {"echo cut on a character", "a中文", os::TextEncoding::kUtf8, 0, 6, 0, "a中文", "a中"},
        {"echo cut inside the first", "中文", os::TextEncoding::kUtf8, 0, 3, 0, "中文", ""},
        {"nothing committed", "", os::TextEncoding::kUtf8, 0, 16, -1, nullptr, "-"},
        {"the desktop fails", "", os::TextEncoding::kUtf8, -5, 16, -1, nullptr, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error != 0) {
            seam->SetError(kWindowId, c.error);
        } else {
            seam->SetCommittedText(kWindowId, c.bytes, c.encoding);
        }
        journal.Clear();
        char echo[16] = "-";
        EXPECT_EQ(phone->SendImeInput(kWmImeEndComposition, 0, 0, echo, c.echoSize), c.result);
        if (c.sent) {
            EXPECT_EQ(journal.With("corelink Input "),
                      std::vector<std::string>{std::string("corelink Input ") + c.sent});
        } else {
            EXPECT_TRUE(journal.With("corelink Input ").empty());
        }
        EXPECT_STREQ(echo, c.echo);
    }
    EXPECT_TRUE(log.Contains("[HANDSET]Get IME input failed"));
    // Typed text never reaches the log.
    EXPECT_FALSE(log.Contains("中文"));
}

TEST_F(InputTest, ImeCharactersInThePrintableRangeOnly) {
    Playing();
    char echo[4] = "-";
    EXPECT_EQ(phone->SendImeInput(kWmChar, 'q', 0, echo, sizeof(echo)), 0);  // no cursor: off
    session().notic->OnCursorNotic(true);
    EXPECT_EQ(phone->SendImeInput(kWmChar, 31, 0, echo, sizeof(echo)), 0);
    EXPECT_EQ(phone->SendImeInput(kWmChar, 127, 0, echo, sizeof(echo)), 0);
    EXPECT_STREQ(echo, "-");
    EXPECT_EQ(phone->SendImeInput(kWmChar, '~', 0, echo, 1), 0);  // no room for an echo
    EXPECT_STREQ(echo, "-");
    EXPECT_EQ(phone->SendImeInput(kWmChar, ' ', 0, echo, sizeof(echo)), 0);
    EXPECT_STREQ(echo, " ");
    // Without a window there is no input-method context: nothing, and no failure.
    EXPECT_EQ(phone->SendImeInput(kWmImeEndComposition, 0, 0, echo, sizeof(echo)), 0);
    EXPECT_EQ(phone->SendImeInput(0x0100, 'a', 0, echo, sizeof(echo)), 0);
    EXPECT_EQ(journal.With("corelink Input "), (std::vector<std::string>{"corelink Input ~", "corelink Input  "}));
}

TEST_F(InputTest, PassThroughsAndRefusals) {
    // Null texts are refused before the state: on an idle phone too.
    EXPECT_EQ(phone->SendCopyString(nullptr), -1);
    EXPECT_EQ(phone->SendInputString(nullptr), -1);
    EXPECT_EQ(phone->SendMsgTrans(nullptr, "m"), -1);
    EXPECT_EQ(phone->SendMsgTrans("s", nullptr), -1);
    // Everything else needs a playing phone.
    EXPECT_EQ(phone->SendCopyString("x"), -1);
    EXPECT_EQ(phone->SendKey(true, 0x41), -1);
    EXPECT_EQ(phone->SendVolume(true), -1);
    EXPECT_EQ(phone->SetRotation(1), -1);
    int x = 1, y = 1, one = 1;
    EXPECT_EQ(phone->SendTouch(0, &x, &y, 1), -1);
    phone->MapTouchPoints(1, &x, &y, &one);  // no records: unchanged
    EXPECT_EQ(x, 1);

    Playing();
    journal.Clear();
    EXPECT_EQ(phone->SendLocation(1, 2, 3, 4, 5, 6, 7, 8.5f), 0);
    EXPECT_EQ(phone->SendSensor(7, 0.5f, -1, 2), 0);
    EXPECT_EQ(phone->SendMsgTrans("svc", "hello"), 0);
    EXPECT_EQ(phone->SendCopyString("clip"), 0);
    EXPECT_EQ(phone->SendInputString("typed"), 0);
    EXPECT_EQ(phone->SetVideoParam(20, 4096, 720, 1280), 0);
    EXPECT_EQ(phone->SetRotation(3), 0);
    EXPECT_EQ(phone->ChangeIsp(0x10000), 0);
    EXPECT_EQ(journal.With("corelink "),
              (std::vector<std::string>{"corelink Location 1 2 3 4 5 6 7 8.5", "corelink Sensor 7 0.5 -1 2",
                                        "corelink MsgTrans svc hello", "corelink Copy clip", "corelink Input typed",
                                        "corelink VideoParam 20 4096 720 1280", "corelink Rotation 3 0",
                                        "corelink ChangeIsp 65536"}));
    session().Fail("corelink Copy");
    EXPECT_EQ(phone->SendCopyString("clip"), -1);
}

}  // namespace
}  // namespace handset_test
