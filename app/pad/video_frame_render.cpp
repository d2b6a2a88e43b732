#include "pad/video_frame_render.h"

#include "pad/pad_control.h"

void VideoFrameRender::SetSession(std::shared_ptr<PadControl> session) {
    std::lock_guard lock(sessionMutex_);
    session_ = std::move(session);
}

std::shared_ptr<PadControl> VideoFrameRender::GetSession() const {
    std::lock_guard lock(sessionMutex_);
    return session_;
}
