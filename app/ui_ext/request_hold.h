#pragma once

#include <functional>
#include <memory>

#include "core/threads/thread_id.h"
#include "ui/base/task_threads.h"
#include "ui/core/control.h"

// A control that sends a service request is inactive from the send until its answer, so
// quick further clicks (or Enter) send nothing more. `HoldUntilAnswer` makes `control`
// inactive and gives back its release, which returns the control to the state the hold found
// (one the window had made inactive stays so); call that when the answer has come, either way
// (it does nothing once the control is gone).
inline std::function<void()> HoldUntilAnswer(ui::Control* control) {
    if (!control) return [] {};
    const bool enabled = control->IsEnabled();
    control->SetEnabled(false);
    return [control, enabled, alive = control->GetWeakFlag()] {
        if (!alive.expired()) control->SetEnabled(enabled);
    };
}

// The completion for a service request (it runs on the net thread after the answer, whatever
// it was) that gives `release` to the UI thread.
inline std::function<void(bool)> ReleaseOnAnswer(std::function<void()> release) {
    return [release = std::move(release)](bool) { nbase::TaskThreads::Post(kThreadUI, release); };
}
