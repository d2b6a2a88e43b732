#include "devices/dialog_form.h"

bool ShowDialogForm(nim_comp::WindowEx* form, ui::HWND owner) {
    if (!form->RegisterAndCreate(owner, form->GetWindowClassName(), kDialogStyle, 0)) {
        delete form;
        return false;
    }
    form->CenterWindow();
    if (owner) {
        form->ShowModalFake(owner);
    } else {
        form->ShowWindow();
    }
    return true;
}
