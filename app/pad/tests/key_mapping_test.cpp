#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/store/profile.h"
#include "os/file_io.h"
#include "os/ime.h"
#include "pad/tests/pad_form_test_env.h"
#include "streaming/sw_test_controller.h"
#include "streaming/sw_types.h"
#include "testsupport/prerequisite.h"
#include "ui/core/window_backend.h"
#include "ui_ext/client_controls.h"
#include "ui_ext/drag_box.h"
#include "ui_ext/hot_key.h"

namespace {

using pad_test::PadFormTest;

// What the phone's side of the view receives: touches in remote pixels.
struct TouchSink : SWTouchEvent {
    void OnTouchEvent(int action, int count, int* xs, int* ys, float*) override {
        std::string line = std::to_string(action);
        for (int n = 0; n < count; ++n) line += " " + std::to_string(xs[n]) + "," + std::to_string(ys[n]);
        touches.push_back(line);
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(touches);
        return out;
    }
    std::vector<std::string> touches;
};

class KeyOverlayTest : public PadFormTest {
protected:
    static constexpr int kRemoteWidth = 720;
    static constexpr int kRemoteHeight = 1280;

    void SetUp() override {
        PadFormTest::SetUp();
        ui::RegisterClientControls();
        settings().localIme = false;
        settings().keyEscBack = false;
        CurrentKeyMapping() = KeyMappingConfig{};
        ui::HotKey::SetDesktop(nullptr, ime);
        // The view thins moves by the streaming clock; the test moves it with its own.
        SWTestController::Get().SetTimeMs(now);
    }
    void TearDown() override {
        PadFormTest::TearDown();
        SWTestController::Get().ReleaseTime();
        ui::HotKey::SetDesktop(nullptr, nullptr);
        CurrentKeyMapping() = KeyMappingConfig{};
    }

    // A window of the kind-0 phone whose view hands its touches to the sink.
    PadForm* OpenPlaying() {
        PadForm* form = Open("PAD-0");
        if (!form) return nullptr;
        view = form->GetVideoView();
        view->SetRemoteSize(kRemoteWidth, kRemoteHeight);
        view->setTouchEvent(&sink);
        sessions["PAD-0"]->Take();
        return form;
    }
    // A window point as the phone gets it, the way the view maps a portrait picture.
    std::string Touch(int action, KeyPoint p) const {
        const ui::UiRect rc = view->GetPos();
        auto remote = [](int size, double offset, double extent) {
            return static_cast<int>(static_cast<float>(size) *
                                    static_cast<float>(std::clamp(offset / extent, 0.0, 1.0)));
        };
        return std::to_string(action) + " " + std::to_string(remote(kRemoteWidth, p.x - rc.left, rc.GetWidth())) + "," +
               std::to_string(remote(kRemoteHeight, p.y - rc.top, rc.GetHeight()));
    }
    void Key(PadForm* form, bool down, ui::WPARAM vk) {
        ui::SendMessage(form->GetHWND(), down ? ui::WM_KEYDOWN : ui::WM_KEYUP, vk, 0);
        driver->RunUntilIdle();
    }
    // Lets the window's timers run for `ms`, with the streaming clock alongside.
    void Run(int ms) {
        for (int t = 0; t < ms; t += 10) {
            now += 10;
            SWTestController::Get().SetTimeMs(now);
            driver->Advance(std::chrono::milliseconds(10));
        }
    }
    // A click on the picture away from the boxes.
    void ClickCorner(PadForm* form) {
        const ui::UiRect rc = view->GetPos();
        driver->ClickAt(form, {rc.left + 5, rc.top + 5});
    }
    ui::DragBox* Box(const std::wstring& name) const { return dynamic_cast<ui::DragBox*>(view->FindSubControl(name)); }
    std::string Ini() {
        std::string text;
        EXPECT_EQ(os::ReadWholeFile(ConfigManager::GetInstance().GetConfigIniPath(), &text), os::ReadStatus::kOk);
        return text;
    }

