#include "pad/pad_window_opener.h"

#include "base/text_convert.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "pad/pad_form.h"
#include "ui/comp/windows_manager.h"

int NewPadWindowOrientation() {
    const UserSettings& settings = UserSettings::GetInstance();
    switch (settings.screenDirection) {
        case 0: return settings.settingScreen ? 1 : 0;
        case 2: return 1;
        default: return 0;
    }
}

PadForm* OpenPadWindow(ui::HWND mainWindow, const std::string& instanceCode) {
    const UserData& data = UserData::GetInstance();
    const auto record = data.padInfos.find(instanceCode);
    if (record == data.padInfos.end() || !record->second) return nullptr;
    const int orientation = NewPadWindowOrientation();
    const std::wstring id = Utf8ToWide(instanceCode);
    auto* manager = nim_comp::WindowsManager::GetInstance();
    if (UserSettings::GetInstance().onlyOpenOne) {
        for (nim_comp::WindowEx* window : manager->GetWindowsByClassName(PadForm::kClassName)) {
            if (window->RegistryId() != id) window->Close(1);
        }
    }
    auto* form = dynamic_cast<PadForm*>(manager->GetWindow(PadForm::kClassName, id));
    if (form != nullptr) {
        if (form->IsIconic()) {
            form->Restore();
        } else if (!form->IsWindowVisible()) {
            form->ShowWindow(true, true);
        }
        form->SetForegroundWindow();
    } else {
        form = new PadForm(mainWindow, record->second, orientation);
        if (form->Create(nullptr, form->BuildTitle(), ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME | ui::WS_MINIMIZEBOX,
                         0) == nullptr) {
            delete form;
            return nullptr;
        }
        form->CenterWindow();
        form->ShowWindow(true, true);
    }
    form->PlaceAtSavedPosition();
    return form;
}
