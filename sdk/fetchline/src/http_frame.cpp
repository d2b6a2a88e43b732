#include "http_frame.h"

#include <strings.h>

#include <algorithm>
#include <new>
#include <system_error>

#include "base/process_info.h"
#include "base/socket_ops.h"
#include "fetchline_log.h"
#include "http_handle_impl.h"
#include "timer_handle_impl.h"

namespace fetchline {

namespace {

// Counted from before a frame thread starts until after it released its frame (and with it
// the last of its libcurl handles).
std::atomic<int> g_runningThreads{0};

}  // namespace

std::shared_ptr<IFetchline> IFetchline::Create() { return std::make_shared<CHttpFrame>(); }

int CHttpFrame::RunningThreads() { return g_runningThreads.load(std::memory_order_acquire); }

IFetchline::~IFetchline() = default;

CHttpFrame::CHttpFrame() = default;

CHttpFrame::~CHttpFrame() {
    {
        std::lock_guard lock(m_threadMutex);
        if (m_thread.joinable()) {
            // Only reached when the run ended without Stop; the last reference may be the
            // frame thread's own, and a thread never joins itself.
            if (m_thread.get_id() == std::this_thread::get_id()) {
                m_thread.detach();
            } else {
                m_thread.join();
            }
        }
    }
    // Initialised but never run: the loop and the multi handle are still there.
    ReleaseLoop();
}

bool CHttpFrame::OnFrameThread() const {
    const int32_t tid = m_frameTid.load(std::memory_order_acquire);
    return tid != 0 && tid == base::GetTid();
}

int CHttpFrame::Init(std::shared_ptr<IHttpNotic> notic, void* userData) {
    skysdk::InitScope scope(m_state);
    if (!scope.entered()) return -1;

    // Fresh handles: a handle whose loop is null was not initialised by this Init.
    m_stopAsync = {};
    m_curlTimer = {};
    m_reqAsync = {};
    m_loop = std::make_shared<uv_loop_t>();
    int rc = uv_loop_init(m_loop.get());
    if (rc != 0) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]uv_loop_init failed", rc, uv_strerror(rc));
        m_loop.reset();
        return -1;
    }

    auto fail = [this] {
        if (m_multi) {
            curl_multi_cleanup(m_multi);
            m_multi = nullptr;
        }
        CloseLoop();
        return -1;
    };

    if ((rc = uv_timer_init(m_loop.get(), &m_curlTimer)) != 0) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]uv_timer_init failed", rc, uv_strerror(rc));
        return fail();
    }
    m_curlTimer.data = this;
    if ((rc = uv_async_init(m_loop.get(), &m_stopAsync, &CHttpFrame::OnStop)) != 0) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]Stop async init failed", rc, uv_strerror(rc));
        return fail();
    }
    m_stopAsync.data = this;
    if ((rc = uv_async_init(m_loop.get(), &m_reqAsync, &CHttpFrame::OnAsynOperReq)) != 0) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]Req async init failed", rc, uv_strerror(rc));
        return fail();
    }
    m_reqAsync.data = this;

    if ((m_multi = NewMulti()) == nullptr) return fail();

    m_notic = std::move(notic);
    m_userData = userData;
    scope.Commit();
    return 0;
}

CURLM* CHttpFrame::NewMulti() {
    CURLM* multi = curl_multi_init();
    if (!multi) {
        SKYSDK_LOG(kLogTag, kLogError, "curl_multi_init failed");
        return nullptr;
    }
    CURLMcode mc;
    if ((mc = curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &CHttpFrame::HandleSocket)) != CURLM_OK ||
        (mc = curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this)) != CURLM_OK ||
        (mc = curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &CHttpFrame::StartTimeout)) != CURLM_OK ||
        (mc = curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this)) != CURLM_OK) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]curl_multi_setopt failed", mc, curl_multi_strerror(mc));
        curl_multi_cleanup(multi);
        return nullptr;
    }
    return multi;
}