    std::shared_ptr<os::RecordingInputMethod> ime = std::make_shared<os::RecordingInputMethod>();
    int64_t now = 100000;
    ui::DuiVideoViewEx* view = nullptr;
    TouchSink sink;
};

TEST_F(KeyOverlayTest, DirectionPadSlidesTheTouchAndHoldsOffTheMouse) {
    PadForm* form = OpenPlaying();
    ASSERT_NE(form, nullptr);
    const auto window = reinterpret_cast<os::WindowId>(form->GetHWND());
    EXPECT_TRUE(ime->IsEnabled(window));

    // Switching on detaches the input method and asks once, ticked "不再提示" for good.
    ASSERT_TRUE(driver->Click(form, L"opt_fold_keypos"));
    ASSERT_TRUE(driver->Click(form, L"opt_enable_keypos"));
    EXPECT_FALSE(ime->IsEnabled(window));
    std::vector<nim_comp::MsgBox*> boxes = ui_ext_test::OpenMsgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    boxes[0]->GetNoPromptBox()->Selected(true, true);
    EXPECT_EQ(TakeBox(MB_YES), L"开启键位会禁用输入法, 如果需要输入中文, 关闭键位即可！");
    EXPECT_EQ(CProfile::GetInt(L"CONFIG", L"NOPROMPT_DISABLE_IME", 0), 1);
    EXPECT_EQ(CProfile::GetInt(L"CONFIG", L"ENABLE_KEYPOSITION", 0), 1);

    // A new pad shows the default keys and takes the place it is drawn at at once.
    ASSERT_TRUE(driver->Click(form, L"btn_keycross"));
    EXPECT_TRUE(driver->IsSelected(form, L"opt_hide"));
    EXPECT_EQ(driver->Text(form, L"opt_hide"), L"隐藏");
    ASSERT_NE(Box(L"dragbox_cross"), nullptr);
    EXPECT_EQ(driver->Text(form, L"hotkey_up"), ui::HotKey::ShortcutText('W', 0));
    EXPECT_EQ(driver->Text(form, L"hotkey_left"), ui::HotKey::ShortcutText('A', 0));
    const KeyCrossConfig& pad = CurrentKeyMapping().cross;
    EXPECT_TRUE(pad.valid);
    EXPECT_FLOAT_EQ(pad.x, 0.5f);
    EXPECT_FLOAT_EQ(pad.y, 0.5f);
    EXPECT_EQ(pad.width, 120);
    EXPECT_EQ(pad.height, 120);
    const ui::UiRect box = Box(L"dragbox_cross")->GetPos();
    const KeyPoint centre{static_cast<int>(box.left) + 60, static_cast<int>(box.top) + 60};
    const int top = centre.y - 60, right = centre.x + 60;

    // W: down at the centre, six moves of a sixth to the top middle; its character and
    // its auto-repeat send nothing.
    settings().localIme = true;
    Key(form, true, 'W');
    ui::SendMessage(form->GetHWND(), ui::WM_CHAR, L'w', 0);
    EXPECT_EQ(sink.Take(), std::vector<std::string>{Touch(0, centre)});
    Key(form, true, 'W');
    ui::SendMessage(form->GetHWND(), ui::WM_CHAR, L'w', 0);
    Run(300);
    std::vector<std::string> expected;
    for (int i = 1; i <= 6; ++i) expected.push_back(Touch(2, {centre.x, centre.y + i * ((top - centre.y) / 6)}));
    EXPECT_EQ(sink.Take(), expected);
    // The real mouse stays off the phone while the key holds the touch.
    ClickCorner(form);
    EXPECT_TRUE(sink.Take().empty());

    // +D: on to the top-right corner; -W: to the middle of the right edge.
    Key(form, true, 'D');
    Run(300);
    expected.clear();
    for (int i = 1; i <= 6; ++i) expected.push_back(Touch(2, {centre.x + i * ((right - centre.x) / 6), top}));
    EXPECT_EQ(sink.Take(), expected);
    Key(form, false, 'W');
    Run(300);
    expected.clear();
    for (int i = 1; i <= 6; ++i) expected.push_back(Touch(2, {right, top + i * ((centre.y - top) / 6)}));
    EXPECT_EQ(sink.Take(), expected);

    // -D: up at the centre. The mouse is the user's again, and the lifted key touch does
    // not slide on under a press of it.
    Key(form, false, 'D');
    EXPECT_FALSE(view->IsInjecting());
    const ui::UiRect rc = view->GetPos();
    const KeyPoint corner{static_cast<int>(rc.left) + 5, static_cast<int>(rc.top) + 5};
    const ui::LPARAM at = ui::MakePointParam(corner.x, corner.y);
    ui::SendMessage(form->GetHWND(), ui::WM_LBUTTONDOWN, 0, at);
    Run(300);
    ui::SendMessage(form->GetHWND(), ui::WM_LBUTTONUP, 0, at);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{Touch(1, centre), Touch(0, corner), Touch(1, corner)}));
    EXPECT_TRUE(sessions["PAD-0"]->Take().empty());

    // Switching off gives the input method back; the keys go to the phone again.
    settings().localIme = false;
    ASSERT_TRUE(driver->Click(form, L"opt_enable_keypos"));
    EXPECT_TRUE(ime->IsEnabled(window));
    EXPECT_EQ(CProfile::GetInt(L"CONFIG", L"ENABLE_KEYPOSITION", 1), 0);
    Key(form, true, 'W');
    EXPECT_TRUE(sink.Take().empty());
    EXPECT_EQ(sessions["PAD-0"]->Take(), std::vector<std::string>{"Key(1,17,87)"});
    settings().localIme = true;
    ui::SendMessage(form->GetHWND(), ui::WM_CHAR, L'w', 0);
    EXPECT_EQ(sessions["PAD-0"]->Take(), std::vector<std::string>{"Text(w)"});
}

