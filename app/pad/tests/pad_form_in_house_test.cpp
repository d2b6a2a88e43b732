// The phone window of an in-house phone against the stand-in's emulated phone: what the
// user's keys and pastes become at the phone.
#include <algorithm>
#include <vector>

#include "core/model/user_data.h"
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

// Backspace and Enter pressed in the window edit the phone's text, with the local input
// method on or off; the phone's input takes them as its own keys, not as typed characters.
TEST_F(PadFormInHouseTest, BackspaceAndEnterEditThePhonesText) {
    PadForm* form = OpenPlaying();
    ASSERT_NE(form, nullptr);
    for (bool localIme : {false, true}) {
        SCOPED_TRACE(localIme ? "local ime" : "keys only");
        UserSettings::GetInstance().localIme = localIme;
        const std::string before = phone().screen(pad_->instanceCode).value_or(devservice::PhoneScreen{}).text;
        session_->SendInputString("ab");
        driver_->PressKey(form, ui::VK_BACK);
        driver_->PressKey(form, ui::VK_RETURN);
        session_->SendInputString("c");
        std::string text;
        EXPECT_TRUE(driver_->RunUntil(
            [&] {
                text = phone().screen(pad_->instanceCode).value_or(devservice::PhoneScreen{}).text;
                return text.size() >= before.size() + 3;
            },
            10s));
        EXPECT_EQ(text, before + "a\nc");
    }
}

// A paste the phone's channel cannot carry is not dropped without a word: a box tells the
// user and the phone gets nothing. The most it carries (1 MB) arrives whole, and a paste
// of the paste board's lines is told the same way.
TEST_F(PadFormInHouseTest, APasteTooLongForThePhoneIsTold) {
    PadForm* form = OpenPlaying();
    ASSERT_NE(form, nullptr);
    const ui::HWND hwnd = form->GetHWND();
    auto& history = UserData::GetInstance().clipboardHistory;
    auto ctrlV = [&] {
        ui::SendMessage(hwnd, ui::WM_KEYDOWN, ui::VK_CONTROL, 0);
        ui::SendMessage(hwnd, ui::WM_KEYDOWN, 'V', 0);
        ui::SendMessage(hwnd, ui::WM_KEYUP, 'V', 0);
        ui::SendMessage(hwnd, ui::WM_KEYUP, ui::VK_CONTROL, 0);
        driver_->RunUntilIdle();
    };
    // The copies the phone got, once everything sent before has arrived.
    auto copiesAtPhone = [&] {
        session_->SendInputString("end");
        EXPECT_TRUE(driver_->RunUntil([&] { return phone().CountInputs(msg::kInStringReq) > 0; }, 20s))
            << "the phone never got the paste";
        std::vector<std::size_t> sizes;
        for (const auto& in : phone().inputs()) {
            if (in.type == msg::kInCopyReq) sizes.push_back(in.strings.empty() ? 0 : in.strings[0].size());
        }
        phone().ClearInputs();
        return sizes;
    };
    auto takeBoxText = [&]() -> std::wstring {
        const auto boxes = ui_ext_test::OpenMsgBoxes();
        EXPECT_LE(boxes.size(), 1u);
        if (boxes.empty()) return L"";
        const std::wstring text = boxes[0]->GetContent()->GetText();
        boxes[0]->GetYesButton()->Activate();
        driver_->RunUntilIdle();
        return text;
    };
    const std::wstring tooLong = L"粘贴内容过长，单次粘贴不能超过1MB";
    phone().ClearInputs();

    const struct {
        const char* what;
        std::size_t bytes;
        bool arrives;
    } cases[] = {{"1 MB", 1048576, true}, {"a byte more", 1048577, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        history.push_back(ClipboardEntry{static_cast<int64_t>(history.size() + 1), false, std::wstring(c.bytes, L'a')});
        ctrlV();
        EXPECT_EQ(takeBoxText(), c.arrives ? L"" : tooLong);
        EXPECT_EQ(copiesAtPhone(), c.arrives ? std::vector<std::size_t>{c.bytes} : std::vector<std::size_t>{});
        EXPECT_TRUE(ui::IsWindow(hwnd));
    }

    // The paste board's first line goes to this phone when the window leads nothing.
    form->PasteOrdered({std::string(1048577, 'b'), "next"});
    driver_->RunUntilIdle();
    EXPECT_EQ(takeBoxText(), tooLong);
    EXPECT_EQ(copiesAtPhone(), std::vector<std::size_t>{});
    history.clear();
}

}  // namespace
