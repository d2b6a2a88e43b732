#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devservice/phone_server.h"
#include "devservice/sdk_service.h"

namespace devservice {

// One emulated phone per carrier line of an instance, each on a port of its own and with the
// line's ispCode drawn into its picture; phone-connect answers each line with its address.
class LinePhones {
public:
    struct Line {
        std::string isp_code;  // "CHINA_MOBILE", ...
        std::string label;
        std::string url;
    };

    // Serves the instance's lines in the data's order on the given ports (one each; lines
    // beyond the ports keep the main address). False when a port cannot be bound.
    bool Start(SdkService& sdk, const std::string& instance_no, const std::vector<int>& ports, PhoneOptions base);
    void Stop();
    const std::vector<Line>& lines() const { return lines_; }
    // The phone of the i-th line served.
    PhoneServer& server(size_t i) { return *servers_.at(i); }

private:
    std::vector<std::unique_ptr<PhoneServer>> servers_;
    std::vector<Line> lines_;
};

}  // namespace devservice
