// Media changes the emulated phone makes on demand, for tests of how a client follows them.
#include "devservice/phone_server.h"
#include "devservice/phone_stream.h"

namespace devservice {

bool PhoneServer::ChangeVideoSize(const std::string& instance_no, int width, int height) {
    // 4:2:0 pictures need even sides; the stream's encoder starts again at the new size with a
    // key picture, so its first packet carries the new parameter sets.
    if (width < 16 || height < 16 || width > 4096 || height > 4096) return false;
    return WithDevice(instance_no, [&](phone::PhoneDevice& device) {
        device.screen.video.width = width & ~1;
        device.screen.video.height = height & ~1;
    });
}

bool PhoneServer::SendEmptyVideoFrames(const std::string& instance_no, int count) {
    if (count < 1) return false;
    return WithDevice(instance_no, [&](phone::PhoneDevice& device) { device.empty_video_frames += count; });
}

bool PhoneServer::TurnScreen(const std::string& instance_no, int rotation) {
    if (rotation < 0 || rotation > 3) return false;
    PhoneVideo video;
    if (!WithDevice(instance_no, [&](phone::PhoneDevice& device) {
            device.screen.rotation = rotation;
            video = device.screen.video;
        }))
        return false;
    SendOutScreen(instance_no, rotation, video);
    return true;
}

}  // namespace devservice
