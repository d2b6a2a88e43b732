#pragma once

#include <functional>
#include <string>
#include <vector>

#include "devices/device_messages.h"
#include "ui/comp/window_ex.h"

namespace devices_test {

// The main window or a phone window as the device windows reach them: a form that records
// the messages it gets and answers them the way the test sets.
class WindowDouble : public nim_comp::WindowEx {
public:
    explicit WindowDouble(std::wstring name) : name_(std::move(name)) {}

    std::wstring GetWindowClassName() const override { return name_; }
    std::wstring RegistryId() const override { return name_; }
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"rename_form.xml"; }

    ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override {
        const char* code = reinterpret_cast<const char*>(wparam);
        switch (msg) {
            case WM_MAIN_GET_SYNC_TARGETS: {
                syncAsks.push_back(code ? code : "");
                auto* targets = reinterpret_cast<SyncTargets*>(lparam);
                for (int i = 0; i < syncTargets; ++i) targets->push_back(nullptr);
                return syncTargets;
            }
            case WM_MAIN_NEW_PAD:
                newPads.push_back(*reinterpret_cast<const NewPadRequest*>(wparam));
                return 1;
            case WM_OPEN_BATCH_START:
                batchOpens.push_back(code ? code : "");
                if (onBatchOpen) onBatchOpen(code ? code : "");
                return 1;
            default:
                return nim_comp::WindowEx::HandleMessage(msg, wparam, lparam);
        }
    }

    // A shown window of that class; it deletes itself once destroyed. Null when it could
    // not be made.
    static WindowDouble* Open(std::wstring name) {
        auto* window = new WindowDouble(std::move(name));
        if (!window->RegisterAndCreate(nullptr, window->name_, ui::WS_CAPTION, 0)) {
            delete window;
            return nullptr;
        }
        window->ShowWindow();
        return window;
    }

    int syncTargets = 0;                                  // sessions 3068 adds
    std::vector<std::string> syncAsks;                    // the leading codes of 3068
    std::vector<NewPadRequest> newPads;                   // 3072
    std::vector<std::string> batchOpens;                  // 3078 ("" without a code)
    std::function<void(const std::string&)> onBatchOpen;  // what 3078 does besides

private:
    std::wstring name_;
};

}  // namespace devices_test
