#include "sockline/service.h"
#include "sockline/sockline.h"

namespace sockline {
namespace {

class SocklineService final : public ISockline {
public:
    SocklineService(unsigned maxConnections, ServiceOptions options)
        : svc_(std::make_shared<detail::Service>(maxConnections, std::move(options))) {}
    ~SocklineService() override { svc_->Stop(); }
    int Start() override { return svc_->Start(); }
    void Stop() override { svc_->Stop(); }
    int AddWebsocket(const std::shared_ptr<IWebsocketHandleInterface>& h) override {
        return h ? svc_->AddWebsocket(h) : -1;
    }
    int DelWebsocket(const std::shared_ptr<IWebsocketHandleInterface>& h) override {
        return h ? svc_->DelWebsocket(h) : -1;
    }
    int AddTimer(const std::shared_ptr<ITimerHandleInterface>& t) override {
        return t ? svc_->AddTimer(t) : -1;
    }
    int DelTimer(const std::shared_ptr<ITimerHandleInterface>& t) override {
        return t ? svc_->DelTimer(t) : -1;
    }

private:
    std::shared_ptr<detail::Service> svc_;
};

}  // namespace

std::shared_ptr<ISockline> ISockline::Create(unsigned maxConnections, ServiceOptions options) {
    return std::make_shared<SocklineService>(maxConnections, std::move(options));
}

}  // namespace sockline
