#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "corelink/corelink.h"
#include "skysdk/export.h"

// The capture library's types, as far as the phone's interface names them. The
// program hands capture sources over as they are; only the capture layer defines them.
namespace capture {
class ICaptureSource;
struct CameraEncodeParam;
enum emCAPTURE_TYPE : int;
}  // namespace capture

// What the phone asks the desktop while it turns local input into phone input.
namespace os {
class InputSeam;
}  // namespace os

// handset: the SDK's phone library. One phone object per cloud-phone session: it checks
// and copies the program's records, drives one corelink session, decodes and outputs the
// phone's video and sound on a decode thread of its own, and calls the program back
// through IQVPhoneNotic.
namespace handset {

// Records shared with the session layer.
using corelink::QV_VIDEO_FORMAT_H264;
using corelink::QV_VIDEO_FORMAT_H265;
using corelink::QvIspInfo;
using corelink::QvLogParam;
using corelink::QvVideoParam;

// The SDK's version text, logged once per process and handed to every session.
inline constexpr const char* kSdkVersion = "1.7.0";

// Media status codes raised through IQVPhoneNotic::OnStatusNotic; the session layer's
// own codes (corelink::QvStatusCode) come the same way.
enum QvMediaStatusCode : int32_t {
    QV_VIDEO_DECODE_INIT_FAILED = 60703001,
    QV_VIDEO_FORMAT_NOT_SUPPORTED = 60703002,
    QV_VIDEO_PLAY_START_FAILED = 60704001,
    QV_AUDIO_FORMAT_NOT_SUPPORTED = 60705001,
    QV_AUDIO_DECODE_INIT_FAILED = 60705002,
    QV_AUDIO_PLAY_START_FAILED = 60706001,
};

// The key code GetAndroidKeyCodeWithWinKey gives for a key without one.
inline constexpr uint8_t QV_NO_ANDROID_KEY = 0xF0;

// The records below cross the library boundary: every field keeps its order, width and
// signedness, pinned by the static_asserts after each.

// The account and instance keys. Texts are zero-terminated within their arrays; a text
// that fills its whole array is read as its first 255 characters.
struct QvDataParam {
    char apiUrl[256] = {};           // base address of the SDK service; must not be empty
    char userId[256] = {};           // user id of the SDK account
    char accessKey[256] = {};        // access key of the SDK account
    char accessSecretKey[256] = {};  // access secret of the SDK account
    char instanceNo[256] = {};       // the cloud phone's instance code
    int32_t reserved = 0;            // passed to the session unchanged
    int32_t streamMode = 1;          // the initial input mode, 1 or 2
};
static_assert(offsetof(QvDataParam, userId) == 256);
static_assert(offsetof(QvDataParam, accessKey) == 512);
static_assert(offsetof(QvDataParam, accessSecretKey) == 768);
static_assert(offsetof(QvDataParam, instanceNo) == 1024);
static_assert(offsetof(QvDataParam, reserved) == 1280);
static_assert(offsetof(QvDataParam, streamMode) == 1284);
static_assert(sizeof(QvDataParam) == 1288);

// The requested video stream: {format, width, height, fps, bitrate}.
static_assert(offsetof(QvVideoParam, format) == 0 && sizeof(QvVideoParam::format) == 4);
static_assert(offsetof(QvVideoParam, width) == 4 && sizeof(QvVideoParam::width) == 2);
static_assert(offsetof(QvVideoParam, height) == 6 && sizeof(QvVideoParam::height) == 2);
static_assert(offsetof(QvVideoParam, fps) == 8 && sizeof(QvVideoParam::fps) == 2);
static_assert(offsetof(QvVideoParam, bitrate) == 12 && sizeof(QvVideoParam::bitrate) == 4);
static_assert(sizeof(QvVideoParam) == 16);

// Connection behaviour; the session layer checks the values.
struct QvSysParam {
    bool reconnect = true;               // reconnect the control channel after a loss
    int32_t wsTimeoutMs = 5000;          // websocket connect time-out
    int32_t reconnectIntervalMs = 3000;  // pause between reconnects
    bool secure = true;                  // true wss://, false ws://
    int32_t httpTimeoutA = 5000;         // HTTP connect time-out, ms
    int32_t httpTimeoutB = 5000;         // HTTP total time-out, ms
};
static_assert(sizeof(bool) == 1);
static_assert(offsetof(QvSysParam, wsTimeoutMs) == 4);
static_assert(offsetof(QvSysParam, reconnectIntervalMs) == 8);
static_assert(offsetof(QvSysParam, secure) == 12);
static_assert(offsetof(QvSysParam, httpTimeoutA) == 16);
static_assert(offsetof(QvSysParam, httpTimeoutB) == 20);
static_assert(sizeof(QvSysParam) == 24);

// How media leave the SDK.
struct QVOutParam {
    bool showMode = true;         // true: drawn into StartShow's window; false: OnVideoFrameNotic
    int32_t decodeMode = 0;       // 0 automatic, 1 hardware, 2 software
    int32_t outPixelFormat = 4;   // codec pixel format of the pictures handed over (showMode false)
    bool playAudio = true;        // true: played by the SDK; false: OnAudioFrameNotic
    uint16_t audioPlayArg1 = 16;  // passed to the sound output's set-up
    uint16_t audioPlayArg2 = 8;   // passed to the sound output's set-up
    bool audioOff = true;         // true: received sound is dropped; SendPlayControl changes it
};
static_assert(offsetof(QVOutParam, decodeMode) == 4);
static_assert(offsetof(QVOutParam, outPixelFormat) == 8);
static_assert(offsetof(QVOutParam, playAudio) == 12);
static_assert(offsetof(QVOutParam, audioPlayArg1) == 14 && sizeof(QVOutParam::audioPlayArg1) == 2);
static_assert(offsetof(QVOutParam, audioPlayArg2) == 16 && sizeof(QVOutParam::audioPlayArg2) == 2);
static_assert(offsetof(QVOutParam, audioOff) == 18);
static_assert(sizeof(QVOutParam) == 20);

// A view rectangle in window pixels.
struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
static_assert(sizeof(RECT) == 16);

// When a picture was taken and handled, all on the wall clock in microseconds since 1970: the
// phone stamps its capture on that clock (in whole milliseconds), so its stamp and this
// machine's readings compare directly when both run on one machine or synchronised ones.
struct QvFrameTime {
    int64_t captureUs = 0;   // the phone's capture stamp; 0 when the packet had none
    int64_t sequence = -1;   // the phone's frame number
    int64_t receivedUs = 0;  // the packet reached the phone object
    int64_t decodedUs = 0;   // the decoder gave the picture out
};

// A decoded picture not yet written out (showMode false, output pixel format 1, BGRA), for a
// program that keeps pictures in buffers of its own: it has the picture scaled and converted
// straight into one of them instead of copying it out of the SDK's. Valid only during the call
// that hands it over.
class QvPicture {
public:
    // The picture as written: the output record's size (the show size when one was set).
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Writes the picture as BGRA rows of Width() * 4 bytes into `dst`, which holds `size`
    // bytes; false when it is too small or the picture could not be written.
    virtual bool WriteTo(char* dst, int size) const = 0;
    // Whether the picture can be written a band of rows at a time, by several threads at once.
    virtual bool WritesRows() const { return false; }
    // Writes rows [firstRow, firstRow + rows) as WriteTo would, at their place in `dst`, which
    // holds the whole picture (`size` bytes); bands written apart make the picture WriteTo
    // writes. May be called from several threads at once during the call that hands the
    // picture over. False when the rows are out of range or the picture cannot be written so.
    virtual bool WriteRowsTo(char* /*dst*/, int /*size*/, int /*firstRow*/, int /*rows*/) const { return false; }

protected:
    ~QvPicture() = default;
};

// The wall clock as QvFrameTime keeps it.
SKYSDK_API int64_t QvWallClockUs();

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"  // the empty defaults name what they get

// The phone's events, implemented by the program. Calls come on the SDK's threads (the
// control channel's, the HTTP thread, or the phone's decode thread), never on the
// caller's thread and never under one of the phone's locks. Texts and buffers are valid
// only during the call.
class SKYSDK_API IQVPhoneNotic {
public:
    virtual void OnStatusNotic(int code, const char* msg) = 0;
    virtual void OnServerErrorNotic(int code, const char* msg, void* data) = 0;
    virtual void OnPlayNotic(int audioResult, int videoResult, int sampleRate, int channels, int width, int height,
                             int bitrate, int fps, int rotation) = 0;
    virtual void OnScreenNotic(int width, int height, int bitrate, int fps, int rotation) = 0;
    virtual void OnMsgTransResNotic(int code, const char* service, const char* msg) {}
    virtual void OnCursorNotic(bool show) {}
    virtual void OnMsgTransReqNotic(const char* service, const char* msg) {}
    virtual void OnSensorNotic(int type, bool open) {}
    virtual void OnCopyNotic(const char* text) {}
    // One decoded picture in the output record's pixel format (showMode false).
    virtual void OnVideoFrameNotic(int width, int height, const char* data, int size) {}
    // The same picture with its times; the SDK calls this one, and by default it hands the
    // picture on without them.
    virtual void OnTimedVideoFrameNotic(int width, int height, const char* data, int size, const QvFrameTime& time) {
        OnVideoFrameNotic(width, height, data, size);
    }
    // The picture before it is written out, with its times: true when the program wrote it
    // where it wanted (QvPicture::WriteTo) and is done with it; false, the default, has the SDK
    // write it into its own buffer and call OnTimedVideoFrameNotic.
    virtual bool OnTimedVideoPictureNotic(const QvPicture& picture, const QvFrameTime& time) { return false; }
    // Decoded sound, interleaved (format 3: float), when the program plays it itself.
    virtual void OnAudioFrameNotic(int format, int sampleRate, int channels, const char* data, int size) {}
    virtual void OnAvPlayResNotic(int code, const char* msg) {}
    virtual void OnAvConfResNotic(int code, const char* msg, int fps, int bitrate, int width, int height) {}
    // The stream's picture size changed; later pictures have the new size.
    virtual void OnVideoSizeNotic(int width, int height) {}
    virtual void OnMicNotic(bool open, int sampleRate) {}
    virtual void OnCameraNotic(int cameraType, bool open, int width, int height) {}
    virtual void OnSetRotationResNotic(int code) {}
    virtual void OnIspListNotic(const QvIspInfo* list, unsigned count) {}
    virtual void OnDelayNotic(int delayMs) {}
    virtual ~IQVPhoneNotic() = default;
};

#pragma GCC diagnostic pop

// One cloud phone. The program's order: CreateQVPhone, Init, Start; StartOut (or
// StartShow) once OnPlayNotic reported a playable video stream; input while it plays;
// Uninit before it drops the object (a new Init may follow). Every int result is 0 for
// success and -1 for failure, except Init, which passes on the session's non-zero result.
class SKYSDK_API IHandset {
public:
    IHandset() = default;
    IHandset(const IHandset&) = default;
    IHandset& operator=(const IHandset&) = default;
    virtual ~IHandset();

