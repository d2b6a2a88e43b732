#include "timer_handle_impl.h"

#include "fetchline_log.h"
#include "http_frame.h"

namespace fetchline {

ITimerHandleNotic::~ITimerHandleNotic() = default;
ITimerHandleInterface::~ITimerHandleInterface() = default;

std::shared_ptr<ITimerHandleInterface> ITimerHandleInterface::Create(std::shared_ptr<ITimerHandleNotic> notic,
                                                                     uint64_t timeoutMs, uint64_t repeatMs,
                                                                     void* userData) {
    return std::make_shared<CTimerHandle>(std::move(notic), timeoutMs, repeatMs, userData);
}

std::shared_ptr<ITimerHandleInterface> ITimerHandleInterface::Create(TimerFunction onTimer, TimerFunction onClose,
                                                                     uint64_t timeoutMs, uint64_t repeatMs,
                                                                     void* userData) {
    return std::make_shared<CTimerHandle>(
        std::make_shared<CFunctionTimerNotic>(std::move(onTimer), std::move(onClose)), timeoutMs, repeatMs,
        userData);
}

void CFunctionTimerNotic::OnTimer(std::shared_ptr<ITimerHandleInterface> timer, void* userData) {
    if (m_onTimer) m_onTimer(std::move(timer), userData);
}

void CFunctionTimerNotic::OnTimerClose(std::shared_ptr<ITimerHandleInterface> timer, void* userData) {
    if (m_onClose) m_onClose(std::move(timer), userData);
}

int CTimerHandle::Stop(TimerReqCallback done, void* userData) {
    return Control(OPER_STOP_TIMER, std::move(done), userData);
}

int CTimerHandle::Again(TimerReqCallback done, void* userData) {
    return Control(OPER_AGAIN_TIMER, std::move(done), userData);
}

int CTimerHandle::Control(AsynOperType kind, TimerReqCallback done, void* userData) {
    auto frame = m_frame.load();
    if (!frame) return -1;  // not added yet
    if (!frame->Accepting()) {
        if (kind == OPER_AGAIN_TIMER) {
            SKYSDK_LOG(kLogTag, kLogError, "Can not again timer req now");
        } else {
            SKYSDK_LOG(kLogTag, kLogError, "Can not stop timer req now");
        }
        return -1;
    }
    if (frame->OnFrameThread()) {
        const int rc = kind == OPER_AGAIN_TIMER ? UvAgain() : UvStop();
        if (rc != 0) return -1;
        if (done) done(shared_from_this(), userData, 0);
        return 0;
    }
    frame->PushAsynOperReq(std::make_shared<AsynTimerReq>(kind, shared_from_this(), userData, std::move(done)));
    return 0;
}

int CTimerHandle::DoAsynOper(std::shared_ptr<AsynOperReq> req, std::shared_ptr<CHttpFrame> frame) {
    int rc = 0;
    switch (req->kind) {
        case OPER_ADD_TIMER:
            rc = StartOn(frame);
            break;
        case OPER_DEL_TIMER:
            if (m_handleState == Handle::kNone) {
                // Never initialised: there is no libuv handle to stop or close.
                rc = -1;
                break;
            }
            rc = UvStop();
            // Closed even when the stop failed: a removed timer must not stay on the loop.
            Close();
            break;
        case OPER_STOP_TIMER:
            rc = UvStop();
            break;
        case OPER_AGAIN_TIMER:
            rc = UvAgain();
            break;
        default:
            return 0;
    }
    const auto& timerReq = static_cast<const AsynTimerReq&>(*req);
    if (timerReq.done) timerReq.done(shared_from_this(), req->userData, rc);
    return rc;
}

bool CTimerHandle::OnClose(std::shared_ptr<AsynOperReq> req) {
    if (req->kind != OPER_ADD_TIMER) return false;
    const auto& timerReq = static_cast<const AsynTimerReq&>(*req);
    if (timerReq.done) timerReq.done(shared_from_this(), req->userData, -1);
    return true;
}

int CTimerHandle::StartOn(const std::shared_ptr<CHttpFrame>& frame) {
    uv_loop_t* loop = frame ? frame->Loop() : nullptr;
    // A timer is added once: initialising an open handle again would corrupt its loop.
    if (!loop || m_handleState != Handle::kNone || uv_timer_init(loop, &m_handle) != 0) {
        SKYSDK_LOG(kLogTag, kLogError, "Init timer failed");
        return -1;
    }
    m_handle.data = new std::shared_ptr<CTimerHandle>(shared_from_this());
    m_handleState = Handle::kOpen;
    m_frame.store(frame);
    frame->RegisterTimer(this);
    const int rc = uv_timer_start(&m_handle, &CTimerHandle::OnUvTimer, timeoutMs, repeatMs);
    if (rc != 0) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]uv_timer_start[%d:%d] failed", rc, uv_strerror(rc), static_cast<int>(timeoutMs),
               static_cast<int>(repeatMs));
        SKYSDK_LOG(kLogTag, kLogError, "Start timer failed");
        Close();
        return -1;
    }
    return 0;
}

int CTimerHandle::UvStop() {
    // A handle that is not open is not touched: its loop may be gone.
    const int rc = m_handleState == Handle::kOpen ? uv_timer_stop(&m_handle) : UV_EINVAL;
    if (rc != 0) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]uv_timer_stop[%d:%d] failed", rc, uv_strerror(rc), static_cast<int>(timeoutMs),
               static_cast<int>(repeatMs));
        SKYSDK_LOG(kLogTag, kLogError, "stop timer failed");
        return -1;
    }
    return 0;
}

int CTimerHandle::UvAgain() {
    const int rc = m_handleState == Handle::kOpen ? uv_timer_again(&m_handle) : UV_EINVAL;
    if (rc != 0) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]uv_timer_again[%d:%d] failed", rc, uv_strerror(rc), static_cast<int>(timeoutMs),
               static_cast<int>(repeatMs));
        SKYSDK_LOG(kLogTag, kLogError, "again timer failed");
        return -1;
    }
    return 0;
}

void CTimerHandle::Close() {
    if (m_handleState != Handle::kOpen) return;
    m_handleState = Handle::kClosed;
    if (auto frame = m_frame.load()) frame->UnregisterTimer(this);
    uv_close(reinterpret_cast<uv_handle_t*>(&m_handle), &CTimerHandle::OnUvClose);
}

void CTimerHandle::CloseForStop() {
    uv_timer_stop(&m_handle);
    Close();
}

void CTimerHandle::OnUvTimer(uv_timer_t* handle) {
    std::shared_ptr<CTimerHandle> self = *static_cast<std::shared_ptr<CTimerHandle>*>(handle->data);
    if (auto notic = self->notic) notic->OnTimer(self, self->userData);
}

void CTimerHandle::OnUvClose(uv_handle_t* handle) {
    auto* ref = static_cast<std::shared_ptr<CTimerHandle>*>(handle->data);
    handle->data = nullptr;
    std::shared_ptr<CTimerHandle> self = std::move(*ref);
    delete ref;
    if (auto notic = std::move(self->notic)) notic->OnTimerClose(self, self->userData);
}

}  // namespace fetchline
