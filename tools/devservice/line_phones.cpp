#include "devservice/line_phones.h"

namespace devservice {

bool LinePhones::Start(SdkService& sdk, const std::string& instance_no, const std::vector<int>& ports,
                       PhoneOptions base) {
    const auto lines = sdk.lines_of(instance_no);
    for (size_t i = 0; i < lines.size() && i < ports.size(); ++i) {
        PhoneOptions options = base;
        options.port = ports[i];
        options.screen_tag = "ISP " + lines[i].first;
        auto server = std::make_unique<PhoneServer>(options, sdk);
        if (!server->Start()) {
            Stop();
            return false;
        }
        sdk.SetLineEndpoint(instance_no, lines[i].first, server->endpoint());
        lines_.push_back({lines[i].first, lines[i].second, server->url()});
        servers_.push_back(std::move(server));
    }
    return true;
}

void LinePhones::Stop() {
    for (auto& server : servers_) server->Stop();
    servers_.clear();
    lines_.clear();
}

}  // namespace devservice
