#include "pad/tests/pad_form_test_env.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include "core/startup/main_thread.h"
#include "core/threads/misc_thread.h"
#include "devservice/phone_protocol.h"
#include "devservice/service.h"
#include "pad/pad_control_ic.h"
#include "pad/pad_sync.h"
#include "pad_recorders.h"
#include "testsupport/test_pki.h"

namespace {

using namespace std::chrono_literals;
using pad_test::PadFormTest;
using pad_test::ScriptedSession;

// A session that writes what group control asks of it into one log shared by every phone,
// so the order across phones shows, and keeps what its replay worker was handed.
class SyncSession : public ScriptedSession {
public:
    SyncSession(std::shared_ptr<PadInfo> pad, std::vector<std::string>* log)
        : ScriptedSession(pad), code_(pad->instanceCode), log_(log) {}

    void SendTouch(int action, int count, const float* xs, const float* ys) override {
        std::ostringstream s;
        s << "Touch(" << action << "," << count;
        for (int i = 0; i < count; ++i) s << "," << xs[i] << "/" << ys[i];
        Log(s.str() + ")");
    }
    void SendKey(int action, int code, int vk) override {
        Log("Key(" + std::to_string(action) + "," + std::to_string(code) + "," + std::to_string(vk) + ")");
    }
    void SendInputString(const std::string& text) override { Log("Text(" + text + ")"); }
    void CopyToRemote(const std::string& text) override { Log("Copy(" + text + ")"); }
    void VolumeUp() override { Log("VolumeUp"); }
    void SendAccelerometer(float, float, float) override { Log("Accel"); }
    void StartInputWorker() override { Log("Worker"); }
    void QueueInput(const std::vector<InputRecord>& records) override {
        Log("Queue(" + std::to_string(records.size()) + ")");
        handed.insert(handed.end(), records.begin(), records.end());
    }
    void SignalInput(int delayMs) override {
        Log("Signal");
        startDelays.push_back(delayMs);
    }
    bool HasQueuedInput() const override { return replaying; }
    std::size_t PasteLimit() const override { return pasteLimit; }

    std::size_t pasteLimit = std::string::npos;
    std::vector<InputRecord> handed;
    std::vector<int> startDelays;
    bool replaying = false;

private:
    void Log(const std::string& call) { log_->push_back(code_ + " " + call); }
    const std::string code_;
    std::vector<std::string>* log_;
};

// The phone window of PAD-0 with PAD-2 (kind 2) and PAD-3 (kind 3) ticked as its targets.
class PadSyncTest : public PadFormTest {
protected:
    void SetUp() override {
        PadFormTest::SetUp();
        for (const auto& [code, pad] : UserData::GetInstance().padInfos) {
            auto session = std::make_shared<SyncSession>(pad, &log);
            UserData::GetInstance().sessions[code] = session;
            sessions[code] = session;
            sync[code] = session;
        }
        owner->targets = {sync["PAD-2"], sync["PAD-3"]};
        settings().localIme = false;
        form = Open("PAD-0");
        ASSERT_NE(form, nullptr);
        log.clear();
        owner->Take();
    }

