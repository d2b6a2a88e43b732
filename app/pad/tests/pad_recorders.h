#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/threads/misc_thread.h"
#include "core/threads/thread_id.h"
#include "pad/connect_pacer.h"
#include "pad/pad_window.h"
#include "pad/preview_tile.h"
#include "pad/video_frame_render.h"
#include "ui/base/task_threads.h"

// A phone window as the sessions see it, recording what they ask of it.
class RecordingWindow : public IPadWindow {
public:
    VideoFrameRender* GetVideoDisplay() override { return display; }
    ui::HWND GetWindowHandle() override { return reinterpret_cast<ui::HWND>(this); }
    int GetOrientation() override { return orientation; }
    int GetQualityLevel() override { return qualityLevel; }
    void ShowDelay(int ms) override { Record("delay " + std::to_string(ms)); }
    void ShowSessionError(int code) override { Record("error " + std::to_string(code)); }
    void PostStateChange(int rotation) override { Record("rotation " + std::to_string(rotation)); }
    void SetLocalClipboard(const std::string& text) override { Record("clipboard " + text); }

    std::vector<std::string> calls() {
        std::lock_guard lock(mutex);
        return log;
    }

    VideoFrameRender* display = nullptr;
    int orientation = 1;
    std::atomic<int> qualityLevel{0};

private:
    void Record(std::string line) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(line));
    }
    std::mutex mutex;
    std::vector<std::string> log;
};

// A preview tile as the sessions see it.
class RecordingTile : public IPreviewTile {
public:
    VideoFrameRender* GetVideoDisplay() override { return display; }
    void SetOrientation(int direction) override { orientation = direction; }
    void SetTileSize(int, int, int) override {}
    void RefreshInfo() override { ++infoRefreshes; }
    void RefreshSyncState() override { ++syncRefreshes; }

    VideoFrameRender* display = nullptr;
    std::atomic<int> orientation{1};
    std::atomic<int> infoRefreshes{0};
    std::atomic<int> syncRefreshes{0};
};

// The client's UI and misc threads for a test, with a wait for both to run dry.
// For the tests of other behaviour than the pace of connections: every start goes at once
// and a restart after a picture too, as long as it lives; then the program's pace again.
class UnpacedStarts {
public:
    UnpacedStarts() { ConnectPacer::Get().SetPace(1'000'000, 1'000'000, 0); }
    ~UnpacedStarts() { ConnectPacer::Get().SetPace(ConnectPacer::kStartsPerSecond, ConnectPacer::kStartBurst); }
    UnpacedStarts(const UnpacedStarts&) = delete;
    UnpacedStarts& operator=(const UnpacedStarts&) = delete;
};

class SessionThreads {
public:
    SessionThreads() {
        for (ThreadId id : {kThreadUI, kThreadMisc}) {
            auto worker = std::make_unique<MiscThread>(id, std::string(ThreadName(id)));
            worker->Start();
            workers_.push_back(std::move(worker));
        }
    }
    ~SessionThreads() { workers_.clear(); }
    bool Settle() { return nbase::TaskThreads::GetRegistry().WaitForIdle(std::chrono::seconds(5)); }

private:
    std::vector<std::unique_ptr<MiscThread>> workers_;
};
