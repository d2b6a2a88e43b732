#include "streaming/sw_display.h"

#include "streaming/sw_data_source.h"

void VideoDisplay::OnTouchEvent(int action, int count, int* xs, int* ys, float* pressures) {
    SWTouchEvent* sink = nullptr;
    std::shared_ptr<SWDataSource> source;
    {
        std::lock_guard lock(touchMutex_);
        sink = touchSink_;
        source = source_.lock();
    }
    if (sink != nullptr) {
        sink->OnTouchEvent(action, count, xs, ys, pressures);
    } else if (source) {
        source->sendTouchEvent(action, count, xs, ys, pressures);
    }
}

void VideoDisplay::setTouchEvent(SWTouchEvent* sink) {
    std::lock_guard lock(touchMutex_);
    touchSink_ = sink;
}

void VideoDisplay::clearTouchEvent(SWTouchEvent* sink) {
    std::lock_guard lock(touchMutex_);
    if (touchSink_ == sink) touchSink_ = nullptr;
}

SWTouchEvent* VideoDisplay::touchEvent() const {
    std::lock_guard lock(touchMutex_);
    return touchSink_;
}

void VideoDisplay::bindSource(const std::shared_ptr<SWDataSource>& source) {
    std::lock_guard lock(touchMutex_);
    source_ = source;
    boundSource_ = source.get();
}

void VideoDisplay::unbindSource(const SWDataSource* source) {
    std::lock_guard lock(touchMutex_);
    if (boundSource_ != source) return;
    source_.reset();
    boundSource_ = nullptr;
}

void VideoDisplayWinBase::setDstFormat(int /*format*/, int width, int height, int /*flags*/) {
    std::lock_guard lock(dstMutex_);
    dstWidth_ = width;
    dstHeight_ = height;
    ++dstRequests_;
}

void VideoDisplayWinBase::dstFormat(int* width, int* height) const {
    std::lock_guard lock(dstMutex_);
    *width = dstWidth_;
    *height = dstHeight_;
}

int VideoDisplayWinBase::dstFormatRequests() const {
    std::lock_guard lock(dstMutex_);
    return dstRequests_;
}
