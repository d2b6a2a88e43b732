#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/capture_interface.h"

namespace capture {

// A source that makes its frames instead of capturing them, so the SDK's capture path runs
// on a machine without a camera or a microphone: its own thread pushes a frame every
// 1/rate second from Start to Stop. Frame n carries n where its kind allows.
class SyntheticSource : public ICaptureSource, public std::enable_shared_from_this<SyntheticSource> {
public:
    ~SyntheticSource() override;

    int Start(std::shared_ptr<ICaptureNotify> notify) override;
    int Stop(std::shared_ptr<ICaptureNotify> notify) override;
    std::shared_ptr<CaptureFrameDesc> Describe(const uint8_t* data, int size) override;

protected:
    SyntheticSource(const CaptureFrameDesc& desc, int rate);
    // Frame `index` into frame (resized by the maker); false skips it. One call at a time.
    virtual bool Make(uint64_t index, std::vector<uint8_t>* frame) = 0;

private:
    // What the thread shares with the source. The thread holds it, not the source, so that
    // the source may go away inside a frame call (its last owner letting go there).
    struct Core {
        std::mutex mu;
        std::condition_variable wake;
        std::weak_ptr<ICaptureNotify> notify;
        bool running = false;
        uint64_t generation = 0;  // a thread whose generation is past ends
    };
    static void Run(std::shared_ptr<Core> core, std::weak_ptr<SyntheticSource> source, uint64_t generation, int rate);
    // Ends the thread; the caller holds core_->mu and lets go before the returned thread is
    // joined.
    std::thread Halt();
    static void Finish(std::thread thread);

    const CaptureFrameDesc desc_;
    const int rate_;
    const std::shared_ptr<Core> core_ = std::make_shared<Core>();
    std::thread thread_;  // under core_->mu
    std::mutex make_;
};

// Camera pictures of type 1 to 5 at width x height (even sides): a dark picture with a
// white square (a quarter of the shorter side) in the top-left corner and the frame number
// as 16 bit blocks across the middle row (bright for a one, most significant bit first).
// Types 4 and 5 are those pictures encoded as H.264 (libx264) and JPEG. Null for another
// type or a size or rate out of range.
std::shared_ptr<ICaptureSource> CreateSyntheticCamera(emCAPTURE_TYPE type, int width, int height, int frameRate);

// Microphone frames: type 6 a 440 Hz tone, interleaved, in U8, S16 or S32 at the rate and
// channel count given, sampleRate / frameRate samples a frame; types 7 to 9 opaque packets
// of 160 bytes (the frame number, then a fixed filler) described with the rate and
// channels given. Null for another type or a value out of range.
std::shared_ptr<ICaptureSource> CreateSyntheticMicrophone(emCAPTURE_TYPE type, int sampleFormat, int sampleRate,
                                                          int channels, int frameRate = 50);

// Where the synthetic camera puts its marker and its counter, for those reading its pictures
// back from luma (I420 or NV12 Y plane).
int SyntheticMarkerSide(int width, int height);
// The number the counter blocks of a synthetic picture show; -1 when they cannot be read.
int SyntheticFrameNumber(const uint8_t* luma, int stride, int width, int height);

}  // namespace capture
