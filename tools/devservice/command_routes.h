#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devservice/accounts.h"

namespace devservice {

class PhoneServer;

// The commands that restart an account's phones: reboot and factory reset
// ({"instanceCodes": [...]}) and the new-phone command ({"ids": [...]} with a brand, model
// and manufacturer, alone, or with "flag": 1). Every phone named must be the caller's, or
// nothing happens. An in-house phone restarts on every emulated phone attached: its channel
// drops and a channel that asks for it is held and dropped while it is down, then it answers
// again; a reset also wipes its screen. The request log keeps the bodies as sent. Thread-safe.
class CommandRoutes {
public:
    struct Phone {
        std::int64_t id = 0;
        std::string instanceCode;
        std::string channelCode;
    };
    // The phones of the account a token signs in; nothing when the token is not valid.
    using PhonesOfToken = std::function<std::optional<std::vector<Phone>>(const std::string& token)>;

    static constexpr std::chrono::milliseconds kDefaultRestartTime{3000};

    explicit CommandRoutes(PhonesOfToken phones);

    static bool Serves(const std::string& api_path);
    ApiAnswer Handle(const std::string& api_path, const std::string& method, const std::string& token,
                     const std::string& body);

    // The emulated phones that serve the in-house phones (the service's own, the carrier
    // lines); a phone is detached before it goes.
    void AttachPhone(PhoneServer* phone);
    void DetachPhone(PhoneServer* phone);
    // How long a restarting phone stays down.
    void SetRestartTime(std::chrono::milliseconds time);

private:
    ApiAnswer Restart(const std::vector<const Phone*>& phones, bool wipe);

    const PhonesOfToken phones_;
    std::mutex mu_;
    std::vector<PhoneServer*> servers_;
    std::chrono::milliseconds restartTime_ = kDefaultRestartTime;
};

}  // namespace devservice