TEST_F(KeyOverlayTest, MapKeyToPointTable) {
    settings().windowWidth = 360;
    settings().windowHeight = 640;
    KeyMappingConfig& config = CurrentKeyMapping();
    config.keys = {{5, 0.7f, 0.5f, 45, 31, 'J'}, {9, 0.25f, 0.25f, 70, 70, 'J'}, {2, 0.1f, 0.9f, 70, 70, 'K'}};
    config.cross = {true, 0.25f, 0.75f, 120, 100, 'A', 'W', 'D', 'S'};
    PadForm* form = OpenPlaying();
    ASSERT_NE(form, nullptr);
    const ui::UiRect rc = view->GetPos();
    ASSERT_EQ(rc.GetWidth(), 360);
    ASSERT_EQ(rc.GetHeight(), 640);
    const int vl = static_cast<int>(rc.left), vt = static_cast<int>(rc.top);
    // J: 360 * 0.7f is 252 in single precision (251.99... in double); 45 / 2 is 22.
    const KeyPoint j{vl + 252 - 22 + 22, vt + 320 - 15 + 15};
    const KeyPoint k{vl + 36 - 35 + 35, vt + 576 - 35 + 35};
    // The pad: left vl + 90 - 60, top vt + 480 - 50, 120 x 100.
    const int pl = vl + 30, pt = vt + 430, pr = pl + 120, pb = pt + 100;
    const KeyPoint pc{pl + 60, pt + 50};
    const KeyPoint none{0, 0};
    struct Row {
        bool down;
        int vk;
        bool changed;
        int kind;
        KeyPoint target;
        KeyPoint centre;
    } rows[] = {
        {true, 'J', true, kKeySkill, j, j},   // the first J in list order
        {true, 'J', false, kKeySkill, j, j},  // held already
        {true, 'K', true, kKeySkill, k, k},
        {false, 'J', true, kKeySkill, j, j},
        {true, 'Q', false, kKeyNotMapped, none, none},
        {true, 'A', true, kKeyDirection, {pl, pc.y}, pc},
        {true, 'W', true, kKeyDirection, {pl, pt}, pc},
        {true, 'S', true, kKeyDirection, {pl, pt}, pc},  // left and up win over left and down
        {false, 'W', true, kKeyDirection, {pl, pb}, pc},
        {false, 'A', true, kKeyDirection, {pc.x, pb}, pc},
        {true, 'D', true, kKeyDirection, {pr, pb}, pc},
        {false, 'S', true, kKeyDirection, {pr, pc.y}, pc},
        {true, 'W', true, kKeyDirection, {pr, pt}, pc},
        {false, 'D', true, kKeyDirection, {pc.x, pt}, pc},
        {false, 'W', true, kKeyDirection, none, pc},  // nothing held: the target stays
        {false, 'W', false, kKeyDirection, none, pc},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(i);
        int kind = 7;
        KeyPoint target, centre;
        EXPECT_EQ(form->MapKeyToPoint(r.down, r.vk, &kind, &target, &centre), r.changed);
        EXPECT_EQ(kind, r.kind);
        EXPECT_EQ(target.x, r.target.x);
        EXPECT_EQ(target.y, r.target.y);
        if (r.kind != kKeyNotMapped) {
            EXPECT_EQ(centre.x, r.centre.x);
            EXPECT_EQ(centre.y, r.centre.y);
        }
    }
    // A pad that was cleared takes no key.
    config.cross.valid = false;
    int kind = 0;
    KeyPoint target, centre;
    EXPECT_FALSE(form->MapKeyToPoint(true, 'W', &kind, &target, &centre));
    EXPECT_EQ(kind, kKeyNotMapped);
}

