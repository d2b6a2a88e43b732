#include "shop/message_form.h"

#include <json/json.h>

#include "base/text_convert.h"
#include "core/model/startup_tables.h"
#include "core/threads/thread_id.h"
#include "core/net/json_fields.h"
#include "shop/promo_request.h"
#include "shop/promo_window.h"
#include "ui/base/task_threads.h"
#include "ui/control/label.h"
#include "ui/control/option.h"
#include "ui/control/richedit.h"
#include "ui/resource/global_manager.h"

std::wstring MessageForm::GetWindowClassName() const { return window_class::MessageForm; }

std::wstring MessageForm::RegistryId() const { return window_class::MessageForm; }

void MessageForm::InitWindow() {
    AttachCaptionButtons();
    tab_item_ = dynamic_cast<ui::Box*>(FindControl(L"tab_item"));
    tab_box_ = dynamic_cast<ui::TabBox*>(FindControl(L"tab_box"));
    RequestMessages();
}

void MessageForm::RequestMessages() {
    auto fill = ToWeakCallback([this](const std::vector<MessageRecord>& messages) { FillMessages(messages); });
    SendPromoRequest("/app/message/list", "POST", R"({"pageNum":1,"pageSize":10})",
                     [fill](const Json::Value& reply) { OnMessageList(reply, fill); });
}

void MessageForm::OnMessageList(const Json::Value& reply,
                                const std::function<void(const std::vector<MessageRecord>&)>& fill) {
    std::vector<MessageRecord> messages;
    const Json::Value& data = JsonMember(reply, "data");
    const Json::Value& rows = data.isObject() ? data["rows"] : Json::Value::nullSingleton();
    for (Json::ArrayIndex i = 0; rows.isArray() && i < rows.size(); ++i) {
        if (!rows[i].isObject()) continue;
        messages.push_back({JsonText(rows[i], "title"), JsonText(rows[i], "content"), JsonText(rows[i], "createTime")});
    }
    nbase::TaskThreads::Post(kThreadUI, [fill, messages = std::move(messages)] { fill(messages); });
}

void MessageForm::FillMessages(const std::vector<MessageRecord>& messages) {
    messages_ = messages;
    if (!tab_item_ || !tab_box_) return;
    tab_item_->RemoveAll();
    tab_box_->RemoveAll();
    for (std::size_t i = 0; i < messages_.size(); ++i) {
        auto* page = new ui::VBox();
        if (!ui::GlobalManager::Instance().FillBox(page, kPageLayout) || !tab_box_->Add(page)) {
            delete page;
            continue;
        }
        if (auto* time = dynamic_cast<ui::Label*>(page->FindSubControl(L"label_title"))) {
            time->SetText(Utf8ToWide(messages_[i].createTime));
        }
        if (auto* content = dynamic_cast<ui::RichEdit*>(page->FindSubControl(L"richedit_content"))) {
            content->SetText(Utf8ToWide(messages_[i].content));
        }
        auto* option = new ui::OptionBox();
        if (!ui::GlobalManager::Instance().FillBox(option, kItemLayout) || !tab_item_->Add(option)) {
            delete option;
            continue;
        }
        option->SetName(L"option_item" + std::to_wstring(i));
        option->SetText(Utf8ToWide(messages_[i].title));
        option->Selected(i == 0, false);
        option->AttachSelect(ToWeakCallback([this, i](ui::EventArgs*) {
            tab_box_->SelectItem(static_cast<int>(i));
            return true;
        }));
    }
    if (!messages_.empty()) tab_box_->SelectItem(0);
}

MessageForm* ShowMessageForm(ui::HWND owner) {
    auto* form = new MessageForm();
    if (!form->RegisterAndCreate(owner, window_class::MessageForm, kPromoWindowStyle, 0)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowModalFake(owner);
    return form;
}