    void Lead(bool lead) {
        UserData::GetInstance().syncOn = true;
        UserData::GetInstance().syncMasterCode = lead ? "PAD-0" : "PAD-1";
    }
    void Delayed(int seconds) {
        settings().enableSyncDelay = true;
        settings().syncDelayTime = seconds;
    }
    void Touch(int action, float x, float y, float rawX, float rawY) {
        float xs[] = {x}, ys[] = {y}, rx[] = {rawX}, ry[] = {rawY}, p[] = {1.0f};
        form->OnTouchEvent(action, 1, xs, ys, rx, ry, p);
    }
    void Key(unsigned vk) {
        ui::SendMessage(form->GetHWND(), ui::WM_KEYDOWN, vk, 0);
        driver->RunUntilIdle();
    }
    void Wait(int ms) { driver->Advance(std::chrono::milliseconds(ms)); }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    std::vector<std::string> log;
    std::map<std::string, std::shared_ptr<SyncSession>> sync;
    PadForm* form = nullptr;
};

TEST_F(PadSyncTest, TheLeadingWindowRepeatsEveryInputAtOnceAndNoOtherWindowDoes) {
    struct Case {
        const char* name;
        std::function<void()> input;
        std::vector<std::string> calls;  // of every phone, the own phone's first
    };
    const Case cases[] = {
        {"touch: kind 2 takes the unoriented points",
         [&] { Touch(0, 0.25f, 0.5f, 0.75f, 0.125f); },
         {"PAD-2 Touch(0,1,0.75/0.125)", "PAD-3 Touch(0,1,0.25/0.5)"}},
        {"two fingers",
         [&] {
             float xs[] = {0.1f, 0.2f}, ys[] = {0.3f, 0.4f}, rx[] = {0.5f, 0.6f}, ry[] = {0.7f, 0.8f};
             form->OnTouchEvent(2, 2, xs, ys, rx, ry, nullptr);
         },
         {"PAD-2 Touch(2,2,0.5/0.7,0.6/0.8)", "PAD-3 Touch(2,2,0.1/0.3,0.2/0.4)"}},
        {"key: the code of the leading phone's kind for every kind",
         [&] { Key('A'); },
         {"PAD-0 Key(1,30,65)", "PAD-2 Key(1,30,65)", "PAD-3 Key(1,30,65)"}},
        {"Android back",
         [&] { ASSERT_TRUE(driver->Click(form, L"btn_back")); },
         {"PAD-0 Key(3,158,27)", "PAD-2 Key(3,158,27)", "PAD-3 Key(3,158,27)"}},
        {"volume up",
         [&] { ASSERT_TRUE(driver->Click(form, L"btn_audio_add")); },
         {"PAD-0 VolumeUp", "PAD-2 Key(3,115,175)", "PAD-3 Key(3,115,175)"}},
        {"typed text",
         [&] {
             ui::SendMessage(form->GetHWND(), ui::WM_CHAR, static_cast<ui::WPARAM>(L'中'), 0);
             driver->RunUntilIdle();
         },
         {"PAD-0 Text(中)", "PAD-2 Text(中)", "PAD-3 Text(中)"}},
        {"paste",
         [&] { form->PasteText("粘贴 text", 11); },
         {"PAD-0 Copy(粘贴 text)", "PAD-2 Copy(粘贴 text)", "PAD-3 Copy(粘贴 text)"}},
        {"shake",
         [&] {
             ASSERT_TRUE(driver->Click(form, L"btn_shake"));
             Wait(500);
         },
         {"PAD-0 Accel", "PAD-2 Accel", "PAD-3 Accel", "PAD-0 Accel", "PAD-2 Accel", "PAD-3 Accel", "PAD-0 Accel",
          "PAD-2 Accel", "PAD-3 Accel"}},
    };
    for (bool lead : {true, false}) {
        Lead(lead);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (lead ? " (leading)" : " (not leading)"));
            c.input();
            std::vector<std::string> expected;
            for (const std::string& call : c.calls) {
                if (lead || call.rfind("PAD-0", 0) == 0) expected.push_back(call);
            }
            EXPECT_EQ(Take(), expected);
            // The targets are asked for anew for every repeated input, and only by the leader.
            const std::vector<std::string> asked = owner->Take();
            EXPECT_EQ(asked.size(), lead ? 1u : 0u);
            if (lead && !asked.empty()) {
                EXPECT_EQ(asked[0], "3068 PAD-0");
            }
        }
    }
}

TEST_F(PadSyncTest, CtrlVOfAWindowThatDoesNotLeadReachesOnlyItsOwnPhone) {
    Lead(false);
    UserData::GetInstance().clipboardHistory.push_back(ClipboardEntry{1, false, L"剪贴板"});
    const ui::HWND hwnd = form->GetHWND();
    ui::SendMessage(hwnd, ui::WM_KEYDOWN, ui::VK_CONTROL, 0);
    ui::SendMessage(hwnd, ui::WM_KEYDOWN, 'V', 0);
    ui::SendMessage(hwnd, ui::WM_KEYUP, 'V', 0);
    ui::SendMessage(hwnd, ui::WM_KEYUP, ui::VK_CONTROL, 0);
    driver->RunUntilIdle();
    const std::vector<std::string> calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "PAD-0 Copy(剪贴板)"), 1);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("PAD-0", 0) != 0; }),
              0);
    EXPECT_EQ(owner->Take(), std::vector<std::string>{});
    UserData::GetInstance().clipboardHistory.clear();
}

