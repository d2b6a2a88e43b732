#include "pad/connect_pacer.h"

#include <algorithm>

#include "core/threads/thread_id.h"
#include "core/util/core_log.h"
#include "ui/base/task_threads.h"

ConnectPacer& ConnectPacer::Get() {
    // Never destroyed: sessions may still leave while the process exits.
    static auto* pacer = new ConnectPacer;
    return *pacer;
}

std::int64_t ConnectPacer::RestartWaitUs(int failed) {
    if (failed <= 0) {
        // The first restart after a picture: soon, but not at the same instant as every
        // other session the outage cut (of this client and of the others).
        std::lock_guard lock(engineMutex_);
        std::uniform_int_distribution<std::int64_t> spread(0, firstRestartSpreadUs_);
        return spread(engine_);
    }
    const int doublings = std::clamp(failed - 1, 0, 5);
    const std::int64_t wait = std::min(kFirstWaitUs << doublings, kLastWaitUs);
    std::uniform_int_distribution<std::int64_t> spread(wait - wait / 4, wait + wait / 4);
    std::lock_guard lock(engineMutex_);
    return spread(engine_);
}

void ConnectPacer::Seed(std::uint32_t seed) {
    std::lock_guard lock(engineMutex_);
    engine_.seed(seed);
}

bool ConnectPacer::Enter(const void* session, std::function<int()> rank, std::function<void()> turn) {
    std::vector<Turn> turns;
    bool now = false;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(resting_, [&](const Turn& r) { return r.session == session; });
        if (std::any_of(places_.begin(), places_.end(), [&](const Place& p) { return p.session == session; })) {
            return true;
        }
        auto waiting =
            std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& w) { return w.session == session; });
        if (waiting != waiters_.end()) {
            // Asked again while waiting: the newest turn is the one that counts; the place in
            // the line is kept.
            waiting->rank = std::move(rank);
            waiting->turn = std::move(turn);
        } else {
            waiters_.push_back({session, nextOrder_++, std::move(rank), std::move(turn)});
        }
        turns = TakeTurnsLocked(nbase::TaskClock::now());
        // Placed at once: the caller goes on itself rather than by a posted turn.
        const auto own = std::find_if(turns.begin(), turns.end(), [&](const Turn& t) { return t.session == session; });
        if (own != turns.end()) {
            now = true;
            turns.erase(own);
        }
    }
    PostTurns(std::move(turns));
    return now;
}

void ConnectPacer::Leave(const void* session) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(places_, [&](const Place& p) { return p.session == session; });
        std::erase_if(waiters_, [&](const Waiter& w) { return w.session == session; });
        std::erase_if(resting_, [&](const Turn& r) { return r.session == session; });
    }
    Pump();
}

void ConnectPacer::Rest(const void* session, std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    std::erase_if(resting_, [&](const Turn& r) { return r.session == session; });
    resting_.push_back({session, std::move(wake)});
}

void ConnectPacer::Answered(const void* session) {
    std::vector<Turn> woken;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(places_, [&](const Place& p) { return p.session == session; });
        std::erase_if(waiters_, [&](const Waiter& w) { return w.session == session; });
        woken.swap(resting_);
    }
    for (Turn& w : woken) {
        if (w.session == session) continue;
        if (!nbase::TaskThreads::Post(kThreadMisc, std::move(w.turn))) {
            CoreLog(kCoreLogWarning, "ConnectPacer: the misc thread is gone; a resting session was not woken");
        }
    }
    Pump();
}

int ConnectPacer::InFlight() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(places_.size());
}

int ConnectPacer::Waiting() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(waiters_.size());
}

int ConnectPacer::Resting() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(resting_.size());
}

void ConnectPacer::SetPace(int perSecond, int burst, std::int64_t firstRestartSpreadUs) {
    {
        std::lock_guard lock(mutex_);
        spacingUs_ = std::max<std::int64_t>(1'000'000 / std::max(perSecond, 1), 1);
        burst_ = std::max(burst, 1);
    }
    {
        std::lock_guard lock(engineMutex_);
        firstRestartSpreadUs_ = std::max<std::int64_t>(firstRestartSpreadUs, 0);
    }
    ForgetStarts();
}