int CHttpFrame::Start(bool wait) {
    if (!m_state.Is(skysdk::LifeState::kReady)) return -1;
    {
        std::lock_guard threadLock(m_threadMutex);
        std::lock_guard lock(m_mutex);
        if (m_runActive) {
            // A second Start while the thread runs does nothing; a run whose thread was
            // detached by a Stop on itself is still winding down and cannot start again.
            return m_thread.joinable() ? 0 : -1;
        }
        m_runActive = true;
        m_loopStarted = false;
        g_runningThreads.fetch_add(1, std::memory_order_acq_rel);
        try {
            m_thread = std::thread([self = shared_from_this()]() mutable {
                FrameThread(std::move(self));  // the frame may be released here
                g_runningThreads.fetch_sub(1, std::memory_order_acq_rel);
            });
        } catch (const std::system_error& e) {
            g_runningThreads.fetch_sub(1, std::memory_order_acq_rel);
            SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]thread start failed", e.code().value(), e.what());
            m_runActive = false;
            return -1;
        }
    }
    if (!wait) return 0;
    std::unique_lock lock(m_mutex);
    m_runChanged.wait(lock, [this] { return m_loopStarted || !m_runActive; });
    return m_loopStarted ? 0 : -1;
}

int CHttpFrame::Stop(bool queue) {
    if (!m_state.Is(skysdk::LifeState::kReady) || !Accepting()) return -1;
    const bool onFrameThread = OnFrameThread();
    if (onFrameThread && !queue) {
        StopNow();
    } else {
        std::lock_guard lock(m_mutex);
        if (m_accepting.load(std::memory_order_relaxed)) {
            const int rc = uv_async_send(&m_stopAsync);
            if (rc != 0) {
                SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]uv_async_send failed while stop HttpFrame", rc, uv_strerror(rc));
                return -1;
            }
        }
    }
    if (onFrameThread) {
        // The loop ends after the running callback returns; the thread releases the frame.
        std::lock_guard lock(m_threadMutex);
        if (m_thread.joinable()) m_thread.detach();
        return 0;
    }
    std::thread thread;
    {
        std::lock_guard lock(m_threadMutex);
        thread = std::move(m_thread);
    }
    if (thread.joinable()) thread.join();
    // A run detached by an earlier Stop on the frame thread has no thread to join.
    std::unique_lock lock(m_mutex);
    m_runChanged.wait(lock, [this] { return !m_runActive; });
    return 0;
}

int CHttpFrame::AddHttpReq(std::shared_ptr<IHttpHandleInterface> handle, bool queue, HttpReqCallback done,
                           void* userData) {
    auto impl = std::dynamic_pointer_cast<CHttpHandle>(handle);
    if (!impl) return -1;
    if (!Accepting()) {
        SKYSDK_LOG(kLogTag, kLogError, "Can not add http req now");
        return -1;
    }
    SKYSDK_LOG(kLogTag, kLogTrace, "add http handle[%p] [%d]", static_cast<void*>(handle.get()), queue ? 1 : 0);
    impl->BindFrame(shared_from_this());
    return RunOrQueue(std::make_shared<AsynHttpReq>(OPER_ADD_HTTP, std::move(impl), userData, std::move(done)),
                      queue);
}

int CHttpFrame::DelHttpReq(std::shared_ptr<IHttpHandleInterface> handle, bool queue, HttpReqCallback done,
                           void* userData) {
    auto impl = std::dynamic_pointer_cast<CHttpHandle>(handle);
    if (!impl) return -1;
    return RunOrQueue(std::make_shared<AsynHttpReq>(OPER_DEL_HTTP, std::move(impl), userData, std::move(done)),
                      queue);
}

int CHttpFrame::AddTimer(std::shared_ptr<ITimerHandleInterface> timer, bool queue, TimerReqCallback done,
                         void* userData) {
    auto impl = std::dynamic_pointer_cast<CTimerHandle>(timer);
    if (!impl) return -1;
    if (!Accepting()) {
        SKYSDK_LOG(kLogTag, kLogError, "Can not add timer req now");
        return -1;
    }
    return RunOrQueue(std::make_shared<AsynTimerReq>(OPER_ADD_TIMER, std::move(impl), userData, std::move(done)),
                      queue);
}

int CHttpFrame::DelTimer(std::shared_ptr<ITimerHandleInterface> timer, bool queue, TimerReqCallback done,
                         void* userData) {
    auto impl = std::dynamic_pointer_cast<CTimerHandle>(timer);
    if (!impl) return -1;
    return RunOrQueue(std::make_shared<AsynTimerReq>(OPER_DEL_TIMER, std::move(impl), userData, std::move(done)),
                      queue);
}

