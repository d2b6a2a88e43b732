#pragma once

#include <curl/curl.h>
#include <uv.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <skysdk/state_word.h>

#include "asyn_oper.h"
#include "fetchline/fetchline.h"

namespace fetchline {

class CHttpFrame;
class CTimerHandle;

// One socket libcurl asked the frame to watch. Between transfers libcurl keeps the
// connection for the next one and the frame watches it for the peer's close.
struct CurlSocketCtx {
    uv_poll_t poll;
    curl_socket_t socket;
    unsigned long long identity = 0;  // which socket the descriptor named when the watch began
    CHttpFrame* frame;
    bool kept = false;  // idle in libcurl's connection cache
};

class CHttpFrame final : public std::enable_shared_from_this<CHttpFrame>, public IFetchline {
public:
    CHttpFrame();
    ~CHttpFrame() override;
    CHttpFrame(const CHttpFrame&) = delete;
    CHttpFrame& operator=(const CHttpFrame&) = delete;

    int Init(std::shared_ptr<IHttpNotic> notic, void* userData) override;
    int Start(bool wait) override;
    int Stop(bool queue) override;
    int AddHttpReq(std::shared_ptr<IHttpHandleInterface> handle, bool queue, HttpReqCallback done,
                   void* userData) override;
    int DelHttpReq(std::shared_ptr<IHttpHandleInterface> handle, bool queue, HttpReqCallback done,
                   void* userData) override;
    int AddTimer(std::shared_ptr<ITimerHandleInterface> timer, bool queue, TimerReqCallback done,
                 void* userData) override;
    int DelTimer(std::shared_ptr<ITimerHandleInterface> timer, bool queue, TimerReqCallback done,
                 void* userData) override;

    // Queues a transfer handle's or timer's own record for the next wake-up, never at
    // once; refused (and logged) when the frame does not accept operations.
    void PushAsynOperReq(std::shared_ptr<AsynOperReq> req);

    // What transfer handles and timers read of their frame.
    bool Accepting() const { return m_accepting.load(std::memory_order_acquire); }
    // The caller runs on this frame's thread.
    bool OnFrameThread() const;
    // The caller runs inside a libcurl call of this frame (a transfer's data, upload or
    // progress callback): libcurl must not be re-entered, so work is queued instead.
    // Frame thread only, like the three below.
    bool InsideCurl() const { return m_curlDepth > 0; }
    uv_loop_t* Loop() const { return m_loop.get(); }
    CURLM* Multi() const { return m_multi; }

    // The transfers in the multi handle (frame thread only): a kept connection is
    // released with the whole cache only while there are none.
    void Attached(CURL* easy, bool attached) {
        if (attached)
            m_attached.insert(easy);
        else
            m_attached.erase(easy);
    }
    // libcurl closes a connection's socket through this (set on every transfer).
    static int OnCurlCloseSocket(void* frame, curl_socket_t s);

    // Frame threads of the process that have not ended, including detached ones still
    // winding down: while any runs, libcurl may be in use.
    static int RunningThreads();

    // Open loop timers, closed by the frame when it stops so that its loop can end.
    void RegisterTimer(CTimerHandle* timer) { m_timers.insert(timer); }
    void UnregisterTimer(CTimerHandle* timer) { m_timers.erase(timer); }

private:
    static void FrameThread(std::shared_ptr<CHttpFrame> self);
    static int HandleSocket(CURL* easy, curl_socket_t s, int action, void* userp, void* socketp);
    static int StartTimeout(CURLM* multi, long timeoutMs, void* userp);
    static void OnTimeout(uv_timer_t* timer);
    static void CurlPerform(uv_poll_t* poll, int status, int events);
    static void OnLoopPrepare(uv_prepare_t* prepare);
    static void OnAsynOperReq(uv_async_t* async);
    static void OnStop(uv_async_t* async);

    int RunOrQueue(std::shared_ptr<AsynOperReq> req, bool queue);
    void RunQueued();
    void StopNow();
    void CloseSocket(CurlSocketCtx* ctx, bool assign = true);
    void KeepSocket(CurlSocketCtx* ctx);
    static void OnKeptSocketEvent(uv_poll_t* poll, int status, int events);
    CURLM* NewMulti();
    void SocketAction(curl_socket_t s, int events, const char* where);
    void CheckMultiInfo();
    void FinishHttpReq(CURL* easy, CURLcode result);
    void ReleaseLoop();
    void CloseLoop();

    skysdk::StateWord m_state;
    std::thread m_thread;
    std::mutex m_threadMutex;  // guards m_thread between the owner and a Stop on the frame thread
    std::atomic<int32_t> m_frameTid{0};
    std::shared_ptr<IHttpNotic> m_notic;
    void* m_userData = nullptr;
    std::shared_ptr<uv_loop_t> m_loop;
    uv_async_t m_stopAsync{};
    uv_timer_t m_curlTimer{};
    uv_async_t m_reqAsync{};
    std::atomic<bool> m_accepting{false};
    std::mutex m_mutex;
    std::vector<std::shared_ptr<AsynOperReq>> m_AsynOperReqList;
    CURLM* m_multi = nullptr;

    // Under m_mutex: a run of the frame thread is in progress / its loop has started.
    bool m_runActive = false;
    bool m_loopStarted = false;
    std::condition_variable m_runChanged;

    // Frame thread only.
    std::vector<std::shared_ptr<AsynOperReq>> m_running;
    std::unordered_set<CurlSocketCtx*> m_sockets;
    std::unordered_map<curl_socket_t, CurlSocketCtx*> m_socketOf;  // m_sockets by socket
    std::unordered_set<CURL*> m_attached;
    std::unordered_set<CTimerHandle*> m_timers;
    bool m_closing = false;  // the frame stopped: no new socket poll, the curl timer is closed
    int m_curlDepth = 0;
};

}  // namespace fetchline