void ConnectPacer::ForgetStarts() {
    {
        std::lock_guard lock(mutex_);
        creditUs_ = burst_ * spacingUs_;
        refilledAt_.reset();
        // A timer armed on a misc thread that has gone since would never fire, and would keep
        // the next one from being armed: the turns are handed out afresh and a timer armed
        // anew (should the old one still fire, it only hands out the turns that are due).
        timerAt_.reset();
    }
    Pump();
}

void ConnectPacer::Pump() {
    std::vector<Turn> turns;
    {
        std::lock_guard lock(mutex_);
        turns = TakeTurnsLocked(nbase::TaskClock::now());
    }
    PostTurns(std::move(turns));
}

void ConnectPacer::PostTurns(std::vector<Turn> turns) {
    for (Turn& t : turns) {
        if (nbase::TaskThreads::Post(kThreadMisc, std::move(t.turn))) continue;
        CoreLog(kCoreLogWarning, "ConnectPacer: the misc thread is gone; a connection turn was dropped");
        std::lock_guard lock(mutex_);
        std::erase_if(places_, [&](const Place& p) { return p.session == t.session; });
    }
}

std::vector<ConnectPacer::Turn> ConnectPacer::TakeTurnsLocked(nbase::TaskClock::time_point now) {
    std::erase_if(places_, [&](const Place& p) { return now - p.since >= nbase::TaskClock::duration(kLeaseUs); });
    RefillLocked(now);
    std::vector<Turn> turns;
    while (static_cast<int>(places_.size()) < kInFlight && !waiters_.empty() && creditUs_ >= spacingUs_) {
        auto best = waiters_.begin();
        int bestRank = best->rank ? best->rank() : kRankHidden;
        for (auto it = std::next(waiters_.begin()); it != waiters_.end(); ++it) {
            const int rank = it->rank ? it->rank() : kRankHidden;
            if (rank < bestRank || (rank == bestRank && it->order < best->order)) {
                best = it;
                bestRank = rank;
            }
        }
        creditUs_ -= spacingUs_;
        places_.push_back({best->session, now});
        turns.push_back({best->session, std::move(best->turn)});
        waiters_.erase(best);
    }
    ArmTimerLocked(now);
    return turns;
}

void ConnectPacer::RefillLocked(nbase::TaskClock::time_point now) {
    if (refilledAt_ && now > *refilledAt_) {
        const auto gone = std::chrono::duration_cast<std::chrono::microseconds>(now - *refilledAt_).count();
        creditUs_ = std::min(creditUs_ + gone, burst_ * spacingUs_);
    }
    if (!refilledAt_ || now > *refilledAt_) refilledAt_ = now;
}

void ConnectPacer::ArmTimerLocked(nbase::TaskClock::time_point now) {
    // Only a line that waits needs places or credit to come.
    if (waiters_.empty()) return;
    std::optional<nbase::TaskClock::time_point> due;
    if (static_cast<int>(places_.size()) < kInFlight) {
        // Waiting for credit only.
        due = now + nbase::TaskClock::duration(std::max<std::int64_t>(spacingUs_ - creditUs_, 1));
    }
    if (!places_.empty()) {
        // The places of attempts that never end come free after their lease.
        auto oldest = places_.front().since;
        for (const Place& p : places_) oldest = std::min(oldest, p.since);
        const auto leaseEnd = oldest + nbase::TaskClock::duration(kLeaseUs);
        if (!due || leaseEnd < *due) due = leaseEnd;
    }
    if (!due) return;
    if (timerAt_ && *timerAt_ <= *due && *timerAt_ > now) return;
    timerAt_ = *due;
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(*due - now).count();
    nbase::TaskThreads::PostAfter(
        kThreadMisc,
        [] {
            ConnectPacer& pacer = Get();
            {
                std::lock_guard lock(pacer.mutex_);
                pacer.timerAt_.reset();
            }
            pacer.Pump();
        },
        std::max<std::int64_t>(wait, 0));
}
