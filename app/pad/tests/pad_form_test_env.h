#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/tests/config_test_env.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "pad/pad_control.h"
#include "pad/pad_form.h"
#include "pad/pad_messages.h"
#include "pad/pad_window_opener.h"
#include "ui/comp/windows_manager.h"
#include "ui/core/clipboard.h"
#include "ui/core/key_state.h"
#include "ui/resource/global_manager.h"
#include "ui/testing/test_driver.h"
#include "ui_ext/msgbox.h"
#include "ui_ext/tests/open_boxes.h"

namespace pad_test {

// A phone session that only records what the window asks of it.
class ScriptedSession : public PadControl {
public:
    using PadControl::PadControl;

    void Start(bool keepFlags) override {
        Log("Start(" + std::to_string(keepFlags) + ")");
        state_.store(kPadPlaying);
    }
    void Stop(int newFlags) override {
        Log("Stop(" + std::to_string(newFlags) + ")");
        state_.store(static_cast<uint32_t>(newFlags));
    }
    void ResumeVideo(bool keepFlags) override { Log("Resume(" + std::to_string(keepFlags) + ")"); }
    void SendKey(int action, int code, int vk) override {
        Log("Key(" + std::to_string(action) + "," + std::to_string(code) + "," + std::to_string(vk) + ")");
    }
    void SendInputString(const std::string& text) override { Log("Text(" + text + ")"); }
    void CopyToRemote(const std::string& text) override { Log("Copy(" + text + ")"); }
    void SetQualityLevel(int level) override {
        Log("Level(" + std::to_string(level) + ")");
        level_.store(level);
    }
    void VolumeUp() override { Log("VolumeUp"); }
    void VolumeDown() override { Log("VolumeDown"); }
    void SetAudioEnabled(bool on) override {
        Log("Audio(" + std::to_string(on) + ")");
        audio_.store(on);
    }
    void SendAccelerometer(float, float, float) override { Log("Accel"); }
    void SendGyro(float, float, float) override {}
    void SendGravity(float, float, float) override {}
    void SetDisplay(VideoFrameRender*) override {}

    void MarkPlaying() { state_.store(kPadPlaying); }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls_);
        return out;
    }

private:
    void Log(std::string call) { calls_.push_back(std::move(call)); }
    std::vector<std::string> calls_;
};

// The main window as a phone window reaches it: answers the custom messages from its own
// settings and records them.
class OwnerDouble : public ui::Window {
public:
    ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override {
        switch (msg) {
            case pad_msg::kReadSetting: {
                auto it = ints.find(reinterpret_cast<const char*>(wparam));
                return it == ints.end() ? lparam : it->second;
            }
            case pad_msg::kWriteSetting:
                ints[reinterpret_cast<const char*>(wparam)] = static_cast<int>(lparam);
                log.push_back("3061 " + std::string(reinterpret_cast<const char*>(wparam)) + "=" +
                              std::to_string(lparam));
                return 0;
            case pad_msg::kSyncTargets: {
                auto* list = reinterpret_cast<SessionList*>(lparam);
                *list = targets;
                log.push_back("3068 " + std::string(reinterpret_cast<const char*>(wparam)));
                return static_cast<ui::LRESULT>(targets.size());
            }
            case pad_msg::kOpenPrevious:
            case pad_msg::kOpenNext: {
                auto* request = reinterpret_cast<PadNeighbourRequest*>(wparam);
                log.push_back(std::to_string(msg) + " " + request->instanceCode + " " + std::to_string(request->flag));
                return neighbourAnswer;
            }
            case pad_msg::kSyncOff:
            case pad_msg::kSyncChanged:
                log.push_back(std::to_string(msg));
                return 0;
            case pad_msg::kResetPad:
            case pad_msg::kOpenBatchApps:
            case pad_msg::kRebootPad:
                log.push_back(std::to_string(msg) + " " + reinterpret_cast<const char*>(wparam));
                return 0;
            default:
                return ui::Window::HandleMessage(msg, wparam, lparam);
        }
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    std::map<std::string, int> ints;
    std::vector<std::string> log;
    SessionList targets;
    ui::LRESULT neighbourAnswer = 0;
};

// The program's skin on this thread (thread 0, test clock), a sandboxed configuration,
// one phone per supplier kind with a scripted session, and the owner double.
class PadFormTest : public ::testing::Test, public core_test::ConfigSandbox {
protected:
    void SetUp() override {
        WriteConfigIni(configIni);
        ConfigManager::GetInstance();
        ASSERT_TRUE(ui::GlobalManager::Instance().Startup(L"" SKYLET_RES_DIR, {}, L"themes\\default", L"lang\\zh_CN"));
        driver = std::make_unique<ui::TestDriver>();
        ui::SetClipboard(nullptr);
        ui::ResetKeyStates();
        owner = std::make_unique<OwnerDouble>();
        ASSERT_NE(owner->Create(nullptr, L"owner", ui::WS_CAPTION, 0, false, ui::UiRect(100, 100, 900, 700)), nullptr);
        for (int kind = 0; kind < 4; ++kind) AddPhone("PAD-" + std::to_string(kind), kind);
    }
    void TearDown() override {
        nim_comp::WindowsManager::GetInstance()->DestroyAllWindows();
        if (ui::IsWindow(ownerHwnd())) owner->DestroyWindow();
        driver->RunUntilIdle();
        owner.reset();
        PadForm::SetToolOpeners({});
        PadForm::SetBatchWindowSource(nullptr);
        sessions.clear();
        driver.reset();
        ui::GlobalManager::Instance().Shutdown();
        nim_comp::WindowsManager::GetInstance()->SetStopRegister(false);
    }

    ui::HWND ownerHwnd() const { return owner->GetHWND(); }

    void AddPhone(const std::string& code, int kind) {
        auto pad = std::make_shared<PadInfo>();
        pad->instanceCode = code;
        pad->instanceId = "ID" + code;
        pad->instanceName = "云手机" + std::to_string(kind);
        pad->supplierKind = kind;
        UserData::GetInstance().padInfos[code] = pad;
        auto session = std::make_shared<ScriptedSession>(pad);
        UserData::GetInstance().sessions[code] = session;
        sessions[code] = session;
    }

    PadForm* Open(const std::string& code) {
        PadForm* form = OpenPadWindow(ownerHwnd(), code);
        driver->RunUntilIdle();
        return form;
    }
    static PadForm* Registered(const std::string& code) {
        return dynamic_cast<PadForm*>(
            nim_comp::WindowsManager::GetInstance()->GetWindow(PadForm::kClassName, std::wstring(code.begin(), code.end())));
    }

    // The one open message box's content, answered with `button`; empty when none is open.
    std::wstring TakeBox(int button) {
        std::vector<nim_comp::MsgBox*> boxes = ui_ext_test::OpenMsgBoxes();
        EXPECT_LE(boxes.size(), 1u);
        if (boxes.empty()) return {};
        std::wstring content = boxes[0]->GetContent()->GetText();
        ui::Button* b = button == MB_YES ? boxes[0]->GetYesButton()
                        : button == MB_NO ? boxes[0]->GetNoButton()
                                          : boxes[0]->GetCloseButton();
        b->Activate();
        driver->RunUntilIdle();
        return content;
    }

    UserSettings& settings() { return UserSettings::GetInstance(); }

    std::string configIni = "[CONFIG]\n";
    std::unique_ptr<ui::TestDriver> driver;
    std::unique_ptr<OwnerDouble> owner;
    std::map<std::string, std::shared_ptr<ScriptedSession>> sessions;
};

}  // namespace pad_test