TEST_F(PadSyncTest, ADelayedBurstIsHandedOverASecondAfterItsLastInputWithItsGaps) {
    Lead(true);
    Delayed(3);
    std::srand(20261217);
    Touch(0, 0.25f, 0.5f, 0.75f, 0.125f);
    Wait(40);
    Touch(2, 0.3f, 0.5f, 0.8f, 0.125f);
    Wait(80);
    Touch(1, 0.35f, 0.5f, 0.85f, 0.125f);
    Wait(30);
    ASSERT_TRUE(driver->Click(form, L"btn_back"));
    // Only the own phone has had anything so far.
    EXPECT_EQ(Take(), std::vector<std::string>{"PAD-0 Key(3,158,27)"});
    EXPECT_TRUE(form->IsSyncReplayBusy());
    owner->Take();

    Wait(990);
    EXPECT_EQ(Take(), std::vector<std::string>{});
    Wait(110);
    EXPECT_EQ(Take(), (std::vector<std::string>{"PAD-2 Worker", "PAD-2 Queue(4)", "PAD-2 Signal", "PAD-3 Worker",
                                                "PAD-3 Queue(4)", "PAD-3 Signal"}));
    EXPECT_EQ(owner->Take(), std::vector<std::string>{"3068 PAD-0"});
    for (const char* code : {"PAD-2", "PAD-3"}) {
        SCOPED_TRACE(code);
        const std::vector<InputRecord>& r = sync[code]->handed;
        ASSERT_EQ(r.size(), 4u);
        const int types[] = {kInputTouch, kInputTouch, kInputTouch, kInputKey};
        const int delays[] = {0, 40, 80, 30};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(r[i].type, types[i]) << i;
            EXPECT_EQ(r[i].delay, delays[i]) << i;
        }
        EXPECT_EQ(r[1].action, 2);
        EXPECT_EQ(r[1].count, 1);
        EXPECT_FLOAT_EQ(r[1].x[0], 0.3f);
        EXPECT_FLOAT_EQ(r[1].rawX[0], 0.8f);
        EXPECT_FLOAT_EQ(r[1].rawY[0], 0.125f);
        EXPECT_FLOAT_EQ(r[1].pressure[0], 1.0f);
        EXPECT_EQ(r[3].keyAction, 3);
        EXPECT_EQ(r[3].keyCode, 158);
        EXPECT_EQ(r[3].virtualKey, 27);
        ASSERT_EQ(sync[code]->startDelays.size(), 1u);
        EXPECT_GE(sync[code]->startDelays[0], 0);
        EXPECT_LT(sync[code]->startDelays[0], 3000);
    }
    EXPECT_NE(sync["PAD-2"]->startDelays[0], sync["PAD-3"]->startDelays[0]) << "each target draws its own delay";
    EXPECT_FALSE(form->IsSyncReplayBusy()) << "the queue is emptied";

    // The next burst starts again at 0; a setting turned to 0 meanwhile replays at once.
    sync["PAD-2"]->handed.clear();
    Touch(0, 0.5f, 0.5f, 0.5f, 0.5f);
    settings().syncDelayTime = 0;
    Wait(1100);
    ASSERT_EQ(sync["PAD-2"]->handed.size(), 1u);
    EXPECT_EQ(sync["PAD-2"]->handed[0].delay, 0);
    EXPECT_EQ(sync["PAD-2"]->startDelays.back(), 0);
    EXPECT_EQ(sync["PAD-3"]->startDelays.back(), 0);

    // A window that does not lead records nothing.
    Lead(false);
    settings().syncDelayTime = 3;
    Take();
    Touch(0, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_FALSE(form->IsSyncReplayBusy());
    Wait(1500);
    EXPECT_EQ(Take(), std::vector<std::string>{});
}

TEST(SyncStartDelay, UniformBelowTheSettingCappedAndZeroForNone) {
    std::srand(7);
    const struct {
        int seconds;
        int below;      // every draw is below
        int reachOver;  // and some draw is above
    } cases[] = {
        {1, 1000, 900}, {3, 3000, 2700}, {100000, 3600000, 3200000},  // capped at an hour
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        long long sum = 0;
        int high = 0;
        const int draws = 4000;
        for (int i = 0; i < draws; ++i) {
            const int r = SyncRecorder::DrawStartDelay(c.seconds);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, c.below);
            sum += r;
            high = std::max(high, r);
        }
        EXPECT_GT(high, c.reachOver);
        EXPECT_NEAR(static_cast<double>(sum) / draws, c.below / 2.0, c.below * 0.05);
    }
    for (int none : {0, -5}) EXPECT_EQ(SyncRecorder::DrawStartDelay(none), 0);
}

