#pragma once

#include <cstdint>
#include <memory>

// The capture library the SDK takes camera and microphone frames from: a source pushes each
// frame it captures, on its own thread, to the notify it was started with, and describes the
// frame when asked.
namespace capture {

// What a source captures. The numbers are fixed: the phone object chooses its encoder and
// the stream head by them.
enum emCAPTURE_TYPE : int {
    CAPTURE_TYPE_NV12 = 1,  // camera pictures, raw
    CAPTURE_TYPE_YUYV = 2,
    CAPTURE_TYPE_BGR24 = 3,
    CAPTURE_TYPE_H264 = 4,  // camera pictures, compressed: one access unit, Annex B
    CAPTURE_TYPE_JPEG = 5,  // one JPEG picture
    CAPTURE_TYPE_PCM = 6,   // microphone sound, raw and interleaved
    CAPTURE_TYPE_OPUS = 7,  // microphone sound already encoded, one packet a frame
    CAPTURE_TYPE_AAC = 8,
    CAPTURE_TYPE_PCMA = 9,
};

// One frame as its source describes it. Camera frames fill width and height, microphone
// frames sampleFormat (codec_interface::SampleFormat), sampleRate and channels.
struct CaptureFrameDesc {
    emCAPTURE_TYPE captureType = CAPTURE_TYPE_NV12;
    int width = 0;
    int height = 0;
    int sampleFormat = 0;
    int sampleRate = 0;
    int channels = 0;
};

// What the caller may set of the phone's camera encoding.
struct CameraEncodeParam {
    int bitrate = 1048576;  // bit/s
    int frameRate = 25;
    int keyInterval = 25;   // pictures from one key picture to the next
};

class ICaptureSource;

// Called on the source's thread for every captured frame; data is valid for the call only.
class ICaptureNotify {
public:
    virtual void OnCaptureData(std::shared_ptr<ICaptureSource> source, const uint8_t* data, int size) = 0;
    virtual ~ICaptureNotify() = default;
};

class ICaptureSource {
public:
    // Starts capturing into notify (held weakly: a notify that is gone gets nothing); a
    // source started again delivers to the new notify only. 0 on success.
    virtual int Start(std::shared_ptr<ICaptureNotify> notify) = 0;
    // Stops delivering to notify; once it returns no frame reaches notify, unless it is
    // called from inside the notify, where the frame under way is the last. 0 on success,
    // -1 when the source was not delivering to notify.
    virtual int Stop(std::shared_ptr<ICaptureNotify> notify) = 0;
    // The description of a frame this source delivered; null for bytes it cannot describe.
    virtual std::shared_ptr<CaptureFrameDesc> Describe(const uint8_t* data, int size) = 0;
    virtual ~ICaptureSource() = default;
};

}  // namespace capture
