#pragma once

#include <memory>

#include "streaming/sw_types.h"

class SWDataSourceListener;
namespace swdetail {
class SourceCore;
}

// A phone's stream as the library receives it: login, play and quality settings, the
// user's input going up, and the listener its events come back to. Calls from any thread.
class SWDataSource {
public:
    SWDataSource(const SWDataSource&) = delete;
    SWDataSource& operator=(const SWDataSource&) = delete;
    virtual ~SWDataSource();

    int setLoginParams(const char* host, int port, int userId, const char* sessionId, const char* instanceCode,
                       int p2p);
    int setPlayParams(const char* url, int a, int b, int c, int d, int e, int f, int g, int h, int i, int j,
                      int playMode, int k);
    // `mode` (always 2 from the client), width, height, fps and kbit/s of the pictures.
    int setVideoLevel(int mode, int reserved1, int width, int height, int reserved2, int kbps, int fps);
    int setBusinessType(int type);
    int setReconnectable(bool on);
    int setAutoControlVideoQuality(int on);
    int setKeyboardParams(int what, int value);

    // Remote pixels; action 0 down, 1 up, 2 move.
    int sendTouchEvent(int action, int count, int* xs, int* ys, float* pressures);
    // Action 1 down, 2 up, 3 both.
    int sendKeyEvent(int action, int code);
    int sendInputString(const char* text, int length);
    int copyToRemote(const char* text, int length, bool notify);
    // 0 no pictures, 1 pictures, 3 pictures and sound.
    int screenCast(int mode);
    int sendInputAccelerometer(float x, float y, float z);
    int sendInputGyro(float x, float y, float z);
    int sendInputGravity(float x, float y, float z);
    // 3 is the upside-down rotation.
    int getScreenRotation();
    // 0 with a result in `level`.
    int getVideoLevelResult(VideoLevel* level);

    // Ends the stream's events: once it returns nothing reaches the listener any more.
    int stop();

    const std::shared_ptr<swdetail::SourceCore>& core() const { return core_; }

protected:
    SWDataSource(int playerId, SWDataSourceListener* listener);

private:
    std::shared_ptr<swdetail::SourceCore> core_;
};

// The WebRTC stream of one player.
class SWDataSourceWebrtc : public SWDataSource {
public:
    SWDataSourceWebrtc(int playerId, SWDataSourceListener* listener) : SWDataSource(playerId, listener) {}
};
