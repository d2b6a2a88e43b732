#include "shop/activity_reminder.h"

#include <json/json.h>

#include "core/model/startup_tables.h"
#include "core/threads/thread_id.h"
#include "core/net/json_fields.h"
#include "shop/activity_box.h"
#include "shop/notice_form.h"
#include "shop/promo_request.h"
#include "ui/base/task_threads.h"
#include "ui/resource/global_manager.h"

std::optional<ActivityReminder> ParseActivityReminder(const Json::Value& reply) {
    const Json::Value& data = JsonMember(reply, "data");
    if (!data.isObject() || !data["show"].isBool() || !data["show"].asBool()) return std::nullopt;
    ActivityReminder r;
    r.title = JsonText(data, "title");
    r.content = JsonText(data, "content");
    r.imageUrl = JsonText(data, "pcImageUrl");
    r.url = JsonText(data, "url");
    r.activityType = JsonInt(data, "activityType");
    return r;
}

void ActivityPromoter::RequestActivityReminder() {
    auto show = ToWeakCallback([this](const ActivityReminder& r) { ShowActivityReminder(r); });
    SendPromoRequest("/app/activity/reminder", "GET", "",
                     [show](const Json::Value& reply) { OnActivityReminder(reply, show); });
}

void ActivityPromoter::OnActivityReminder(const Json::Value& reply,
                                          const std::function<void(const ActivityReminder&)>& show) {
    if (auto reminder = ParseActivityReminder(reply)) {
        nbase::TaskThreads::Post(kThreadUI, [show, r = *reminder] { show(r); });
    }
}

void ActivityPromoter::ShowActivityReminder(const ActivityReminder& reminder) {
    if (!reminder.imageUrl.empty()) {
        if (!box_) {
            ui::Box* root = main_->GetRoot();
            if (!root) return;
            auto* box = new ActivityBox();
            if (!ui::GlobalManager::Instance().FillBox(box, ActivityBox::kLayout) || !root->Add(box)) {
                delete box;
                return;
            }
            box->SetVisible(false);
            box_ = box;
        }
        box_->Set(reminder.imageUrl, reminder.url, reminder.activityType);
        box_->SetVisible(true);
        return;
    }
    if (!reminder.title.empty()) ShowNoticeForm(main_->GetHWND(), reminder.title, reminder.content);
}
