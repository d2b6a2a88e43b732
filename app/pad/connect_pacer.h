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
// - a restart after failed ones waits 1 s, doubling up to 30 s, each wait spread at random
//   by up to a quarter either way;
// - at most kInFlight attempts run at once (from the start until the first picture, the
//   error or the stop); the others wait their turn, the sessions on show first (a phone
//   window, then a tile of the shown page), then in the order they asked.
// A turn given to a waiting session is posted to the misc thread, so no session's start
// runs under another session's lock. An attempt that neither ends nor fails gives its
// place back after kLeaseUs, so a peer that never answers cannot hold the others back.
class ConnectPacer {
public:
    static constexpr int kInFlight = 10;
    static constexpr std::int64_t kLeaseUs = 30'000'000;
    static constexpr std::int64_t kFirstWaitUs = 1'000'000;
    static constexpr std::int64_t kLastWaitUs = 30'000'000;

    // How a session ranks for a turn: lower goes first.
    enum Rank : int { kRankWindow = 0, kRankShown = 1, kRankHidden = 2 };

    static ConnectPacer& Get();

    // The wait before the restart that follows `failed` failed ones in a row (1 or more).
    std::int64_t RestartWaitUs(int failed);
    // Seeds the engine the spread is drawn from.
    void Seed(std::uint32_t seed);

    // Asks for a turn for the attempt of `session` (its identity only), ranked by `rank`,
    // read under the pacer's lock whenever turns are handed out (so it must only read
    // atomics). True: the attempt holds a place and goes now (also when it held one
    // already). False: it waits; `turn` is posted to the misc thread when its turn comes,
    // and the attempt then holds its place.
    bool Enter(const void* session, std::function<int()> rank, std::function<void()> turn);
    // The attempt ended, or its wait was given up: its place or its wait goes.
    void Leave(const void* session);

    int InFlight() const;
    int Waiting() const;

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
    void ArmLeaseTimerLocked(nbase::TaskClock::time_point now);

    mutable std::mutex mutex_;
    std::vector<Place> places_;
    std::vector<Waiter> waiters_;
    std::uint64_t nextOrder_ = 0;
    std::optional<nbase::TaskClock::time_point> leaseTimerAt_;
    std::mutex engineMutex_;
    std::minstd_rand engine_{std::random_device{}()};
};
