#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "gatepost/gatepost.h"
#include "gatepost/records.h"
#include "tallybox/tallybox.h"

// The process's one statistics client: the collector's reports become statistics
// messages sent with a request client of their own, which outlives every session.
namespace corelink {

// Sends statistics messages with its own request client. Messages that cannot be sent
// before the statistics key pair is known wait, a bounded number, and go out once it
// arrives; Deliver never waits for the network.
class StatClient final : public gatepost::IGatepostNotic, public std::enable_shared_from_this<StatClient> {
public:
    explicit StatClient(std::shared_ptr<gatepost::IGatepost> client);
    // Starts the client and asks for the key pair.
    int Start(const std::string& apiUrl, const std::string& userId, const std::string& accessKey,
              const std::string& secret);
    void Stop();
    void Deliver(gatepost::MessageCollect message);

    void OnSecurityTokenRsp(int result, int httpCode, std::shared_ptr<gatepost::SecurityTokenRsp> rsp,
                            const char* extra, void* user) override;

private:
    void Keep(gatepost::MessageCollect message);

    std::shared_ptr<gatepost::IGatepost> client_;
    std::mutex mu_;
    std::deque<gatepost::MessageCollect> pending_;
};

// The first call starts the client with this address and account and makes it the
// collector's delivery; later calls change nothing. The statistics service's address
// is the library setting, or apiUrl when that is empty.
void StartStatClient(const std::string& apiUrl, const std::string& userId, const std::string& accessKey,
                     const std::string& accessSecretKey);
// Stops the client (when the library unloads); the next start makes a new one, for a process
// that moves to another service.
void StopStatClient();

gatepost::MessageCollect ToMessageCollect(const tallybox::CollectInfo& info, const std::string& sdkType);

}  // namespace corelink