    // A new phone object, idle. The first call in the process logs the SDK's version.
    static std::shared_ptr<IHandset> CreateQVPhone();

    // Sets the SDK's process-wide logger and crash dump (ICorelink::SetLogParam): the
    // record's level, folder, file name, file size, flag and file count, in that order.
    // Null stands for the defaults (a default-constructed QvLogParam). Texts that fill
    // their whole array without a terminating zero are cut to 255 characters. May be
    // called before any phone exists, and again to replace the set-up.
    static void SetLogParam(const QvLogParam* param);

    // The phone's key code of a Windows virtual key, or QV_NO_ANDROID_KEY. Any thread,
    // any time.
    static uint8_t GetAndroidKeyCodeWithWinKey(uint8_t virtualKey);

    // Samples per channel of one microphone packet the capture set-up should deliver.
    static int GetMicCaptureSampleCount(capture::emCAPTURE_TYPE type, int sampleRate);

    // The desktop that phones created from now on ask whether Control is down and what an
    // input method committed in their window. Without one, Control reads as up and no
    // window has committed text. The program sets it once its display is up and clears it
    // before the display closes.
    static void SetInputSeam(std::shared_ptr<os::InputSeam> seam);

    // Records may be null (defaults), except data. The records are copied at once.
    virtual int Init(std::shared_ptr<IQVPhoneNotic> notic, const QvDataParam* data, const QvVideoParam* video,
                     const QvSysParam* sys, const QVOutParam* out) = 0;
    // Ends the session; no callback comes after it returns, except when it is called from
    // inside a decode-thread callback, where the thread ends after that callback.
    virtual void Uninit() = 0;
    // Asks for the phone's connection; the play answer comes as OnPlayNotic.
    virtual int Start() = 0;
    // Draws the video into the window (showMode true). Called again, it changes only the
    // view rectangle and rotation (0 to 3).
    virtual int StartShow(const void* window, const RECT* viewRect, int rotation) = 0;
    // Hands decoded pictures to the program (showMode false).
    virtual int StartOut() = 0;
    // The size of the pictures handed to the program from now on (showMode false).
    virtual int SetShowSize(int width, int height) = 0;