int CHttpFrame::RunOrQueue(std::shared_ptr<AsynOperReq> req, bool queue) {
    if (!queue && OnFrameThread() && !InsideCurl()) {
        auto target = req->target;
        return target->DoAsynOper(std::move(req), shared_from_this());
    }
    std::lock_guard lock(m_mutex);
    if (!m_accepting.load(std::memory_order_relaxed)) return -1;
    m_AsynOperReqList.push_back(std::move(req));
    // Sent under the lock: once OnStop has cleared the flag nobody touches the handle.
    uv_async_send(&m_reqAsync);
    return 0;
}

void CHttpFrame::PushAsynOperReq(std::shared_ptr<AsynOperReq> req) {
    std::lock_guard lock(m_mutex);
    if (!m_accepting.load(std::memory_order_relaxed)) {
        SKYSDK_LOG(kLogTag, kLogError, "Can not add timer req now");
        return;
    }
    m_AsynOperReqList.push_back(std::move(req));
    uv_async_send(&m_reqAsync);
}

void CHttpFrame::FrameThread(std::shared_ptr<CHttpFrame> self) {
    SKYSDK_LOG(kLogTag, kLogTrace, "FrameThread Start");
    base::NameThisThread("fetchline");
    self->m_frameTid.store(base::GetTid(), std::memory_order_release);

    // Closed by its own first run, so that nothing of it is left when the loop ends.
    uv_prepare_t prepare{};
    uv_prepare_init(self->m_loop.get(), &prepare);
    prepare.data = self.get();
    uv_prepare_start(&prepare, &CHttpFrame::OnLoopPrepare);

    const int rc = uv_run(self->m_loop.get(), UV_RUN_DEFAULT);
    if (rc != 0) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]uv_run failed", rc, uv_strerror(rc));
        {
            std::lock_guard lock(self->m_mutex);
            self->m_runActive = false;
        }
        self->m_runChanged.notify_all();
        return;
    }

    size_t left;
    {
        std::lock_guard lock(self->m_mutex);
        left = self->m_AsynOperReqList.size();
    }
    SKYSDK_LOG(kLogTag, kLogTrace, "FrameThread Stop");
    SKYSDK_LOG(kLogTag, kLogTrace, "m_AsynOperReqList size[%zu]", left);

    if (auto notic = self->m_notic) {
        notic->OnFrameStop(self, self->m_userData);
        self->m_notic.reset();
        self->m_userData = nullptr;
    }
    self->ReleaseLoop();
}

void CHttpFrame::OnLoopPrepare(uv_prepare_t* prepare) {
    auto* frame = static_cast<CHttpFrame*>(prepare->data);
    {
        std::lock_guard lock(frame->m_mutex);
        frame->m_accepting.store(true, std::memory_order_release);
        frame->m_loopStarted = true;
    }
    frame->m_runChanged.notify_all();
    uv_close(reinterpret_cast<uv_handle_t*>(prepare), nullptr);
}

void CHttpFrame::OnAsynOperReq(uv_async_t* async) {
    if (auto* frame = static_cast<CHttpFrame*>(async->data)) frame->RunQueued();
}

void CHttpFrame::RunQueued() {
    // m_running keeps its capacity, so a wake-up costs no allocation for the list.
    std::vector<std::shared_ptr<AsynOperReq>> batch;
    batch.swap(m_running);
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_AsynOperReqList);
    }
    auto self = shared_from_this();
    for (auto& req : batch) {
        auto target = req->target;
        // A record whose frame was stopped by an earlier record of the same batch is
        // settled as if it had still been queued at the stop.
        if (m_closing && target->OnClose(req)) continue;
        target->DoAsynOper(std::move(req), self);
    }
    batch.clear();
    if (m_running.capacity() < batch.capacity()) m_running.swap(batch);
}

void CHttpFrame::OnStop(uv_async_t* async) {
    auto* frame = async ? static_cast<CHttpFrame*>(async->data) : nullptr;
    if (!frame) {
        SKYSDK_LOG(kLogTag, kLogError, "OnStop Get NULL rAsync or data");
        return;
    }
    frame->StopNow();
}

