#include "sockline/websocket_handle.h"

#include "sockline/detail.h"
#include "sockline/session.h"

namespace sockline::detail {

WebsocketHandle::~WebsocketHandle() {
    if (auto s = session_.lock()) asio::post(s->io(), [s] { s->Abandon(); });
}

int WebsocketHandle::Init(const char* url, std::weak_ptr<IWebsocketHandleNotic> notic,
                          int connectTimeoutMs, int flags) {
    if (!url || notic.expired() || connectTimeoutMs <= 0 || flags != 0) return -1;
    auto parsed = ParseWsUrl(url);
    if (!parsed) {
        BASE_LOG(kLogTag, 60, "bad websocket url");
        return -1;
    }
    std::lock_guard l(mu_);
    if (session_.lock()) return -1;
    config_ = Config{std::move(*parsed), std::move(notic), std::chrono::milliseconds(connectTimeoutMs), readPeriodMs_};
    return 0;
}

void WebsocketHandle::SetReadPeriod(int periodMs) {
    const int period = periodMs > 0 ? periodMs : 0;
    if (readPeriodMs_->exchange(period, std::memory_order_relaxed) == period) return;
    if (auto s = session()) asio::post(s->io(), [s] { s->ReadPeriodChanged(); });
}

void WebsocketHandle::Answered() {
    if (auto s = session()) s->Answered();
}

int WebsocketHandle::Send(std::shared_ptr<std::vector<char>> buffer, int frameType, bool withHead) {
    auto s = session();
    return s ? s->Send(std::move(buffer), frameType, withHead) : -1;
}

void WebsocketHandle::SetPrompt(bool prompt) {
    if (prompt_.exchange(prompt) == prompt) return;
    // The connection running now takes it on its own thread; a later one at its opening.
    if (auto s = session()) asio::post(s->io(), [s] { s->ApplyPrompt(); });
}

}  // namespace sockline::detail

namespace sockline {

std::shared_ptr<IWebsocketHandleInterface> IWebsocketHandleInterface::Create() {
    return std::make_shared<detail::WebsocketHandle>();
}

uint32_t IWebsocketHandleInterface::GetSendDataBuffHeadLen() { return detail::kSendHeadLen; }

}  // namespace sockline
