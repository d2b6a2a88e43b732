#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "gatepost/gatepost.h"
#include "gatepost/records.h"
#include "tallybox/tallybox.h"

// The process's statistics client: the collector's reports become statistics messages sent
// with a request client of their own, which outlives the sessions of one account.
namespace corelink {

// Sends statistics messages with its own request client. Messages that cannot be sent
// before the statistics key pair is known wait, a bounded number, and go out once it
// arrives; Deliver never waits for the network. At most kInFlight messages are out at
// once, the others wait their turn (a bounded number), so that the reports of many
// sessions an outage ended together share a kept connection rather than each opening
// one to a service that is coming back.
class StatClient final : public gatepost::IGatepostNotic, public std::enable_shared_from_this<StatClient> {
public:
    static constexpr int kInFlight = 2;
    static constexpr size_t kMaxQueued = 1024;

    explicit StatClient(std::shared_ptr<gatepost::IGatepost> client);
    // Starts the client and asks for the key pair.
    int Start(const std::string& apiUrl, const std::string& userId, const std::string& accessKey,
              const std::string& secret);
    void Stop();
    void Deliver(gatepost::MessageCollect message);
    // Waits, at most `limit`, until every message sent has been answered and none waits for
    // the key pair; false when some were still held then.
    bool Drain(std::chrono::milliseconds limit);

    void OnSecurityTokenRsp(int result, int httpCode, std::shared_ptr<gatepost::SecurityTokenRsp> rsp,
                            const char* extra, void* user) override;
    void OnMessageCollectRsp(int result, int httpCode, std::shared_ptr<gatepost::MessageCollectRsp> rsp,
                             const char* extra, void* user) override;

private:
    void Keep(gatepost::MessageCollect message);
    bool Send(const gatepost::MessageCollect& message);  // under mu_
    // Sends what waits its turn while places are free; what cannot be sent waits for the
    // key pair (under mu_).
    void SendQueued();

    std::shared_ptr<gatepost::IGatepost> client_;
    std::mutex mu_;
    std::condition_variable settled_;
    std::deque<gatepost::MessageCollect> pending_;  // waiting for the key pair
    std::deque<gatepost::MessageCollect> queued_;   // waiting for a place
    int unanswered_ = 0;
};

// The first call starts the client with this address and account and makes it the
// collector's delivery; later calls for the same user and access key change nothing. A call
// for another user or access key lets the running client deliver what it holds (a bounded
// wait), stops it, so its account's keys are let go, forgets the process's statistics key
// pair and starts a client of the new account's own, which asks for a pair again. The
// statistics service's address is the library setting, or apiUrl when that is empty.
void StartStatClient(const std::string& apiUrl, const std::string& userId, const std::string& accessKey,
                     const std::string& accessSecretKey);
// Stops the client (when the library unloads); the next start makes a new one, for a process
// that moves to another service.
void StopStatClient();

gatepost::MessageCollect ToMessageCollect(const tallybox::CollectInfo& info, const std::string& sdkType);

}  // namespace corelink