void CHttpFrame::StopNow() {
    SKYSDK_LOG(kLogTag, kLogTrace, "%s", "fetchline::CHttpFrame::OnStop");
    if (m_closing) return;
    {
        std::lock_guard lock(m_mutex);
        m_accepting.store(false, std::memory_order_release);
        std::erase_if(m_AsynOperReqList, [](const std::shared_ptr<AsynOperReq>& req) { return req->target->OnClose(req); });
    }
    RunQueued();

    m_closing = true;
    for (uv_handle_t* h : {reinterpret_cast<uv_handle_t*>(&m_curlTimer), reinterpret_cast<uv_handle_t*>(&m_stopAsync),
                           reinterpret_cast<uv_handle_t*>(&m_reqAsync)}) {
        if (!uv_is_closing(h)) uv_close(h, nullptr);
    }
    // Transfers still running keep their sockets, and a server that never answers would
    // keep the loop alive for ever: every poll and every timer is closed, so the loop
    // ends now. The transfers stay in the multi handle, and removing them in OnFrameStop
    // works as before.
    for (CurlSocketCtx* ctx : std::vector<CurlSocketCtx*>(m_sockets.begin(), m_sockets.end())) CloseSocket(ctx);
    for (CTimerHandle* timer : std::vector<CTimerHandle*>(m_timers.begin(), m_timers.end())) timer->CloseForStop();
}

int CHttpFrame::HandleSocket(CURL*, curl_socket_t s, int action, void* userp, void* socketp) {
    auto* frame = static_cast<CHttpFrame*>(userp);
    if (!frame) {
        SKYSDK_LOG(kLogTag, kLogError, "HandleSocket get null userdata");
        return 0;
    }
    auto* ctx = static_cast<CurlSocketCtx*>(socketp);
    int events = 0;
    switch (action) {
        case CURL_POLL_IN: events = UV_READABLE; break;
        case CURL_POLL_OUT: events = UV_WRITABLE; break;
        case CURL_POLL_INOUT: events = UV_READABLE | UV_WRITABLE; break;
        case CURL_POLL_REMOVE:
            // The transfer is over: libcurl either closes the socket next (and the close
            // callback drops the watch) or keeps the connection for a later transfer.
            if (ctx) frame->KeepSocket(ctx);
            return 0;
        default:
            SKYSDK_LOG(kLogTag, kLogError, "HandleSocket Get default Action[%d]", action);
            return 0;
    }
    if (!ctx) {
        // A kept connection taken up again by a new transfer; a watch left on a descriptor
        // that libcurl closed by itself is dropped, the number now names another socket.
        auto kept = frame->m_socketOf.find(s);
        if (kept != frame->m_socketOf.end()) {
            if (kept->second->identity == base::SocketIdentity(s)) {
                ctx = kept->second;
                ctx->kept = false;
            } else {
                frame->CloseSocket(kept->second, false);
            }
        }
    }
    if (!ctx) {
        // After the frame stopped no new poll may keep the loop from ending.
        if (!frame->m_loop || frame->m_closing) return 0;
        ctx = new (std::nothrow) CurlSocketCtx{};
        if (!ctx) return 0;
        const int rc = uv_poll_init_socket(frame->m_loop.get(), &ctx->poll, s);
        if (rc != 0) {
            SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]uv_poll_init_socket failed", rc, uv_strerror(rc));
            delete ctx;
            return -1;
        }
        ctx->poll.data = ctx;
        ctx->socket = s;
        ctx->identity = base::SocketIdentity(s);
        ctx->frame = frame;
        frame->m_sockets.insert(ctx);
        frame->m_socketOf[s] = ctx;
    }
    const CURLMcode mc = curl_multi_assign(frame->m_multi, s, ctx);
    if (mc != CURLM_OK) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]curl_multi_assign failed while OnHandleSocket", mc, curl_multi_strerror(mc));
        return -1;
    }
    uv_poll_start(&ctx->poll, events, &CHttpFrame::CurlPerform);
    return 0;
}

void CHttpFrame::CloseSocket(CurlSocketCtx* ctx, bool assign) {
    m_sockets.erase(ctx);
    auto it = m_socketOf.find(ctx->socket);
    if (it != m_socketOf.end() && it->second == ctx) m_socketOf.erase(it);
    uv_poll_stop(&ctx->poll);
    if (!uv_is_closing(reinterpret_cast<uv_handle_t*>(&ctx->poll))) {
        uv_close(reinterpret_cast<uv_handle_t*>(&ctx->poll),
                 [](uv_handle_t* h) { delete static_cast<CurlSocketCtx*>(h->data); });
    }
    // libcurl must not hand the record back once its poll is gone.
    if (assign && m_multi) curl_multi_assign(m_multi, ctx->socket, nullptr);
}

