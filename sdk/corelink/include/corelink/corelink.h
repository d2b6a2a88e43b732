#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "skysdk/export.h"

// corelink: one phone session of the SDK. It asks the SDK service for the phone's
// connection (gatepost), opens the phone's control channel (wirelane), passes the
// channel's events up through ICorelinkNotic and input down to the channel.
namespace corelink {

// Status codes raised through ICorelinkNotic::OnStatusNotic. The service's own codes
// (e.g. 60103013, 60102029) pass through unchanged with the service's text.
enum QvStatusCode : int32_t {
    QV_SUCCESS = 0,
    QV_WS_INIT_FAILED = 60701001,
    QV_WS_DISCONNECT = 60701002,
    QV_WS_CONNECTING = 60701003,
    QV_HTTP_PHONE_CONNECT_FAILED = 60702001,
    QV_HTTP_PHONE_CONNECT_NOT_200 = 60702002,
    QV_HTTP_REFRESH_SESSION_FAILED = 60702003,
    QV_HTTP_REFRESH_SESSION_NOT_200 = 60702004,
    // Service codes the session layer treats apart.
    QV_SESSION_EXPIRED = 60103013,
    QV_SERVER_ERROR = 60102029,
};

// The text of one of this library's codes above; "" for any other code.
SKYSDK_API const char* StatusText(int code);

inline constexpr int QV_VIDEO_FORMAT_H264 = 264;
inline constexpr int QV_VIDEO_FORMAT_H265 = 265;

// The code naming the phone-connect answer's main stream in ChangeIsp.
inline constexpr int QV_ISP_DEFAULT = 0x10000;

struct QvVideoParam {
    int32_t format = QV_VIDEO_FORMAT_H264;  // 264 or 265
    uint16_t width = 720;                   // 100 to 4096
    uint16_t height = 1280;                 // 100 to 4096
    uint16_t fps = 30;                      // at most 60
    int32_t bitrate = 2048;                 // kbit/s
};

struct QvDataSystemParam {
    uint8_t reconnect = 1;              // non-zero: the channel reconnects after a loss
    int32_t wsConnectTimeoutMs = 5000;  // 1000 to 30000
    int32_t reconnectIntervalMs = 3000; // 1000 to 60000 when reconnecting
    uint8_t secure = 1;                 // non-zero: wss://
    int32_t httpConnectTimeoutMs = 5000;  // 1000 to 30000
    int32_t httpTimeoutMs = 5000;         // 1000 to 60000
};

// One carrier line of a phone connection; valid only during the call that carries it.
struct QvIspInfo {
    int ispCode;        // 0 CHINA_MOBILE, 1 CHINA_TELECOM, 2 CHINA_UNICOM
    const char* label;  // the line's label as the service gave it
};

// The SDK's logging set-up for the whole process. Texts are zero-terminated within
// their arrays; the folder is also where the SDK's crash dumps go.
struct QvLogParam {
    int level = 20;              // lowest level written (0 trace ... 80 severe)
    char dir[256] = "./QVLog";   // log folder
    char name[256] = "QV_DATA";  // log file name
    int fileSize = 1024;         // size of one log file, KiB
    bool flag = false;           // handed to the logger unchanged (echo to standard error)
    int fileCount = 5;           // log files kept
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"  // the empty defaults name what they get

// The session's events, implemented one level up. Calls come on the HTTP thread
// (answers, carrier lines) or the websocket thread (everything else), never on the
// caller's thread. Texts and buffers are valid only during the call.
class SKYSDK_API ICorelinkNotic {
public:
    virtual void OnStatusNotic(int code, const char* msg) = 0;
    virtual void OnServerErrorNotic(int code, const char* msg) = 0;
    virtual void OnPlayResNotic(int code, const char* msg, int vCodec, int bitrate, int fps, int width, int height,
                                int aCodec, int samplerate, int channel) {}
    virtual void OnVideoNotic(int64_t first, int64_t second, const char* data, int length) {}
    virtual void OnAudioNotic(const char* data, int length) {}
    virtual void OnMsgTransResNotic(int code, const char* service, const char* msg) {}
    virtual void OnMsgTransReqNotic(const char* service, const char* msg) {}
    virtual void OnSensorNotic(int type, bool on) {}
    virtual void OnCopyNotic(const char* text) {}
    virtual void OnCursorNotic(bool show) {}
    virtual void OnScreenNotic(int rotation, int fps, int bitrate, int width, int height) {}
    virtual void OnAvPlayResNotic(int code, const char* msg) {}
    virtual void OnAvConfResNotic(int code, const char* msg, int fps, int bitrate, int width, int height) {}
    virtual void OnMicNotic(bool on, int samples) {}
    virtual void OnCameraNotic(int type, bool on, int width, int height) {}
    virtual void OnSetRotationResNotic(int code) {}
    virtual void OnIspListNotic(const QvIspInfo* list, int count) {}
    virtual void OnDelayNotic(int delayMs) {}
    virtual ~ICorelinkNotic() = default;
};

#pragma GCC diagnostic pop

// One phone session. Every operation returns 0 on success and -1 on failure.
class SKYSDK_API ICorelink {
public:
    static std::shared_ptr<ICorelink> Create();