    // Camera and microphone sources the phone's capture requests are fed from.
    virtual int SetVideoCapture(std::shared_ptr<capture::ICaptureSource> source,
                                const capture::CameraEncodeParam* params) = 0;
    virtual int SetAudioCapture(std::shared_ptr<capture::ICaptureSource> source) = 0;

    // Input to the phone. Touch actions: 0 down, 1 up, 2 move, 3 cancel.
    virtual int SendTouch(int action, int* xs, int* ys, int count) = 0;
    virtual int SendRawTouch(int action, int* xs, int* ys, int count) = 0;
    virtual void MapTouchPoints(int action, int* xs, int* ys, int* count) = 0;
    virtual int SendKey(bool down, int virtualKey) = 0;
    virtual int SendImeInput(unsigned message, uintptr_t wParam, intptr_t lParam, char* echo, unsigned echoSize) = 0;
    virtual int SendControlKey(int key) = 0;  // 0 home, 1 back, 2 menu
    virtual int SendVolume(bool up) = 0;
    virtual int SendLocation(float value1, float value2, float value3, float value4, float value5, float value6,
                             float value7, float value8) = 0;
    virtual int SendSensor(int type, float x, float y, float z) = 0;
    virtual int SendMsgTrans(const char* service, const char* msg) = 0;
    virtual int SendCopyString(const char* text) = 0;
    virtual int SendInputString(const char* text) = 0;
    virtual int SendPlayControl(bool play, bool audio) = 0;
    virtual int SetVideoParam(int fps, int bitrate, int width, int height) = 0;
    virtual int SetRotation(int rotation) = 0;
    virtual int SetInputMode(int mode) = 0;
    virtual int ChangeIsp(int ispCode) = 0;
};

}  // namespace handset
