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

}  // namespace
