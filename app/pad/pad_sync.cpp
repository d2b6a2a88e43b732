// Group control from the phone window: what the leading window repeats on the other ticked
// phones, at once or, in the delayed mode, recorded and handed to their replay workers.
#include "pad/pad_sync.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "pad/pad_control.h"
#include "pad/pad_form.h"
#include "ui/base/task_clock.h"
#include "ui/core/timer_manager.h"
#include "ui/core/window_backend.h"
#include "ui_ext/msgbox.h"

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(nbase::TaskClock::now().time_since_epoch()).count();
}

bool DelayedMode() {
    const UserSettings& settings = UserSettings::GetInstance();
    return settings.enableSyncDelay && settings.syncDelayTime > 0;
}

}  // namespace

void SyncRecorder::Record(InputRecord record, int64_t nowMs) {
    if (!lastTickMs_) lastTickMs_ = nowMs;
    const int64_t gap = std::clamp<int64_t>(nowMs - *lastTickMs_, 0, INT_MAX);
    record.delay = queue_.empty() ? 0 : static_cast<int32_t>(gap);
    lastTickMs_ = nowMs;
    queue_.push_back(record);
}

bool SyncRecorder::Due(int64_t nowMs) const {
    return lastTickMs_ && !queue_.empty() && nowMs - *lastTickMs_ >= kHandOverQuietMs;
}

void SyncRecorder::HandOver(const SessionList& targets, int delaySeconds) {
    for (const auto& target : targets) {
        if (!target) continue;
        const int startDelay = DrawStartDelay(delaySeconds);
        target->StartInputWorker();
        target->QueueInput(queue_);
        target->SignalInput(startDelay);
    }
    queue_.clear();
}

int SyncRecorder::DrawStartDelay(int delaySeconds) {
    if (delaySeconds <= 0) return 0;
    const unsigned range = static_cast<unsigned>(std::min(delaySeconds, kMaxDelaySeconds)) * 1000u;
    // rand() mod range alone would favour the low values: draws from the incomplete last
    // block of RAND_MAX + 1 are thrown back.
    const unsigned span = static_cast<unsigned>(RAND_MAX) + 1u;
    const unsigned limit = span - span % range;
    unsigned draw = 0;
    do {
        draw = static_cast<unsigned>(std::rand());
    } while (draw >= limit);
    return static_cast<int>(draw % range);
}

SessionList PadForm::FetchSyncTargets(const std::string& masterCode) {
    SessionList targets;
    ui::SendMessage(owner_, pad_msg::kSyncTargets, reinterpret_cast<ui::WPARAM>(masterCode.c_str()),
                    reinterpret_cast<ui::LPARAM>(&targets));
    return targets;
}

void PadForm::OnTouchEvent(int action, int count, float* xs, float* ys, float* rawXs, float* rawYs, float* pressures) {
    // The view has sent the touch to this phone already; only group control repeats it.
    if (!IsSyncMaster() || count < 1 || !xs || !ys || !rawXs || !rawYs) return;
    count = std::min(count, 2);
    if (DelayedMode()) {
        InputRecord record;
        record.type = kInputTouch;
        record.action = action;
        record.count = count;
        for (int i = 0; i < count; ++i) {
            record.x[i] = xs[i];
            record.y[i] = ys[i];
            record.rawX[i] = rawXs[i];
            record.rawY[i] = rawYs[i];
            record.pressure[i] = pressures ? pressures[i] : 0.0f;
        }
        RecordSyncInput(record);
        return;
    }
    for (const auto& target : FetchSyncTargets(phone_->instanceCode)) {
        if (!target) continue;
        // Phones of kind 2 take the points of the view without orientation.
        if (target->GetPadInfo()->supplierKind == kSupplierHuoshan) {
            target->SendTouch(action, count, rawXs, rawYs);
        } else {
            target->SendTouch(action, count, xs, ys);
        }
    }
}