TEST_F(KeyOverlayTest, TwoSkillKeysHeldAndTheSecondReleased) {
    KeyMappingConfig& config = CurrentKeyMapping();
    config.enabled = true;
    config.keys = {{1, 0.25f, 0.25f, 70, 70, 'J'}, {2, 0.75f, 0.75f, 70, 70, 'K'}};
    PadForm* form = OpenPlaying();
    ASSERT_NE(form, nullptr);
    KeyPoint j, k;
    int kind = 0;
    KeyPoint ignored;
    // The geometry alone, with the masks put back.
    form->MapKeyToPoint(true, 'J', &kind, &ignored, &j);
    form->MapKeyToPoint(false, 'J', &kind, &ignored, &j);
    form->MapKeyToPoint(true, 'K', &kind, &ignored, &k);
    form->MapKeyToPoint(false, 'K', &kind, &ignored, &k);

    Key(form, true, 'J');
    Key(form, true, 'K');
    Key(form, false, 'K');
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{Touch(0, j), Touch(0, k), Touch(1, k)}));
    // J still holds its touch: the mouse stays off, and its release lifts it.
    EXPECT_TRUE(view->IsInjecting());
    ClickCorner(form);
    EXPECT_TRUE(sink.Take().empty());
    Key(form, false, 'J');
    EXPECT_EQ(sink.Take(), std::vector<std::string>{Touch(1, j)});
    EXPECT_FALSE(view->IsInjecting());
    // Mapped keys never reach the phone as keys; others do.
    Key(form, true, 'Q');
    EXPECT_EQ(sessions["PAD-0"]->Take(), std::vector<std::string>{"Key(1,16,81)"});

    // Switching mapping off while a key holds its touch lifts it.
    Key(form, true, 'K');
    ASSERT_TRUE(driver->Click(form, L"opt_fold_keypos"));
    ASSERT_TRUE(driver->IsSelected(form, L"opt_enable_keypos"));
    ASSERT_TRUE(driver->Click(form, L"opt_enable_keypos"));
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{Touch(0, k), Touch(1, k)}));
    EXPECT_FALSE(view->IsInjecting());
}

// Keys held while the window loses the keyboard send their key-ups elsewhere: the
// window lifts their touches itself and gives the mouse back.
TEST_F(KeyOverlayTest, HeldKeysLiftWhenTheWindowIsDeactivated) {
    KeyMappingConfig& config = CurrentKeyMapping();
    config.enabled = true;
    config.keys = {{1, 0.25f, 0.25f, 70, 70, 'J'}};
    config.cross = {true, 0.5f, 0.5f, 120, 120, 'A', 'W', 'D', 'S'};
    PadForm* form = OpenPlaying();
    ASSERT_NE(form, nullptr);
    owner->ShowWindow(true, false);
    form->SetForegroundWindow();
    driver->RunUntilIdle();
    ASSERT_EQ(ui::GetActiveWindow(), form->GetHWND());
    int kind = 0;
    KeyPoint j, pad, ignored;
    for (bool down : {true, false}) {
        form->MapKeyToPoint(down, 'J', &kind, &ignored, &j);
        form->MapKeyToPoint(down, 'W', &kind, &ignored, &pad);
    }

    Key(form, true, 'W');
    Key(form, true, 'J');
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{Touch(0, pad), Touch(0, j)}));
    ASSERT_TRUE(view->IsInjecting());
    owner->SetForegroundWindow();
    driver->RunUntilIdle();
    ASSERT_EQ(ui::GetActiveWindow(), owner->GetHWND());
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{Touch(1, j), Touch(1, pad)}));
    EXPECT_FALSE(view->IsInjecting());
    // Nothing slides on, and the late key-ups lift nothing twice.
    Run(400);
    form->SetForegroundWindow();
    Key(form, false, 'W');
    Key(form, false, 'J');
    EXPECT_TRUE(sink.Take().empty());
    EXPECT_TRUE(sessions["PAD-0"]->Take().empty());
}

