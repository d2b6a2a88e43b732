#pragma once

#include <uv.h>

#include <atomic>
#include <memory>

#include "asyn_oper.h"
#include "fetchline/timer_handle.h"

namespace fetchline {

// The callback object of the function-object factory.
class CFunctionTimerNotic final : public ITimerHandleNotic {
public:
    CFunctionTimerNotic(TimerFunction onTimer, TimerFunction onClose)
        : m_onTimer(std::move(onTimer)), m_onClose(std::move(onClose)) {}
    void OnTimer(std::shared_ptr<ITimerHandleInterface> timer, void* userData) override;
    void OnTimerClose(std::shared_ptr<ITimerHandleInterface> timer, void* userData) override;

private:
    TimerFunction m_onTimer;
    TimerFunction m_onClose;
};

class CTimerHandle final : public std::enable_shared_from_this<CTimerHandle>,
                           public ITimerHandleInterface,
                           public IAsynOperInterface {
public:
    CTimerHandle(std::shared_ptr<ITimerHandleNotic> notic, uint64_t timeoutMs, uint64_t repeatMs, void* userData)
        : timeoutMs(timeoutMs), repeatMs(repeatMs), notic(std::move(notic)), userData(userData) {}
    ~CTimerHandle() override = default;

    int Stop(TimerReqCallback done, void* userData) override;
    int Again(TimerReqCallback done, void* userData) override;

    int DoAsynOper(std::shared_ptr<AsynOperReq> req, std::shared_ptr<CHttpFrame> frame) override;
    bool OnClose(std::shared_ptr<AsynOperReq> req) override;

    // The frame stops: the timer is closed and reports OnTimerClose. Frame thread only.
    void CloseForStop();

private:
    // Where the libuv handle is; read and changed on the frame thread only.
    enum class Handle { kNone, kOpen, kClosed };

    int Control(AsynOperType kind, TimerReqCallback done, void* userData);
    int StartOn(const std::shared_ptr<CHttpFrame>& frame);
    int UvStop();
    int UvAgain();
    void Close();
    static void OnUvTimer(uv_timer_t* handle);
    static void OnUvClose(uv_handle_t* handle);

    std::atomic<std::shared_ptr<CHttpFrame>> m_frame;
    uv_timer_t m_handle{};  // data: a heap-held shared pointer to this timer while open
    Handle m_handleState = Handle::kNone;
    const uint64_t timeoutMs;
    const uint64_t repeatMs;
    std::shared_ptr<ITimerHandleNotic> notic;
    void* const userData;
};

}  // namespace fetchline
