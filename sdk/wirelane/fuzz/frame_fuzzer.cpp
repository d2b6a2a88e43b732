// Feeds arbitrary websocket messages to the receive path's parser and to every table
// reader, as a hostile access point could. Any out-of-bounds read is a sanitizer crash.

#include <cstddef>
#include <cstdint>

#include "ws_frame.h"
#include "ws_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace wirelane;
    const char* msg = reinterpret_cast<const char*>(data);
    FrameView frame;
    if (ParseFrame(msg, size, &frame) != FrameParse::kOk) {
        // Still run the readers over the raw bytes: their verifiers are the guard.
        frame.payload = msg;
        frame.length = static_cast<uint32_t>(size);
    }
    const char* p = frame.payload;
    size_t n = frame.length;
    VideoFrameView video;
    SplitVideoFrame(p, n, &video);
    ReadAuthRes(p, n);
    ReadPlayRes(p, n);
    ReadOfferRes(p, n);
    ReadAnswerRes(p, n);
    ReadAvPlayRes(p, n);
    ReadCandidateRes(p, n);
    ReadCandidateReq(p, n);
    ReadError(p, n);
    ReadAppRes(p, n);
    ReadAvConfRes(p, n);
    ReadMsgTransReq(p, n);
    ReadMsgTransRes(p, n);
    ReadDelayEcho(p, n);
    ReadSetRotationRes(p, n);
    ReadOutScreen(p, n);
    ReadOutCopy(p, n);
    ReadOutCloudNotify(p, n);
    ReadAppEvent(p, n);
    ReadOutSensor(p, n);
    ReadOutMic(p, n);
    ReadOutCamera(p, n);
    ReadCursor(p, n);
    return 0;
}
