// The phone's events that tests and tools send on demand: screen, sensor, microphone and
// camera changes, the cursor, and a pass-through request of the phone's own.
#include <flatbuffers/flatbuffers.h>

#include "devservice/phone_protocol.h"
#include "devservice/phone_server.h"
#include "wirelane_generated.h"

namespace devservice {
namespace {

namespace fb = wirelane::fb;
using Fbb = flatbuffers::FlatBufferBuilder;

constexpr uint32_t kOutSensor = 4005;
constexpr uint32_t kOutMic = 4006;
constexpr uint32_t kOutCamera = 4007;
constexpr uint32_t kCursor = 4008;

std::string Bytes(const Fbb& fbb) {
    return std::string(reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize());
}

}  // namespace

void PhoneServer::SendOutScreen(const std::string& instance_no, int rotation, const PhoneVideo& video) {
    SendToInstance(instance_no, phone::msg::kOutScreen, phone::OutScreen(rotation, video));
}

void PhoneServer::SendOutSensor(const std::string& instance_no, int type, bool on) {
    Fbb fbb;
    fbb.Finish(fb::CreateOutSensor(fbb, type, on ? 1 : 0));
    SendToInstance(instance_no, kOutSensor, Bytes(fbb));
}

void PhoneServer::SendOutMic(const std::string& instance_no, bool on, int samples) {
    Fbb fbb;
    fbb.Finish(fb::CreateOutMic(fbb, 0, on ? 1 : 0, samples));
    CaptureOf(instance_no).MicOpened(on);
    SendToInstance(instance_no, kOutMic, Bytes(fbb));
}

void PhoneServer::SendOutCamera(const std::string& instance_no, int type, bool on, int width, int height) {
    Fbb fbb;
    fbb.Finish(fb::CreateOutCamera(fbb, type, on ? 1 : 0, static_cast<int16_t>(width), static_cast<int16_t>(height)));
    // A client opens the camera only for a usable size.
    CaptureOf(instance_no).CameraOpened(on && width > 0 && height > 0);
    SendToInstance(instance_no, kOutCamera, Bytes(fbb));
}

void PhoneServer::SendCursor(const std::string& instance_no, bool show) {
    Fbb fbb;
    fbb.Finish(fb::CreateCursor(fbb, show ? 1 : 0));
    SendToInstance(instance_no, kCursor, Bytes(fbb));
}

void PhoneServer::SendMsgTransReq(const std::string& instance_no, const std::string& service, const std::string& msg) {
    Fbb fbb;
    auto m = fbb.CreateString(msg);
    auto s = fbb.CreateString(service);
    fbb.Finish(fb::CreateMsgTransReq(fbb, m, s));
    SendToInstance(instance_no, phone::msg::kMsgTransReq, Bytes(fbb));
}

}  // namespace devservice