void CHttpFrame::KeepSocket(CurlSocketCtx* ctx) {
    // libcurl closes a socket that is still connecting by itself and says it is done with it
    // only afterwards: watching that descriptor again would hand the event loop a closed (or
    // reused) descriptor.
    if (m_closing || ctx->identity == 0 || ctx->identity != base::SocketIdentity(ctx->socket)) return CloseSocket(ctx);
    curl_multi_assign(m_multi, ctx->socket, nullptr);
    ctx->kept = true;
    // Only the peer's end of sending counts: an idle HTTP/2 connection may still get
    // frames (pings, settings) that libcurl reads at its next transfer.
    uv_poll_start(&ctx->poll, UV_DISCONNECT, &CHttpFrame::OnKeptSocketEvent);
}

void CHttpFrame::OnKeptSocketEvent(uv_poll_t* poll, int, int) {
    auto* ctx = static_cast<CurlSocketCtx*>(poll->data);
    CHttpFrame* frame = ctx->frame;
    uv_poll_stop(&ctx->poll);
    if (frame->m_attached.empty()) {
        // No transfer runs: the whole cache goes (its other connections are reopened when
        // needed), which closes this socket and releases it.
        SKYSDK_LOG(kLogTag, kLogTrace, "kept connection closed by the peer; releasing the idle connections");
        curl_multi_cleanup(frame->m_multi);
        frame->m_multi = frame->NewMulti();
        return;
    }
    // Transfers run in the multi handle, so the cache cannot go now: the connection is
    // closed on our side at once, and libcurl drops the dead socket at its next check.
    SKYSDK_LOG(kLogTag, kLogTrace, "kept connection closed by the peer; closing it");
    base::ShutdownSocket(ctx->socket);
}

int CHttpFrame::OnCurlCloseSocket(void* userp, curl_socket_t s) {
    auto* frame = static_cast<CHttpFrame*>(userp);
    if (frame) {
        auto it = frame->m_socketOf.find(s);
        // Called from inside libcurl: the multi handle must not be touched.
        if (it != frame->m_socketOf.end()) frame->CloseSocket(it->second, false);
    }
    return base::CloseSocket(s);
}

int CHttpFrame::StartTimeout(CURLM*, long timeoutMs, void* userp) {
    auto* frame = static_cast<CHttpFrame*>(userp);
    if (!frame) {
        SKYSDK_LOG(kLogTag, kLogError, "StartTimeout get null userdata");
        return 0;
    }
    if (frame->m_closing) return 0;  // the curl timer is closed
    if (timeoutMs < 0) {
        uv_timer_stop(&frame->m_curlTimer);
    } else {
        // 0 means "now": the next loop iteration, not a millisecond later.
        uv_timer_start(&frame->m_curlTimer, &CHttpFrame::OnTimeout, static_cast<uint64_t>(timeoutMs), 0);
    }
    return 0;
}

void CHttpFrame::OnTimeout(uv_timer_t* timer) {
    auto* frame = static_cast<CHttpFrame*>(timer->data);
    frame->SocketAction(CURL_SOCKET_TIMEOUT, 0, "OnTimeout");
}

void CHttpFrame::CurlPerform(uv_poll_t* poll, int status, int events) {
    auto* ctx = static_cast<CurlSocketCtx*>(poll->data);
    int flags = 0;
    if (events & UV_READABLE) flags |= CURL_CSELECT_IN;
    if (events & UV_WRITABLE) flags |= CURL_CSELECT_OUT;
    // libuv stops a poll on a socket error; libcurl must look at the socket now.
    if (status < 0) flags |= CURL_CSELECT_ERR;
    ctx->frame->SocketAction(ctx->socket, flags, "CurlPerform");
}

void CHttpFrame::SocketAction(curl_socket_t s, int events, const char* where) {
    int running = 0;
    ++m_curlDepth;
    const CURLMcode mc = curl_multi_socket_action(m_multi, s, events, &running);
    --m_curlDepth;
    if (mc != CURLM_OK) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]curl_multi_socket_action failed while %s", mc, curl_multi_strerror(mc), where);
    }
    CheckMultiInfo();
}