// The editor's shortcut field takes the key pressed into it; neither the key nor the
// character it types reaches the phone.
TEST_F(KeyOverlayTest, AKeyTakenForAssignmentGoesNowhereElse) {
    PadForm* form = Open("PAD-1");  // the in-house phone types q as text
    ASSERT_NE(form, nullptr);
    view = form->GetVideoView();
    ASSERT_TRUE(driver->Click(form, L"opt_fold_keypos"));
    ASSERT_TRUE(driver->Click(form, L"btn_skillkey"));
    auto* field = dynamic_cast<ui::HotKey*>(Box(L"dragbox_1")->FindSubControl(L"btn_keyskill"));
    ASSERT_NE(field, nullptr);
    auto typeQ = [&] {
        ui::SendMessage(form->GetHWND(), ui::WM_KEYDOWN, 'Q', 0);
        ui::SendMessage(form->GetHWND(), ui::WM_CHAR, L'q', 0);
        ui::SendMessage(form->GetHWND(), ui::WM_KEYUP, 'Q', 0);
        driver->RunUntilIdle();
    };
    sessions["PAD-1"]->Take();
    field->SetFocus();
    typeQ();
    ASSERT_TRUE(driver->Click(form, L"label_deviceID"));
    EXPECT_EQ(CurrentKeyMapping().keys.at(0).vk, 'Q');
    EXPECT_EQ(field->GetShortcutWord(), 'Q');
    EXPECT_TRUE(sessions["PAD-1"]->Take().empty());
    // Away from the field the same key is the phone's again (mapping is off).
    typeQ();
    const auto sent = sessions["PAD-1"]->Take();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "Text(q)"), sent.end());
}

TEST_F(KeyOverlayTest, SkillKeyEditorLimitsIdsDuplicatesAndClear) {
    CurrentKeyMapping().keys = {{1, 0.2f, 0.2f, 0, 0, 0}};
    PadForm* form = OpenPlaying();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Click(form, L"opt_fold_keypos"));
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(driver->Click(form, L"btn_skillkey"));
    auto& keys = CurrentKeyMapping().keys;
    ASSERT_EQ(keys.size(), 30u);  // the 30th click added nothing
    EXPECT_EQ(keys.back().id, 30);
    EXPECT_EQ(Box(L"dragbox_31"), nullptr);
    ASSERT_NE(Box(L"dragbox_30"), nullptr);
    EXPECT_EQ(Box(L"dragbox_30")->GetDataID(), L"30");
    EXPECT_EQ(keys.back().width, 70);
    EXPECT_FLOAT_EQ(keys.back().x, 0.5f);
    EXPECT_EQ(driver->Text(form, L"btn_keyskill"), L"空");

    // Removing key 1 and adding one: the new key takes 31, so ids stay unique.
    ui::DragBox* first = Box(L"dragbox_1");
    ASSERT_NE(first, nullptr);
    const ui::UiRect place = first->GetPos();
    driver->ClickAt(form, {place.left + 8, place.bottom - 8});
    ASSERT_TRUE(first->IsActive());
    const ui::UiRect close = first->GetCloseButton()->GetPos();
    driver->ClickAt(form, {(close.left + close.right) / 2, (close.top + close.bottom) / 2});
    driver->RunUntilIdle();
    EXPECT_EQ(Box(L"dragbox_1"), nullptr);
    ASSERT_EQ(keys.size(), 29u);
    EXPECT_EQ(keys.front().id, 2);
    ASSERT_TRUE(driver->Click(form, L"btn_skillkey"));
    EXPECT_EQ(keys.back().id, 31);
    ASSERT_NE(Box(L"dragbox_31"), nullptr);

    // A key of the pad is refused with the duplicate box, and the field shows its old key.
    CurrentKeyMapping().cross.valid = true;
    auto* field = dynamic_cast<ui::HotKey*>(Box(L"dragbox_2")->FindSubControl(L"btn_keyskill"));
    ASSERT_NE(field, nullptr);
    field->SetFocus();
    driver->PressKey(form, 'J');
    ASSERT_TRUE(driver->Click(form, L"label_deviceID"));
    EXPECT_EQ(keys.front().vk, 'J');
    field->SetFocus();
    driver->PressKey(form, 'W');
    ASSERT_TRUE(driver->Click(form, L"label_deviceID"));
    EXPECT_EQ(TakeBox(MB_YES), L"快捷键【" + ui::HotKey::ShortcutText('W', 0) + L"】已经存在！");
    EXPECT_EQ(keys.front().vk, 'J');
    EXPECT_EQ(field->GetShortcutWord(), 'J');

    // Clearing removes the boxes and the keys; the file waits for btn_save.
    const std::string before = Ini();
    ASSERT_TRUE(driver->Click(form, L"btn_clear"));
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(CurrentKeyMapping().cross.valid);
    EXPECT_EQ(view->GetCount(), 0u);
    EXPECT_EQ(Ini(), before);
    ASSERT_TRUE(driver->Click(form, L"btn_save"));
    EXPECT_EQ(CProfile::GetInt(L"CONFIG", L"TOTAL_KEY", -1), 0);
    EXPECT_EQ(CProfile::GetInt(L"KEYCROSS", L"VALID", -1), 0);
}

