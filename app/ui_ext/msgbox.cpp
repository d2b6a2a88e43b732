#include "ui_ext/msgbox.h"

#include <cmath>
#include <utility>

#include "ui/control/button.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/control/richedit.h"
#include "ui/core/box.h"
#include "ui/core/ui_thread.h"
#include "ui/resource/language.h"

namespace nim_comp {

MsgBox::MsgBox() = default;

MsgBox::~MsgBox() { ReleaseOwner(); }

ui::HWND MsgBox::Create(ui::HWND parent) {
    return ui::WindowImplBase::Create(parent, L"", ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME | ui::WS_MINIMIZEBOX,
                                      0, true, ui::UiRect());
}

void MsgBox::InitWindow() {
    title_ = dynamic_cast<ui::Label*>(FindControl(L"title"));
    content_ = dynamic_cast<ui::RichEdit*>(FindControl(L"content"));
    btn_yes_ = dynamic_cast<ui::Button*>(FindControl(L"btn_yes"));
    btn_no_ = dynamic_cast<ui::Button*>(FindControl(L"btn_no"));
    btn_close_ = dynamic_cast<ui::Button*>(FindControl(L"closebtn"));
    ck_no_prompt_ = dynamic_cast<ui::CheckBox*>(FindControl(L"ck_no_prompt"));
    auto on_click = [this](ui::EventArgs* e) {
        const std::wstring& name = e->pSender->GetName();
        if (name == L"btn_yes") Answer(MB_YES);
        else if (name == L"btn_no") Answer(MB_NO);
        else if (name == L"closebtn") Answer(MB_CLOSE);
        return true;
    };
    for (ui::Button* button : {btn_yes_, btn_no_, btn_close_}) {
        if (button) button->AttachClick(on_click);
    }
}

void MsgBox::SetTitle(const std::wstring& title) {
    if (title_) title_->SetText(title);
}

void MsgBox::SetContent(const std::wstring& content) {
    if (!content_) return;
    content_->SetText(content);
    FitContentHeight();
}

void MsgBox::AppendContent(const std::wstring& text, const std::wstring& color) {
    if (content_) content_->AppendColoredText(text, color);
}

void MsgBox::FitContentHeight() {
    if (!content_) return;
    const double width = content_->GetFixedWidth() > 0 ? content_->GetFixedWidth() : content_->GetPos().GetWidth();
    const ui::UiSize need = content_->EstimateContent(ui::UiSize{width, 0});
    content_->SetFixedHeight(static_cast<int>(std::ceil(need.cy)), true, false);
    FitWindowHeight();
}

void MsgBox::FitWindowHeight() {
    // A box whose layout sizes it to its content grows and shrinks with it.
    ui::Box* root = GetRoot();
    if (!root || root->GetFixedHeight() != ui::kLengthAuto) return;
    const ui::UiRect client = GetClientRect();
    const ui::UiRect shadow = GetShadowCorner();
    const double client_width = client.GetWidth() - shadow.left - shadow.right;
    const ui::UiSize size = root->EstimateSize(ui::UiSize{client_width, static_cast<double>(ui::kMaxLength)});
    if (size.cy > 0) SetClientSize(static_cast<int>(client_width), static_cast<int>(std::ceil(size.cy)), false);
}

void MsgBox::SetButtons(const std::wstring& yes, const std::wstring& no) {
    if (btn_yes_) {
        btn_yes_->SetVisible(!yes.empty());
        if (!yes.empty()) {
            btn_yes_->SetText(yes);
            btn_yes_->SetFocus();
        }
    }
    if (btn_no_) {
        btn_no_->SetVisible(!no.empty());
        if (!no.empty()) {
            btn_no_->SetText(no);
            if (yes.empty()) btn_no_->SetFocus();
        }
    }
}

void MsgBox::ShowNoPromptBox(bool show) {
    if (ck_no_prompt_) ck_no_prompt_->SetVisible(show);
}

void MsgBox::ShowBox(ui::HWND parent, MsgboxCallback callback) {
    if (!GetHWND() || IsDestroyed()) return;
    callback_ = std::move(callback);
    if (!owner_) {
        if (ui::Window* owner = ui::WindowFromHandle(parent)) {
            owner_ = parent;
            owner->HoldDisabled();
        }
    }
    FitWindowHeight();
    CenterWindow();
    ShowWindow(true, true);
}

void MsgBox::Answer(MsgBoxResult button) {
    if (IsDestroyed()) return;
    uint32_t result = button;
    if (ck_no_prompt_ && ck_no_prompt_->IsVisible() && ck_no_prompt_->IsSelected()) result |= MB_NOPROMPT;
    result_ = static_cast<MsgBoxResult>(result);
    answered_ = true;
    ReleaseOwner();
    Close(1);
}

void MsgBox::ReleaseOwner() {
    if (!owner_) return;
    ui::Window* owner = ui::WindowFromHandle(owner_);
    owner_ = nullptr;
    if (!owner) return;
    // The owner's modal child or another of its boxes may still hold it.
    owner->ReleaseDisabled();
    if (owner->IsWindowEnabled()) {
        owner->SetForegroundWindow();
        return;
    }
    // What still holds it comes to the front instead: the topmost of its other windows.
    for (ui::Window* w : ui::GetAllWindows()) {
        if (w != this && w->GetParentHWND() == owner->GetHWND() && !w->IsDestroyed() && w->IsWindowVisible() &&
            w->IsWindowEnabled()) {
            w->SetForegroundWindow();
            break;
        }
    }
}

ui::LRESULT MsgBox::HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) {
    // Esc answers like the no button.
    if (msg == ui::WM_KEYDOWN && wparam == ui::VK_ESCAPE && IsWindowEnabled()) Answer(MB_NO);
    // The window system's close of the box itself (its frame's close, Alt+F4) is the user's
    // answer too; it reports MB_NONE.
    if (msg == ui::WM_SYSCOMMAND && (wparam & 0xFFF0) == ui::SC_CLOSE && !IsDestroyed()) answered_ = true;
    return ui::WindowImplBase::HandleMessage(msg, wparam, lparam);
}

ui::LRESULT MsgBox::OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) {
    // Anyone else's close (a program closing windows, a posted close that outlived its reason)
    // would hand the callback an answer the user never gave.
    if (!answered_) {
        handled = true;
        return 0;
    }
    // The owner is enabled before the box goes, so that it can take the activation.
    ReleaseOwner();
    return ui::WindowImplBase::OnClose(msg, wparam, lparam, handled);
}

ui::LRESULT MsgBox::OnDestroy(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) {
    ReleaseOwner();
    return ui::WindowImplBase::OnDestroy(msg, wparam, lparam, handled);
}

void MsgBox::OnFinalMessage(ui::HWND hwnd) {
    // The answer comes after the box is gone, never inside the click that closed it.
    if (callback_) {
        ui::PostToUiThread([callback = std::move(callback_), result = result_] { callback(result); });
    }
    ui::WindowImplBase::OnFinalMessage(hwnd);
}

}  // namespace nim_comp

bool OpenMsgBox(ui::HWND parent, MsgboxCallback callback, const std::wstring& content, const std::wstring& title,
                const std::wstring& yes, bool yes_is_id, const std::wstring& no, bool show_no_prompt) {
    auto* box = new nim_comp::MsgBox;
    if (!box->Create(parent)) {
        delete box;
        return false;
    }
    box->SetTitle(title);
    box->SetContent(content);
    box->SetButtons(yes_is_id ? ui::GetStringViaID(yes) : yes, no);
    box->ShowNoPromptBox(show_no_prompt);
    box->ShowBox(parent, std::move(callback));
    return true;
}
