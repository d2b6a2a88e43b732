#pragma once

#include <json/value.h>

#include <memory>
#include <string>

#include "core/model/pad_info.h"
#include "ui/comp/window_ex.h"
#include "ui/control/richedit.h"

// Gives cloud phones a new name at the service: one phone (single mode, with its record)
// or every phone ticked in the main list (batch mode). A name is 1 to 20 bytes of UTF-8.
// On success the phone list is announced as changed (AppEvent 0) and the dialog closes;
// 确认 is inactive while a request is out.
class RenameForm : public nim_comp::WindowEx {
public:
    static constexpr std::size_t kMaxNameBytes = 20;

    RenameForm();  // batch mode
    explicit RenameForm(std::shared_ptr<PadInfo> pad);
    ~RenameForm() override;

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"rename_form.xml"; }
    void InitWindow() override { SetUpControls(); }

    void SetUpControls();
    void OnOk();
    void RequestUpdate(const std::string& name);
    void RequestRename(const std::string& name);

private:
    void Send(const char* path, const Json::Value& body);
    void OnRenamed();

    const std::shared_ptr<PadInfo> pad_;  // null in batch mode
    ui::RichEdit* edit_rename_ = nullptr;
    ui::Control* ok_ = nullptr;
};

// The single-mode opener: brings an open rename window to the front (its phone stays),
// else opens one for `pad` without an owner.
void ShowRenameForm(std::shared_ptr<PadInfo> pad);
// The batch-mode opener: a new window each time, modal over `owner`.
void ShowBatchRenameForm(ui::HWND owner);