void PadForm::BroadcastKey(int action, int code, int virtualKey) {
    if (!IsSyncMaster()) return;
    if (DelayedMode()) {
        InputRecord record;
        record.type = kInputKey;
        record.keyAction = action;
        record.keyCode = code;
        record.virtualKey = virtualKey;
        RecordSyncInput(record);
        return;
    }
    for (const auto& target : FetchSyncTargets(phone_->instanceCode)) {
        if (target) target->SendKey(action, code, virtualKey);
    }
}

void PadForm::BroadcastInputString(const std::string& text) {
    if (session_) session_->SendInputString(text);
    if (!IsSyncMaster()) return;
    for (const auto& target : FetchSyncTargets(phone_->instanceCode)) {
        if (target) target->SendInputString(text);
    }
}

bool PadForm::CopyWithinLimit(PadControl& session, const std::string& text) {
    if (text.size() > session.PasteLimit()) return false;
    session.CopyToRemote(text);
    return true;
}

void PadForm::TellPasteTooLong() {
    OpenMsgBox(GetHWND(), nullptr, kPasteTooLongText, L"系统提示", L"STRING_OK", true, L"", false);
}

void PadForm::PasteText(const char* text, int length) {
    if (text == nullptr || length <= 0) return;
    bool refused = false;
    if (session_) refused = !CopyWithinLimit(*session_, std::string(text, static_cast<size_t>(length)));
    if (!BroadcastText(text, length)) refused = true;
    if (refused) TellPasteTooLong();
}

bool PadForm::BroadcastText(const char* text, int length) {
    if (text == nullptr || length <= 0 || !IsSyncMaster()) return true;
    const std::string copy(text, static_cast<size_t>(length));
    bool allTaken = true;
    for (const auto& target : FetchSyncTargets(phone_->instanceCode)) {
        if (target && !CopyWithinLimit(*target, copy)) allTaken = false;
    }
    return allTaken;
}

void PadForm::PasteOrdered(const std::vector<std::string>& texts) {
    if (texts.empty()) return;
    bool refused = false;
    if (!IsSyncMaster()) {
        if (session_) refused = !CopyWithinLimit(*session_, texts[0]);
    } else {
        // An empty code leaves no phone out: the own phone takes its line when it is ticked.
        const SessionList phones = FetchSyncTargets(std::string());
        for (size_t j = 0; j < phones.size() && j < texts.size(); ++j) {
            if (phones[j] && !CopyWithinLimit(*phones[j], texts[j])) refused = true;
        }
    }
    if (refused) TellPasteTooLong();
}

void PadForm::RecordSyncInput(InputRecord& record) {
    StartSyncReplayTimer();
    sync_.Record(record, NowMs());
}

void PadForm::StartSyncReplayTimer() {
    if (syncTimer_) return;
    syncTimer_ = std::make_shared<int>(SyncRecorder::kTimerId);
    ui::TimerManager::GetInstance()->AddCancelableTimer(
        std::weak_ptr<int>(syncTimer_), ToWeakCallback([this] { OnSyncReplayTimer(SyncRecorder::kTimerId); }),
        SyncRecorder::kTimerPeriodMs);
}

void PadForm::StopSyncReplayTimer() { syncTimer_.reset(); }

void PadForm::OnSyncReplayTimer(int timerId) {
    if (timerId != SyncRecorder::kTimerId || !sync_.Due(NowMs())) return;
    sync_.HandOver(FetchSyncTargets(phone_->instanceCode), UserSettings::GetInstance().syncDelayTime);
}

bool PadForm::IsSyncReplayBusy() {
    if (!sync_.Empty()) return true;
    // The owner knows which other phones are ticked (and on the current page when that
    // setting is on): the same list a hand-over goes to.
    for (const auto& target : FetchSyncTargets(phone_->instanceCode)) {
        if (target && target->HasQueuedInput()) return true;
    }
    return false;
}

void PadForm::CloseWithCheck() {
    if (!IsSyncReplayBusy()) {
        Close(1);
        return;
    }
    OpenMsgBox(GetHWND(), ToWeakCallback([this](MsgBoxResult result) {
                   if (result & MB_YES) Close(1);
               }),
               L"有延时同步任务未完成，确定关闭？", L"系统提示", L"确定", false, L"取消", false);
}