    // The SDK's logging and crash-dump set-up for the process; null means the defaults
    // of QvLogParam. Also made with null when the library is loaded.
    static void SetLogParam(const QvLogParam* param);
    // Library settings for every session: the SDK service's base address taken when
    // Init gets no apiUrl (empty by default), and the statistics service's base
    // address (empty: the first Init's apiUrl serves).
    static void SetApiBaseUrl(const char* url);
    static void SetStatBaseUrl(const char* url);

    // All texts, the notic and the video record are required (apiUrl may be null for
    // the library setting); null system parameters take QvDataSystemParam's defaults.
    virtual int Init(const char* userId, const char* accessKey, const char* accessSecretKey, const char* instanceNo,
                     int reserved, std::shared_ptr<ICorelinkNotic> notic, const QvVideoParam* video,
                     const QvDataSystemParam* system, int inputMode, const char* apiUrl) = 0;
    // Ends the session: no callback comes after it returns. Init may follow.
    virtual int UnInit() = 0;
    // Asks for the phone's connection once per Init; the answer opens the channel.
    virtual int GetPhoneConnect() = 0;
    // Input and control, passed to the open channel unchanged.
    virtual int SendInTouchReq(int action, int* xs, int* ys, int count) = 0;  // 1 to 10 points
    virtual int SendInKeyReq(bool down, uint8_t key) = 0;
    virtual int SendInLocationReq(float value1, float value2, float value3, float value4, float value5, float value6,
                                  float value7, float value8) = 0;
    virtual int SendInSensorReq(int type, float x, float y, float z) = 0;
    virtual int SendMsgTransReq(const char* service, const char* msg) = 0;
    virtual int SendCopyStringReq(const char* text) = 0;
    virtual int SendInputStringReq(const char* text) = 0;
    virtual int SendPlayControlReq(bool video, bool audio) = 0;
    virtual int SendSetVideoParamReq(int fps, int bitrate, int width, int height) = 0;
    virtual int SendInMicParamReq(int format, int samplerate, int channel) = 0;
    virtual int SendInMicDataReq(const char* data, size_t length) = 0;
    virtual int SendInCameraParamReq(int format, int value1, int value2, const char* config, int configLength) = 0;
    virtual int SendInCameraDataReq(const char* data, size_t length) = 0;
    virtual int SendSetRotationReq(int value1, int value2) = 0;
    virtual int SendInputModeReq(int mode) = 0;
    // Moves the channel to a carrier line of the last answer, or QV_ISP_DEFAULT for
    // the main stream.
    virtual int ChangeIsp(int ispCode) = 0;
    virtual ~ICorelink() = default;
};

// The session as the phone library holds it: also statistics reports.
class SKYSDK_API IQVInternalCorelink : public virtual ICorelink {
public:
    static std::shared_ptr<IQVInternalCorelink> CreateInternalCorelink();
    // The type text the statistics carry from now on (registered with the collector).
    static void SetSdkType(const char* type);

    // Sends a copy of the session's statistics record, stamped with this event.
    virtual int ReportStat(bool ok, int collectType, int errorCode, const char* text1, const char* text2) = 0;
    virtual int SetSdkVersion(const char* version) = 0;
};

class SKYSDK_API IQVDataDummyReqInterface : public virtual ICorelink {
public:
    virtual int SendDummyReq() = 0;
};

}  // namespace corelink
