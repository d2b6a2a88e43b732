// The phone window of an in-house phone against the stand-in's emulated phone: what the
// user's keys and pastes become at the phone.
#include <algorithm>
#include <vector>

#include "devservice/phone_protocol.h"
#include "in_house_form_env.h"

namespace {

using namespace std::chrono_literals;
namespace msg = devservice::phone::msg;

class PadFormInHouseTest : public pad_test::InHouseFormTest {
protected:
    // The phone's key messages for `code` (down or not), once every key sent before has
    // arrived: a text goes last, and the channel keeps the order.
    std::vector<bool> KeysAtPhone(int code) {
        session_->SendInputString("end");
        EXPECT_TRUE(driver_->RunUntil([&] { return phone().CountInputs(msg::kInStringReq) > 0; }, 10s))
            << "the phone never got the keys";
        std::vector<bool> downs;
        for (const auto& in : phone().inputs()) {
            if (in.type == msg::kInKeyboardReq && in.ints.size() == 2 && in.ints[0] == code) {
                downs.push_back(in.ints[1] != 0);
            }
        }
        phone().ClearInputs();
        return downs;
    }
};

// One press of a key the session routes to the phone's own buttons (volume, back, home,
// menu) is one press there, Esc as Android back included. The media keys reach the phone
// only as keys, with the local input method off.
TEST_F(PadFormInHouseTest, OneKeyPressIsOnePressAtThePhone) {
    UserSettings::GetInstance().keyEscBack = true;
    PadForm* form = OpenPlaying();
    ASSERT_NE(form, nullptr);
    phone().ClearInputs();
    const struct {
        const char* what;
        bool localIme;
        uint32_t vk;
        int code;
    } cases[] = {
        {"Esc as back", true, ui::VK_ESCAPE, 158},
        {"Esc as back, keys only", false, ui::VK_ESCAPE, 158},
        {"volume down", false, 0xAE, 114},
        {"volume up", false, 0xAF, 115},
        {"browser back", false, 0xA6, 158},
        {"home", false, 0xAC, 172},
        {"menu", false, 0x5D, 139},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserSettings::GetInstance().localIme = c.localIme;
        driver_->PressKey(form, c.vk);
        EXPECT_EQ(KeysAtPhone(c.code), (std::vector<bool>{true, false}));
    }
    EXPECT_TRUE(ui::IsWindow(form->GetHWND())) << "Esc as back closed the window";
}

}  // namespace
