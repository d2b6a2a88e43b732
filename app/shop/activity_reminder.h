#pragma once

#include <json/value.h>

#include <functional>
#include <optional>
#include <string>

#include "ui/base/weak_callback.h"
#include "ui/core/window.h"

class ActivityBox;

// What the service promotes to the user now.
struct ActivityReminder {
    std::string content;   // the notice's text
    std::string title;     // the notice's title
    std::string imageUrl;  // the pop-up's picture ("pcImageUrl")
    std::string url;       // the pop-up's link
    int activityType = 0;
};

// The reminder in a reply; none when the reply's "show" is not true.
std::optional<ActivityReminder> ParseActivityReminder(const Json::Value& reply);

// The main window's side of the activity reminder: asks the service, and shows a picture as
// the pop-up over the main window's page (created on first need and kept), or a text as the
// notice window (one, updated in place). Lives on the UI thread with the main window.
class ActivityPromoter : public nbase::SupportWeakCallback {
public:
    explicit ActivityPromoter(ui::Window* mainWindow) : main_(mainWindow) {}

    // Asks the service from any thread (the 600-second task runs on the timer thread); a
    // reply that arrives once this object is gone is dropped.
    void RequestActivityReminder();
    // The reminder's answer, on the net thread: a reminder to show goes to `show` on the UI
    // thread; an answer whose "show" is not true gives nothing.
    static void OnActivityReminder(const Json::Value& reply, const std::function<void(const ActivityReminder&)>& show);
    // UI thread: a picture wins over a text; neither shows nothing.
    void ShowActivityReminder(const ActivityReminder& reminder);

    ActivityBox* activity_box() const { return box_; }

private:
    ui::Window* const main_;
    ActivityBox* box_ = nullptr;
};
