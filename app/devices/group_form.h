#pragma once

#include <json/value.h>

#include <memory>
#include <string>

#include "core/model/group_info.h"
#include "ui/comp/window_ex.h"
#include "ui/control/richedit.h"

// Creates a device group (a record whose id is below 0) or renames one at the service.
// The dialog stays open until the answer, its 确认 inactive meanwhile: it closes when the
// service took the name and keeps the name for another try when it refused it. The
// acceptance is announced as AppEvent 8 (the groups changed), whether the dialog is still
// there or not.
class GroupForm : public nim_comp::WindowEx {
public:
    GroupForm();  // create mode
    explicit GroupForm(std::shared_ptr<GroupInfo> group);
    ~GroupForm() override;

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"group_form.xml"; }
    void InitWindow() override { SetUpControls(); }

    void SetUpControls();
    void OnOk();
    void RequestAdd(const std::string& name);
    void RequestUpdate(const std::string& name);

private:
    void Send(const char* path, const Json::Value& body);

    const std::shared_ptr<GroupInfo> group_;
    ui::RichEdit* edit_rename_ = nullptr;
    ui::Control* ok_ = nullptr;
};

// The openers: a new window each time, modal over `owner`.
void ShowGroupCreateForm(ui::HWND owner);
void ShowGroupRenameForm(ui::HWND owner, std::shared_ptr<GroupInfo> group);