TEST_F(PadSyncTest, OrderedPasteGivesLineJToTheJthTickedPhone) {
    const struct {
        const char* name;
        bool lead;
        std::vector<std::string> ticked;  // what the owner answers, in list order
        std::vector<std::string> calls;
        std::vector<std::string> asked;
    } cases[] = {
        {"leading, own phone not ticked: the third line is dropped",
         true,
         {"PAD-2", "PAD-3"},
         {"PAD-2 Copy(一)", "PAD-3 Copy(二)"},
         {"3068 "}},
        {"leading, own phone ticked",
         true,
         {"PAD-0", "PAD-2", "PAD-3"},
         {"PAD-0 Copy(一)", "PAD-2 Copy(二)", "PAD-3 Copy(三)"},
         {"3068 "}},
        {"not leading: the own phone's first line", false, {"PAD-2", "PAD-3"}, {"PAD-0 Copy(一)"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lead(c.lead);
        owner->targets.clear();
        for (const std::string& code : c.ticked) owner->targets.push_back(sync[code]);
        form->PasteOrdered({"一", "二", "三"});
        EXPECT_EQ(Take(), c.calls);
        EXPECT_EQ(owner->Take(), c.asked);
        form->PasteOrdered({});
        EXPECT_EQ(Take(), std::vector<std::string>{});
    }
}

// A phone that takes less text than a paste gets none of it, and the user is told once;
// the phones that take it get it whole.
TEST_F(PadSyncTest, APasteTooLongForOnePhoneIsToldAndTheOthersGetIt) {
    Lead(true);
    sync["PAD-3"]->pasteLimit = 4;
    auto boxTexts = [&] {
        std::vector<std::wstring> texts;
        for (nim_comp::MsgBox* box : ui_ext_test::OpenMsgBoxes()) {
            texts.push_back(box->GetContent()->GetText());
            box->GetYesButton()->Activate();
        }
        driver->RunUntilIdle();
        return texts;
    };
    const std::vector<std::wstring> told{PadForm::kPasteTooLongText};
    const struct {
        const char* what;
        std::function<void()> paste;
        std::vector<std::string> calls;
        std::vector<std::wstring> boxes;
    } cases[] = {
        {"fits every phone",
         [&] { form->PasteText("1234", 4); },
         {"PAD-0 Copy(1234)", "PAD-2 Copy(1234)", "PAD-3 Copy(1234)"},
         {}},
        {"too long for one target",
         [&] { form->PasteText("12345", 5); },
         {"PAD-0 Copy(12345)", "PAD-2 Copy(12345)"},
         told},
        {"an ordered line too long for its phone",
         [&] {
             form->PasteOrdered({"一", "二二"});
         },
         {"PAD-2 Copy(一)"},
         told},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.paste();
        EXPECT_EQ(Take(), c.calls);
        EXPECT_EQ(boxTexts(), c.boxes);
    }
}

TEST_F(PadSyncTest, ClosingWhileReplayIsPendingAsks) {
    Lead(true);
    Delayed(3);
    // Not busy: closes at once.
    ASSERT_TRUE(driver->Click(form, L"closebtn"));
    EXPECT_EQ(TakeBox(MB_YES), L"");
    EXPECT_EQ(Registered("PAD-0"), nullptr);

    // Busy by its own recorded input, then by a target still replaying.
    form = Open("PAD-0");
    ASSERT_NE(form, nullptr);
    Lead(true);
    Touch(0, 0.5f, 0.5f, 0.5f, 0.5f);
    ASSERT_TRUE(driver->Click(form, L"closebtn"));
    EXPECT_EQ(TakeBox(MB_NO), L"有延时同步任务未完成，确定关闭？");
    ASSERT_NE(Registered("PAD-0"), nullptr) << "取消 keeps the window";
    Wait(1100);
    EXPECT_FALSE(form->IsSyncReplayBusy());
    sync["PAD-3"]->replaying = true;
    ASSERT_TRUE(driver->Click(form, L"closebtn"));
    EXPECT_EQ(TakeBox(MB_YES), L"有延时同步任务未完成，确定关闭？");
    EXPECT_EQ(Registered("PAD-0"), nullptr) << "确定 closes it";
}

TEST_F(PadSyncTest, ATitleRefreshOfTheDelayedLeaderStartsTheHandOverTimerOnce) {
    Lead(true);
    Delayed(3);
    // Started by the refresh at 0 (not restarted by the second one at 30), the timer
    // ticks at 100 ms steps from 0: input at 50 is handed over at 1100.
    form->UpdateTitle();
    Wait(30);
    form->UpdateTitle();
    Wait(20);
    Touch(0, 0.5f, 0.5f, 0.5f, 0.5f);
    Wait(1049);
    EXPECT_TRUE(sync["PAD-2"]->handed.empty());
    Wait(1);
    EXPECT_EQ(sync["PAD-2"]->handed.size(), 1u);

    // Without the refresh the first record starts it, and its tenth tick hands it over.
    form->DestroyWindow();
    driver->RunUntilIdle();
    sync["PAD-2"]->handed.clear();
    form = Open("PAD-0");
    ASSERT_NE(form, nullptr);
    Lead(true);
    Wait(50);
    Touch(0, 0.5f, 0.5f, 0.5f, 0.5f);
    Wait(999);
    EXPECT_TRUE(sync["PAD-2"]->handed.empty());
    Wait(1);
    EXPECT_EQ(sync["PAD-2"]->handed.size(), 1u);
}

// Three emulated phones of the local service, each in its window, the first leading: what
// the phones themselves received, from their input logs.
class GroupControlOnPhonesTest : public PadFormTest {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const auto& pki = testsupport::TestPki::Get();
        devservice::Options options;
        devservice::PhoneOptions phoneOptions;
        phoneOptions.cert_file = pki.cert_file;
        phoneOptions.key_file = pki.key_file;
        options.phone = phoneOptions;
        service = std::make_unique<devservice::Service>(options);
        ASSERT_TRUE(service->Start());
        ASSERT_NE(service->phone(), nullptr);
        configIni = "[CONFIG]\nSERVER_URL=" + service->base_url() + "\nCA_FILE=" + pki.ca_file.string() + "\n";
        PadFormTest::SetUp();
        TrustConfiguredAuthorities(ConfigManager::GetInstance());
        misc = std::make_unique<MiscThread>(kThreadMisc, std::string(ThreadName(kThreadMisc)));
        ASSERT_TRUE(misc->Start());

        const auto account = service->sdk().account_keys().at(0);
        const std::vector<std::string> instances = service->sdk().instances_of(account.access_key);
        ASSERT_GE(instances.size(), 3u);
        UserData& data = UserData::GetInstance();
        for (int i = 0; i < 3; ++i) {
            auto pad = std::make_shared<PadInfo>();
            pad->instanceCode = instances[i];
            pad->instanceId = "ID" + instances[i];
            pad->instanceName = "云手机";
            pad->uuid = "u-1000" + std::to_string(i);
            pad->ak = account.access_key;
            pad->sk = account.secret;
            pad->supplierKind = kSupplierIntelligent;
            pad->ticked = true;
            auto session = std::make_shared<PadControlIC>(pad, [] { return handset::IHandset::CreateQVPhone(); });
            data.padInfos[pad->instanceCode] = pad;
            data.sessions[pad->instanceCode] = session;
            data.orderedCodes.push_back(pad->instanceCode);
            phones.push_back(pad->instanceCode);
            ic.push_back(session);
        }
        owner->targets = {ic[1], ic[2]};
        data.syncOn = true;
        settings().localIme = false;
        for (const std::string& code : phones) {
            PadForm* form = Open(code);
            ASSERT_NE(form, nullptr);
            forms.push_back(form);
        }
        ASSERT_EQ(data.syncMasterCode, phones[0]);
        // Input is taken once play has started: the client then lifts any finger left down
        // (a touch of action 3), and the views know the phones' screens.
        for (size_t i = 0; i < phones.size(); ++i) {
            ASSERT_TRUE(driver->RunUntil(
                [&] { return forms[i]->GetVideoView()->RemoteWidth() > 0 && !TouchActions(phones[i]).empty(); }, 20s));
        }
        driver->RunUntil([] { return false; }, 300ms);
        phone().ClearInputs();
    }
    void TearDown() override {
        nim_comp::WindowsManager::GetInstance()->DestroyAllWindows();
        driver->RunUntilIdle();
        for (const auto& session : ic) session->Stop(0);
        ic.clear();
        PadFormTest::TearDown();
        misc.reset();
        service.reset();
        ConfigManager::ResetInstanceForTesting();
        TrustConfiguredAuthorities(ConfigManager::GetInstance());
        unsetenv("SDL_AUDIODRIVER");
    }

    devservice::PhoneServer& phone() { return *service->phone(); }
    // The touch actions a phone received, in order.
    std::vector<int64_t> TouchActions(const std::string& code) {
        std::vector<int64_t> actions;
        for (const auto& input : phone().inputs()) {
            if (input.instance_no == code && input.type == devservice::phone::msg::kInTouchReq && !input.ints.empty()) {
                actions.push_back(input.ints[0]);
            }
        }
        return actions;
    }
    // The x of the last touch of `action` a phone received; -1 for none.
    int LastX(const std::string& code, int64_t action) {
        int x = -1;
        for (const auto& input : phone().inputs()) {
            if (input.instance_no == code && input.type == devservice::phone::msg::kInTouchReq && !input.ints.empty() &&
                input.ints[0] == action && !input.points.empty()) {
                x = input.points[0].first;
            }
        }
        return x;
    }
    // Runs the UI until every phone has received `actions`.
    bool AllTouched(const std::vector<int64_t>& actions) {
        return driver->RunUntil(
            [&] {
                for (const std::string& code : phones) {
                    if (TouchActions(code) != actions) return false;
                }
                return true;
            },
            10s);
    }
    // A mouse message at `x` (fraction of the view's width) in the middle of the master's view.
    void Mouse(ui::UINT msg, double x) {
        const ui::UiRect view = driver->Pos(forms[0], L"video_view");
        const int px = static_cast<int>(view.left + view.GetWidth() * x);
        const int py = static_cast<int>(view.top + view.GetHeight() / 2);
        ui::SendMessage(forms[0]->GetHWND(), msg, msg == ui::WM_LBUTTONUP ? 0 : 1,
                        static_cast<ui::LPARAM>((py << 16) | (px & 0xFFFF)));
        driver->RunUntilIdle();
    }

    UnpacedStarts unpaced;
    std::unique_ptr<devservice::Service> service;
    std::unique_ptr<MiscThread> misc;
    std::vector<std::string> phones;
    std::vector<std::shared_ptr<PadControlIC>> ic;
    std::vector<PadForm*> forms;
};

TEST_F(GroupControlOnPhonesTest, AClickAndTypedTextReachEveryTickedPhone) {
    ASSERT_TRUE(driver->Click(forms[0], L"video_view"));
    ASSERT_TRUE(AllTouched({0, 1}));
    for (size_t i = 0; i < phones.size(); ++i) {
        SCOPED_TRACE(phones[i]);
        EXPECT_NEAR(LastX(phones[i], 0), forms[i]->GetVideoView()->RemoteWidth() / 2, 2);
    }

    ui::SendMessage(forms[0]->GetHWND(), ui::WM_CHAR, static_cast<ui::WPARAM>(L'中'), 0);
    EXPECT_TRUE(driver->RunUntil(
        [&] {
            for (const std::string& code : phones) {
                if (phone().screen(code)->text != "中") return false;
            }
            return true;
        },
        10s));
}

TEST_F(GroupControlOnPhonesTest, InTheDelayedModeEachPhoneGetsTheSwipeAfterItsOwnDelay) {
    settings().enableSyncDelay = true;
    settings().syncDelayTime = 1;
    std::srand(5);
    // A swipe from the left quarter to the right quarter; moves are thinned to one per 40 ms.
    Mouse(ui::WM_LBUTTONDOWN, 0.25);
    for (double x : {0.5, 0.75}) {
        std::this_thread::sleep_for(50ms);
        driver->Advance(50ms);
        Mouse(ui::WM_MOUSEMOVE, x);
    }
    Mouse(ui::WM_LBUTTONUP, 0.75);
    // The own phone at once, the others nothing before the hand-over.
    ASSERT_TRUE(driver->RunUntil([&] { return TouchActions(phones[0]) == std::vector<int64_t>{0, 2, 2, 1}; }, 10s));
    EXPECT_TRUE(TouchActions(phones[1]).empty());
    EXPECT_TRUE(TouchActions(phones[2]).empty());
    driver->Advance(1100ms);
    ASSERT_TRUE(AllTouched({0, 2, 2, 1}));
    for (size_t i = 1; i < phones.size(); ++i) {
        SCOPED_TRACE(phones[i]);
        const int width = forms[i]->GetVideoView()->RemoteWidth();
        EXPECT_NEAR(LastX(phones[i], 0), width / 4, 2);
        EXPECT_NEAR(LastX(phones[i], 2), width * 3 / 4, 2);
    }
}

}  // namespace
