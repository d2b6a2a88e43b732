#include "ui_ext/error_text_box.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/model/event_bus.h"
#include "core/threads/thread_id.h"
#include "ui/base/task_threads.h"
#include "ui/comp/window_ex.h"
#include "ui_ext/msgbox.h"

namespace {

// The subscribed boxes, oldest first. UI thread only: boxes subscribe, show and go there.
std::vector<ErrorTextBox*>& Subscribed() {
    static std::vector<ErrorTextBox*> boxes;
    return boxes;
}

}  // namespace

ErrorTextBox::~ErrorTextBox() {
    auto& boxes = Subscribed();
    boxes.erase(std::remove(boxes.begin(), boxes.end(), this), boxes.end());
}

void ErrorTextBox::Subscribe(nim_comp::WindowEx* form, std::function<void()> beforeShow) {
    before_show_ = std::move(beforeShow);
    form_ = form;
    auto& boxes = Subscribed();
    boxes.erase(std::remove(boxes.begin(), boxes.end(), this), boxes.end());
    boxes.push_back(this);
    auto event = std::make_shared<Event>();
    event->owner = form;
    // On the notifying thread, while the bus holds its lock: take the text only when no box
    // is open, copy it (it lives for the call only) and show it on the UI thread.
    event->callback = [this, form](void* arg) {
        if (open_.exchange(true)) return;
        const std::wstring text = *EventBus::ParamPointer<const std::wstring>(arg);
        if (!nbase::TaskThreads::Post(kThreadUI, form->ToWeakCallback([this, form, text] { Show(form, text); }))) {
            open_.store(false);
        }
    };
    EventBus::GetInstance().Subscribe(AppEvent::ErrorMessage, event);
}

void ErrorTextBox::Show(nim_comp::WindowEx* form, const std::wstring& text) {
    if (before_show_) before_show_();
    // A form on its way out (closed, not yet deleted) holds no box.
    if (form->IsDestroyed() || !ui::IsWindow(form->GetHWND())) {
        open_.store(false);
        return;
    }
    // A later form that still shows error texts takes this one itself.
    const auto& boxes = Subscribed();
    const auto later = std::find(boxes.begin(), boxes.end(), this);
    const bool shown_later = later != boxes.end() && std::any_of(std::next(later), boxes.end(), [](ErrorTextBox* box) {
                                 return box->form_ && !box->form_->IsDestroyed() && ui::IsWindow(box->form_->GetHWND());
                             });
    if (shown_later) {
        open_.store(false);
        return;
    }
    auto closed = form->ToWeakCallback([this](MsgBoxResult) { open_.store(false); });
    if (!OpenMsgBox(form->GetHWND(), closed, text, L"提示", L"STRING_OK", true, L"", false)) open_.store(false);
}
