#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "ui/base/task_clock.h"

// Paces the phone sessions' connection attempts across the program, so that a service
// coming back from an outage meets neither every client's sessions at the same instants
// nor all of one client's at once:
// - the first restart after a picture waits up to kFirstRestartSpreadUs, drawn at random;
//   a restart after failed ones waits 1 s, doubling up to 30 s, each wait spread at random
//   by up to a quarter either way;
// - attempts begin at most kStartsPerSecond a second, with a burst of kStartBurst at most
//   (a token bucket), so no second of the service meets more than kMostStartsInASecond
//   of them, however fast the service refuses them;
// - at most kInFlight attempts run at once (from the start until the first picture, the
//   error or the stop); an attempt that ends early gives back its place, never its start;
// - the attempts that wait their turn go the sessions on show first (a phone window, then
//   a tile of the shown page), then in the order they asked.
// An attempt of an in-house phone makes two connections (the phone-connect request and
// the control channel), so kStartsPerSecond keeps them under 30 a second. The attempts in
// flight when a stopped service resumes open their control channels together, on top of
// the rate: kInFlight stays small so that second too stays under 30.
// - a session waiting out its back-off rests: the first picture of any session's attempt
//   (the service is back) wakes every resting one, whose starts then take their turns as
//   any, so the phones come back within seconds of the service rather than at the end of
//   waits of up to 30 s.
// A turn given to a waiting session is posted to the misc thread, so no session's start
// runs under another session's lock. An attempt that neither ends nor fails gives its
// place back after kLeaseUs, so a peer that never answers cannot hold the others back.
class ConnectPacer {
public:
    static constexpr int kInFlight = 4;
    static constexpr std::int64_t kLeaseUs = 30'000'000;
    static constexpr std::int64_t kFirstWaitUs = 1'000'000;
    static constexpr std::int64_t kLastWaitUs = 30'000'000;
    static constexpr std::int64_t kFirstRestartSpreadUs = 250'000;
    static constexpr int kStartsPerSecond = 12;
    static constexpr int kStartBurst = 1;
    static constexpr int kMostStartsInASecond = kStartsPerSecond + kStartBurst - 1;

    // How a session ranks for a turn: lower goes first.
    enum Rank : int { kRankWindow = 0, kRankShown = 1, kRankHidden = 2 };

    static ConnectPacer& Get();

    // The wait before the restart that follows `failed` failed ones in a row (0: the first
    // one after a picture).
    std::int64_t RestartWaitUs(int failed);
    // Seeds the engine the spread is drawn from.
    void Seed(std::uint32_t seed);

    // Asks for a turn for the attempt of `session` (its identity only), ranked by `rank`,
    // read under the pacer's lock whenever turns are handed out (so it must only read
    // atomics). True: the attempt holds a place and goes now (also when it held one
    // already). False: it waits; `turn` is posted to the misc thread when its turn comes,
    // and the attempt then holds its place.
    bool Enter(const void* session, std::function<int()> rank, std::function<void()> turn);
    // The attempt ended, or its wait was given up: its place, its wait or its rest goes.
    void Leave(const void* session);
    // `session` waits out its back-off; `wake` is posted to the misc thread when an attempt
    // of another session answers first (it must then start the session, if still due).
    void Rest(const void* session, std::function<void()> wake);
    // An attempt of `session` got its picture: its place goes, and the resting sessions wake.
    void Answered(const void* session);

    int InFlight() const;
    int Waiting() const;
    int Resting() const;
    // Forgets the starts made so far and the timer armed for the next turns, as a program
    // that just began, whose misc thread may be a new one (the places and the waiting turns
    // stay).
    void ForgetStarts();
    // The pace of starts: `perSecond` a second with a burst of `burst`, the first restart
    // after a picture within `firstRestartSpreadUs` (the program's is kStartsPerSecond,
    // kStartBurst and kFirstRestartSpreadUs; tests of other behaviour lift it). Forgets the
    // starts made so far.
    void SetPace(int perSecond, int burst, std::int64_t firstRestartSpreadUs = kFirstRestartSpreadUs);

private:
    struct Place {
        const void* session;
        nbase::TaskClock::time_point since;
    };
    struct Waiter {
        const void* session;
        std::uint64_t order;
        std::function<int()> rank;
        std::function<void()> turn;
    };

    struct Turn {
        const void* session;
        std::function<void()> turn;
    };

    // Hands free places to the best waiters and posts their turns (outside the lock).
    void Pump();
    // Under the lock: drops the places held past their lease, fills the free ones and
    // returns the turns to post, in the order they were given.
    std::vector<Turn> TakeTurnsLocked(nbase::TaskClock::time_point now);
    // Posts each turn to the misc thread; a turn that cannot go gives its place back.
    void PostTurns(std::vector<Turn> turns);
    // Tops up the start credit by the time gone since the last top-up.
    void RefillLocked(nbase::TaskClock::time_point now);
    // Arms the timer that hands out turns again: when a place's lease runs out, or when the
    // next start's credit is there.
    void ArmTimerLocked(nbase::TaskClock::time_point now);

    mutable std::mutex mutex_;
    std::vector<Place> places_;
    std::vector<Waiter> waiters_;
    std::vector<Turn> resting_;
    std::uint64_t nextOrder_ = 0;
    std::optional<nbase::TaskClock::time_point> timerAt_;
    // Start credit in microseconds: a start costs spacingUs_, time adds it back up to the
    // burst's worth.
    std::int64_t spacingUs_ = 1'000'000 / kStartsPerSecond;
    int burst_ = kStartBurst;
    std::int64_t firstRestartSpreadUs_ = kFirstRestartSpreadUs;  // under engineMutex_
    std::int64_t creditUs_ = kStartBurst * spacingUs_;
    std::optional<nbase::TaskClock::time_point> refilledAt_;
    std::mutex engineMutex_;
    std::minstd_rand engine_{std::random_device{}()};
};
