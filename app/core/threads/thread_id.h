#pragma once

#include <array>
#include <string_view>

// The ids under which the client's threads accept posted closures (TaskThreads).
enum ThreadId : int {
    kThreadUI = 0,          // every window, control, UI timer and message box
    kThreadTimer = 1,       // delayed and repeated background tasks
    kThreadNet = 2,         // service API calls and their reply handlers
    kThreadMisc = 3,        // screenshot requests and their polling, preview-page sessions
    kThreadHttp = 4,        // object-storage transfers and file downloads
    kThreadHttpImage1 = 5,  // URL image loads, in turn with the next one
    kThreadHttpImage2 = 6,
};

// The thread names, by id.
inline constexpr std::array<std::string_view, 7> kThreadNames = {
    "MainThread", "timer thread", "net thread", "misc thread",
    "http thread", "httpimage thread 1", "httpimage thread 2",
};

constexpr std::string_view ThreadName(ThreadId id) { return kThreadNames.at(id); }

// The workers in the order they are started (and stopped); the UI thread comes first.
inline constexpr std::array<ThreadId, 6> kWorkerStartOrder = {
    kThreadNet, kThreadMisc, kThreadTimer, kThreadHttp, kThreadHttpImage1, kThreadHttpImage2,
};