TEST_F(KeyOverlayTest, BoxesShownAndRemovedWithTheSwitch) {
    KeyMappingConfig& config = CurrentKeyMapping();
    config.keys = {{4, 0.2f, 0.3f, 60, 50, 'J'}, {8, 0, 0, 0, 0, 0}};
    config.cross.valid = true;
    config.showKeyPosition = true;
    PadForm* form = OpenPlaying();
    ASSERT_NE(form, nullptr);
    // Set-up selected opt_hide from the switch: every box is there, in list order.
    ASSERT_TRUE(form->AreKeyBoxesShown());
    ASSERT_EQ(view->GetCount(), 3u);
    EXPECT_EQ(view->GetItemAt(0)->GetName(), L"dragbox_cross");
    EXPECT_EQ(view->GetItemAt(1)->GetName(), L"dragbox_4");
    EXPECT_FLOAT_EQ(Box(L"dragbox_4")->GetCenterFractionX(), 0.2f);
    EXPECT_EQ(Box(L"dragbox_4")->GetFixedWidth(), 60);
    // The key without a place takes the one it is drawn at.
    EXPECT_FLOAT_EQ(config.keys[1].x, 0.5f);
    EXPECT_EQ(config.keys[1].height, 70);

    form->SetShowKeyPosition(false);
    EXPECT_EQ(view->GetCount(), 0u);
    EXPECT_EQ(CProfile::GetInt(L"CONFIG", L"SHOW_KEYPOSITION", 1), 0);
    form->SetShowKeyPosition(true);
    EXPECT_EQ(view->GetCount(), 3u);
    EXPECT_EQ(CProfile::GetInt(L"CONFIG", L"SHOW_KEYPOSITION", 0), 1);
}

// A locale whose decimal point is a comma, built for the test (the machine may have none).
class CommaLocale {
public:
    explicit CommaLocale(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "comma.src") << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                                               "grouping 3;3\nEND LC_NUMERIC\n";
        const std::string command = "localedef -c -i '" + (folder / "comma.src").string() + "' -f UTF-8 '" +
                                    (folder / "comma").string() + "' >/dev/null 2>&1";
        std::system(command.c_str());
        setenv("LOCPATH", folder.c_str(), 1);
        previous_ = std::setlocale(LC_NUMERIC, nullptr);
        active_ = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    }
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, previous_.c_str());
        unsetenv("LOCPATH");
    }
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

