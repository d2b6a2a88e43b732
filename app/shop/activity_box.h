#pragma once

#include <string>

#include "ui/base/weak_callback.h"
#include "ui/core/box.h"
#include "ui_ext/http_image.h"

// The activity pop-up laid over the main window's page: the activity's picture with a close
// and a detail button. The picture and the detail button open the activity's page in the
// desktop's browser, or the shop (AppEvent 9) when the activity has no page; every way out
// hides the pop-up with a fade. Kept, hidden or shown, for the main window's life.
class ActivityBox : public ui::Box, public nbase::SupportWeakCallback {
public:
    static constexpr const wchar_t* kLayout = L"formDeck/activity_form.xml";

    std::wstring GetType() const override { return L"ActivityBox"; }
    using ui::Control::GetWeakFlag;

    // Stores the activity (replacing an earlier one), binds the controls the first time and
    // hands the picture to the image control.
    void Set(const std::string& imageUrl, const std::string& linkUrl, int activityType);
    // The picture's and the detail button's click: the page, else the shop; then hides.
    bool OnDetail();

    const std::string& image_url() const { return imageUrl_; }
    const std::string& link_url() const { return linkUrl_; }
    int activity_type() const { return activityType_; }

private:
    ui::Control* btnbox_image_ = nullptr;
    ui::HttpImage* image_url_ = nullptr;
    ui::Control* btn_close_ = nullptr;
    ui::Control* btn_detail_ = nullptr;
    std::string imageUrl_;
    std::string linkUrl_;
    int activityType_ = 0;
};
