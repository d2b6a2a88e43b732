#pragma once

#include <functional>
#include <memory>

#include <skysdk/export.h>

#include "fetchline/http_handle.h"
#include "fetchline/timer_handle.h"

// fetchline: asynchronous HTTP transfers and timers on one event-loop thread per frame.
namespace fetchline {

class IFetchline;

// Completion of a transfer operation (AddHttpReq, DelHttpReq): the handle, the caller's
// user data and 0 or -1. Runs on the frame thread.
using HttpReqCallback = std::function<void(std::shared_ptr<IHttpHandleInterface>, void*, int)>;

// The frame's callback object, implemented by its user.
class SKYSDK_API IHttpNotic {
public:
    // Once per run, on the frame thread, after the loop has ended and before the libcurl
    // and libuv resources are released: DelHttpReq with the queue flag false still
    // removes pending transfers here, at once.
    virtual void OnFrameStop(std::shared_ptr<IFetchline> frame, void* userData) = 0;

protected:
    ~IHttpNotic() = default;
};

// A transport frame: one libuv loop, one libcurl multi handle and one thread. Every
// callback of its transfers and timers runs on that thread. An operation called on the
// frame thread with the queue flag false runs at once; otherwise it is queued and runs at
// the loop's next wake-up. Every operation returns 0 or -1; a queued one reports its
// outcome through its completion function.
class SKYSDK_API IFetchline {
public:
    static std::shared_ptr<IFetchline> Create();

    virtual int Init(std::shared_ptr<IHttpNotic> notic, void* userData) = 0;
    // wait: return only once the loop accepts operations.
    virtual int Start(bool wait) = 0;
    // Off the frame thread, returns after OnFrameStop and the release. On the frame thread
    // it returns at once and the loop ends after the running callback; queue: even then
    // stop through the loop instead of at once.
    virtual int Stop(bool queue) = 0;

    virtual int AddHttpReq(std::shared_ptr<IHttpHandleInterface> handle, bool queue, HttpReqCallback done,
                           void* userData) = 0;
    virtual int DelHttpReq(std::shared_ptr<IHttpHandleInterface> handle, bool queue, HttpReqCallback done,
                           void* userData) = 0;
    virtual int AddTimer(std::shared_ptr<ITimerHandleInterface> timer, bool queue, TimerReqCallback done,
                         void* userData) = 0;
    virtual int DelTimer(std::shared_ptr<ITimerHandleInterface> timer, bool queue, TimerReqCallback done,
                         void* userData) = 0;

    virtual ~IFetchline();
};

}  // namespace fetchline