void CHttpFrame::CheckMultiInfo() {
    int pending = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_multi, &pending)) {
        if (msg->msg != CURLMSG_DONE) {
            SKYSDK_LOG(kLogTag, kLogError, "CheckMultiInfo get default message[%d]", static_cast<int>(msg->msg));
            continue;
        }
        // The message lives only until its handle is removed.
        FinishHttpReq(msg->easy_handle, msg->data.result);
    }
}

void CHttpFrame::FinishHttpReq(CURL* easy, CURLcode result) {
    const CURLMcode mc = curl_multi_remove_handle(m_multi, easy);
    if (mc == CURLM_OK) Attached(easy, false);
    if (mc != CURLM_OK) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]curl_multi_remove_handle failed while CheckMultiInfo", mc,
               curl_multi_strerror(mc));
    }
    // libcurl names schemes in capitals ("WSS"); websocket transfers report through OnWSData.
    const char* scheme = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_SCHEME, &scheme) == CURLE_OK && scheme &&
        (strcasecmp(scheme, "ws") == 0 || strcasecmp(scheme, "wss") == 0)) {
        return;
    }
    char* url = nullptr;
    CURLcode rc = curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
    if (rc != CURLE_OK) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]curl_easy_getinfo CURLINFO_EFFECTIVE_URL failed while FinishHttpReq", rc,
               curl_easy_strerror(rc));
    } else {
        SKYSDK_LOG(kLogTag, kLogTrace, "%s DONE result[%d:%s]", url ? url : "", result, curl_easy_strerror(result));
    }
    void* priv = nullptr;
    rc = curl_easy_getinfo(easy, CURLINFO_PRIVATE, &priv);
    if (rc != CURLE_OK) {
        SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]curl_easy_getinfo CURLINFO_PRIVATE failed while FinishHttpReq", rc,
               curl_easy_strerror(rc));
        return;
    }
    auto* self = static_cast<std::shared_ptr<CHttpHandle>*>(priv);
    if (!self || !*self) return;
    std::shared_ptr<CHttpHandle> handle = *self;
    int transport = result == CURLE_OK ? kHttpResultDone : kHttpResultFailed;
    if (handle->FinishDownload() != 0) transport = kHttpResultFailed;
    if (auto notic = handle->Notic()) notic->OnHttpResult(handle, transport, handle->GetUserData());
}

void CHttpFrame::ReleaseLoop() {
    if (!m_state.Move(skysdk::LifeState::kReady, skysdk::LifeState::kStopping)) return;
    if (m_multi) {
        curl_multi_cleanup(m_multi);
        m_multi = nullptr;
    }
    if (m_loop) CloseLoop();
    m_notic.reset();
    m_userData = nullptr;
    m_frameTid.store(0, std::memory_order_release);
    m_closing = false;
    m_attached.clear();
    {
        std::lock_guard lock(m_mutex);
        m_AsynOperReqList.clear();
        m_runActive = false;
        m_state.Set(skysdk::LifeState::kIdle);
    }
    m_runChanged.notify_all();
}

void CHttpFrame::CloseLoop() {
    m_closing = true;
    for (uv_handle_t* h : {reinterpret_cast<uv_handle_t*>(&m_curlTimer), reinterpret_cast<uv_handle_t*>(&m_stopAsync),
                           reinterpret_cast<uv_handle_t*>(&m_reqAsync)}) {
        if (h->loop && !uv_is_closing(h)) uv_close(h, nullptr);
    }
    for (CurlSocketCtx* ctx : std::vector<CurlSocketCtx*>(m_sockets.begin(), m_sockets.end())) CloseSocket(ctx);
    for (CTimerHandle* timer : std::vector<CTimerHandle*>(m_timers.begin(), m_timers.end())) timer->CloseForStop();
    // Nothing else may hold the loop open; a handle nobody closed is closed here.
    uv_walk(
        m_loop.get(),
        [](uv_handle_t* h, void*) {
            if (!uv_is_closing(h)) uv_close(h, nullptr);
        },
        nullptr);
    // Close callbacks run only inside the loop; it can be closed once they have.
    uv_run(m_loop.get(), UV_RUN_DEFAULT);
    const int rc = uv_loop_close(m_loop.get());
    if (rc != 0) SKYSDK_LOG(kLogTag, kLogError, "err[%d:%s]uv_loop_close failed", rc, uv_strerror(rc));
    m_loop.reset();
}

}  // namespace fetchline
