#pragma once

#include <memory>
#include <mutex>

class SWDataSource;
class VideoDisplayWinBase;
namespace swdetail {
class PlayerCore;
}

// Plays one data source onto one display. Deleting it stops it.
class SWPlayer {
public:
    SWPlayer();
    ~SWPlayer();
    SWPlayer(const SWPlayer&) = delete;
    SWPlayer& operator=(const SWPlayer&) = delete;

    int getId() const;
    // The display before start (may be null).
    int setDisplay(VideoDisplayWinBase* display);
    // Moves the output: once it returns nothing reaches the old display any more.
    int changeDisplay(VideoDisplayWinBase* display);
    int setDataSource(std::shared_ptr<SWDataSource> source);
    std::shared_ptr<SWDataSource> getDataSource() const;
    int start();
    // Once it returns neither the display nor the source's listener hears from it again.
    int stop();

private:
    std::shared_ptr<swdetail::PlayerCore> core_;
    mutable std::mutex sourceMutex_;
    std::shared_ptr<SWDataSource> source_;
};