TEST_F(KeyOverlayTest, LoadAndSaveTheLayout) {
    std::ofstream(ConfigManager::GetInstance().GetConfigIniPath(), std::ios::app)
        << "ENABLE_KEYPOSITION=1\nTOTAL_KEY=2\n"
           "[KEYPRESS1]\nID=7\nX=0.5\nY=abc\nWIDTH=70\nHEIGHT=9999999\nVKEY=65617\n"
           "[KEYPRESS2]\nID=3\nX=1.75\nY=-2\nWIDTH=-5\nHEIGHT=x\nVKEY=75\n"
           "[KEYPRESS3]\nID=9\nX=0.1\nVKEY=76\n"
           "[KEYCROSS]\nVALID=1\nX=0.25\nY=0.75\nWIDTH=120\nHEIGHT=130\nVKEY_TOP=38\n"
           "[Other]\nkeep=me\n";
    LoadKeyMappingConfig();
    KeyMappingConfig& config = CurrentKeyMapping();
    const ui::UiSize screen = ui::Screen::GetScreenSize();
    EXPECT_TRUE(config.enabled);
    ASSERT_EQ(config.keys.size(), 2u);  // TOTAL_KEY rules, not the sections
    struct Expected {
        int id;
        float x, y;
        int width, height;
        uint16_t vk;
    } expected[] = {{7, 0.5f, 0, 70, static_cast<int>(screen.cy), 81}, {3, 1, 0, 0, 0, 75}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(config.keys[i].id, expected[i].id);
        EXPECT_FLOAT_EQ(config.keys[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(config.keys[i].y, expected[i].y);
        EXPECT_EQ(config.keys[i].width, expected[i].width);
        EXPECT_EQ(config.keys[i].height, expected[i].height);
        EXPECT_EQ(config.keys[i].vk, expected[i].vk);
    }
    EXPECT_EQ(config.cross.vkTop, 38);
    EXPECT_EQ(config.cross.vkLeft, 65);

    // Saved under a comma locale: the decimal point stays a point.
    config.keys.erase(config.keys.begin());
    CommaLocale comma(temp_.path() / "locale");
    if (!comma.active()) MISSING_PREREQUISITE("localedef with the UTF-8 character map (Debian package locales)");
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5");
    PadForm::SaveKeyMappingConfig();
    const std::string ini = Ini();
    EXPECT_NE(ini.find("TOTAL_KEY=1\n"), std::string::npos);
    EXPECT_NE(ini.find("[KEYPRESS1]\nID=1\nX=1.000000\nY=0.000000\nWIDTH=0\nHEIGHT=0\nVKEY=75\n"), std::string::npos);
    EXPECT_NE(ini.find("[KEYPRESS2]\nID=3\n"), std::string::npos);  // left as it was
    EXPECT_NE(ini.find("[KEYPRESS3]\nID=9\nX=0.1\nVKEY=76\n"), std::string::npos);
    EXPECT_NE(ini.find("[KEYCROSS]\nVALID=1\nX=0.250000\nY=0.750000\nWIDTH=120\nHEIGHT=130\nVKEY_TOP=38\n"
                       "VKEY_LEFT=65\nVKEY_RIGHT=68\nVKEY_BOTTOM=83\n"),
              std::string::npos)
        << ini;
    EXPECT_NE(ini.find("[Other]\nkeep=me\n"), std::string::npos);
    EXPECT_EQ(config.keys[0].id, 3);  // the id in memory stays

    // An invalid pad writes VALID alone; the rest of its section stays.
    config.cross.valid = false;
    config.cross.x = 0.5f;
    PadForm::SaveKeyMappingConfig();
    EXPECT_NE(Ini().find("[KEYCROSS]\nVALID=0\nX=0.250000\n"), std::string::npos);
    config.keys.push_back({12, 0.5f, 0.5f, 70, 70, 'M'});
    PadForm::SaveKeyMappingConfig();
    LoadKeyMappingConfig();
    ASSERT_EQ(CurrentKeyMapping().keys.size(), 2u);
    EXPECT_EQ(CurrentKeyMapping().keys[1].id, 2);
    EXPECT_FLOAT_EQ(CurrentKeyMapping().keys[1].x, 0.5f);
    EXPECT_FALSE(CurrentKeyMapping().cross.valid);
}

}  // namespace
