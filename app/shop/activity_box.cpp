#include "shop/activity_box.h"

#include "base/text_convert.h"
#include "core/model/event_bus.h"
#include "ui/core/window.h"
#include "ui_ext/page_opener.h"

void ActivityBox::Set(const std::string& imageUrl, const std::string& linkUrl, int activityType) {
    imageUrl_ = imageUrl;
    linkUrl_ = linkUrl;
    activityType_ = activityType;
    // Bound once: a later activity only replaces the values the handlers read.
    auto detail = ToWeakCallback([this](ui::EventArgs*) { return OnDetail(); });
    if (!btnbox_image_ && (btnbox_image_ = FindSubControl(L"btnbox_image"))) btnbox_image_->AttachClick(detail);
    if (!image_url_) image_url_ = dynamic_cast<ui::HttpImage*>(FindSubControl(L"image_url"));
    if (!btn_close_ && (btn_close_ = FindSubControl(L"btn_close"))) {
        btn_close_->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            SetVisible(false);
            return true;
        }));
    }
    if (!btn_detail_ && (btn_detail_ = FindSubControl(L"btn_detail"))) btn_detail_->AttachClick(detail);
    if (image_url_) image_url_->SetImageUrl(Utf8ToWide(imageUrl_));
}

bool ActivityBox::OnDetail() {
    if (!linkUrl_.empty()) {
        // Only a web page is opened; the desktop is never handed another kind of address. The
        // box is out of sight by the time the launcher says, so its window tells a failure.
        if (ui::Window* window = GetWindow()) OpenPageOrSayWhyNot(linkUrl_, *window);
    } else {
        EventBus::GetInstance().Notify(AppEvent::OpenStore, activityType_);
    }
    SetVisible(false);
    return true;
}
