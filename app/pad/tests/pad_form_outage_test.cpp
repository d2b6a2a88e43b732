// The phone window of an in-house phone through the real phone library, against the local
// service stand-in stopped and started again in-process: the window closes on the error, and
// the phone's preview plays again like every other tile.
#include "in_house_form_env.h"

namespace {

using namespace std::chrono_literals;

class PadFormOutageTest : public pad_test::InHouseFormTest {};

TEST_F(PadFormOutageTest, ThePreviewBehindAWindowClosedOnAnOutagePlaysAgain) {
    PadForm* form = OpenPadWindow(owner_->GetHWND(), pad_->instanceCode);
    ASSERT_NE(form, nullptr);
    const ui::HWND hwnd = form->GetHWND();
    ASSERT_TRUE(driver_->RunUntil([&] { return (session_->GetState() & kPadPlaying) != 0; }, 30s))
        << "the window never played";

    // The service goes away: the window shows the error and its session stops.
    const int port = service_->port();
    service_.reset();
    std::vector<nim_comp::MsgBox*> boxes;
    ASSERT_TRUE(driver_->RunUntil([&] { return !(boxes = ui_ext_test::OpenMsgBoxes()).empty(); }, 60s))
        << "no error was shown";
    EXPECT_FALSE(session_->IsActive());

    // Back on the same address; the user answers the box and the window closes.
    options_.port = port;
    service_ = std::make_unique<devservice::Service>(options_);
    ASSERT_TRUE(service_->Start());
    boxes[0]->GetYesButton()->Activate();
    ASSERT_TRUE(driver_->RunUntil([&] { return !ui::IsWindow(hwnd); }, 5s)) << "the window stayed open";

    // The tile plays again without reopening anything.
    const int before = view_.pictures.load();
    EXPECT_TRUE(driver_->RunUntil([&] { return view_.pictures.load() > before + 3; }, 30s))
        << "the tile stayed frozen; session state " << session_->GetState();
    EXPECT_TRUE(session_->IsActive());
}

// While the window shows its error box the session stays stopped, whatever the main window
// does: a page change with the phone on the page (the misc thread's page work starts the
// sessions of the page) connects nothing, the window under the box stays frozen, a close
// request nobody answered ends neither, and the box's answer closes it; only then does the
// preview play again.
TEST_F(PadFormOutageTest, APageChangeStartsNothingBehindTheErrorBox) {
    PadForm* form = OpenPlaying();
    ASSERT_NE(form, nullptr);
    const ui::HWND hwnd = form->GetHWND();
    const int port = service_->port();
    service_.reset();
    std::vector<nim_comp::MsgBox*> boxes;
    ASSERT_TRUE(driver_->RunUntil([&] { return !(boxes = ui_ext_test::OpenMsgBoxes()).empty(); }, 60s))
        << "no error was shown";
    EXPECT_EQ(boxes[0]->GetContent()->GetText(), L"云手机网络发生故障(60701002)，请重新连接");
    options_.port = port;
    service_ = std::make_unique<devservice::Service>(options_);
    ASSERT_TRUE(service_->Start());

    // Page changes in the main window, as its page work runs them on the misc thread.
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(nbase::TaskThreads::Post(kThreadMisc, [session = session_] {
            if (session->IsPaused()) {
                session->ResumeVideo(false);
            } else {
                session->Start(false);
            }
        }));
        driver_->RunUntil([] { return false; }, 1500ms);
    }
    EXPECT_FALSE(session_->IsActive()) << "the session started behind the box";
    EXPECT_EQ(phone().connections_accepted(), 0) << "the session connected behind the box";
    EXPECT_TRUE(ui::IsWindow(hwnd));

    // Close requests that nobody answered, to the window and to its box, end neither: the box
    // ends only by its answer, and only that closes the window.
    const ui::HWND box = boxes[0]->GetHWND();
    ui::PostMessage(hwnd, ui::WM_CLOSE, 1, 0);
    ui::PostMessage(box, ui::WM_CLOSE, 1, 0);
    driver_->RunUntil([] { return false; }, 500ms);
    ASSERT_TRUE(ui::IsWindow(box)) << "the box ended without an answer";
    EXPECT_TRUE(ui::IsWindow(hwnd)) << "the window closed without an answer";

    boxes[0]->GetYesButton()->Activate();
    ASSERT_TRUE(driver_->RunUntil([&] { return !ui::IsWindow(hwnd); }, 5s)) << "the window stayed open";
    const int before = view_.pictures.load();
    EXPECT_TRUE(driver_->RunUntil([&] { return view_.pictures.load() > before + 3; }, 30s))
        << "the tile stayed frozen; session state " << session_->GetState();
}

}  // namespace

// The phone's refusals (another client took it, it expired) close the window like an
// outage, but the preview behind it stays stopped: restarting it would take the phone back
// from that other client within seconds. Only the outages connect again.
TEST_F(PadFormOutageTest, OnlyAnOutageStartsThePreviewAgainAfterItsBox) {
    const struct {
        int code;
        const wchar_t* text;
        bool playsAgain;
    } cases[] = {
        {60309009, L"云手机被其他客户端控制，若非本人操作，请及时联系客服", false},
        {60309012, L"云手机已到期，请尽快续费", false},
        {60309014, L"云手机长时间未操作，现已托管到云端", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        PadForm* form = OpenPlaying();
        ASSERT_NE(form, nullptr);
        const ui::HWND hwnd = form->GetHWND();
        phone().SendError(pad_->instanceCode, c.code, "refused");
        std::vector<nim_comp::MsgBox*> boxes;
        ASSERT_TRUE(driver_->RunUntil([&] { return !(boxes = ui_ext_test::OpenMsgBoxes()).empty(); }, 20s))
            << "no error was shown";
        EXPECT_EQ(boxes[0]->GetContent()->GetText(), c.text);
        EXPECT_FALSE(session_->IsActive());
        const int connections = phone().connections_accepted();
        boxes[0]->GetYesButton()->Activate();
        ASSERT_TRUE(driver_->RunUntil([&] { return !ui::IsWindow(hwnd); }, 5s)) << "the window stayed open";
        if (c.playsAgain) {
            const int before = view_.pictures.load();
            EXPECT_TRUE(driver_->RunUntil([&] { return view_.pictures.load() > before + 3; }, 30s))
                << "the tile stayed frozen; session state " << session_->GetState();
        } else {
            EXPECT_FALSE(session_->IsActive()) << "the preview took the phone back";
            driver_->RunUntil([] { return false; }, 1s);  // a second for a connection that should not come
            EXPECT_EQ(phone().connections_accepted(), connections) << "the preview connected again";
            EXPECT_FALSE(session_->IsActive());
        }
        // The user opens the phone again: it plays.
        PadForm* again = OpenPlaying();
        ASSERT_NE(again, nullptr);
        again->Close(1);
        driver_->RunUntilIdle();
    }
}
