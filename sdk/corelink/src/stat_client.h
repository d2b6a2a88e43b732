#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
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
// one to a service that is coming back. While the service does not answer (a message or
// a session's request got no answer) nothing is sent: the messages wait, the oldest
// dropped first when too many, and go together once it answers again. A message the
// request client refuses for itself (the key pair there) is dropped.
class StatClient final : public gatepost::IGatepostNotic, public std::enable_shared_from_this<StatClient> {
public:
    static constexpr int kInFlight = 2;
    static constexpr size_t kMaxQueued = 1024;

    // `hasKeyPair` tells whether the process's statistics key pair is known (the request
    // client's own record unless given).
    explicit StatClient(std::shared_ptr<gatepost::IGatepost> client, std::function<bool()> hasKeyPair = {});
    // Starts the client and asks for the key pair.
    int Start(const std::string& apiUrl, const std::string& userId, const std::string& accessKey,
              const std::string& secret);
    void Stop();
    void Deliver(gatepost::MessageCollect message);
    // Waits, at most `limit`, until every message sent has been answered and none waits for
    // the key pair; false when some were still held then.
    bool Drain(std::chrono::milliseconds limit);
    // A request to the service got no answer: messages wait from now on.
    void ServiceUnreachable();
    // The service answered a request: what waited goes.
    void ServiceAnswered();

    void OnSecurityTokenRsp(int result, int httpCode, std::shared_ptr<gatepost::SecurityTokenRsp> rsp,
                            const char* extra, void* user) override;
    void OnMessageCollectRsp(int result, int httpCode, std::shared_ptr<gatepost::MessageCollectRsp> rsp,
                             const char* extra, void* user) override;

private:
    // A message with the number of its delivery, which orders the messages and is handed to
    // its request.
    struct Numbered {
        std::uintptr_t number;
        gatepost::MessageCollect message;
    };
    void Keep(Numbered message);
    // Queues a message to wait its turn in the order of delivery, the oldest dropped when
    // full (under mu_).
    void Queue(Numbered message);
    // Sends what waits its turn while places are free and the service answers; what cannot
    // be sent for want of the key pair waits for it, what is refused otherwise is dropped
    // (under mu_).
    void SendQueued();
    // Asks for the key pair again when messages wait for it and no ask is out (under mu_).
    void AskKeyPair();

    std::shared_ptr<gatepost::IGatepost> client_;
    std::function<bool()> hasKeyPair_;
    std::mutex mu_;
    std::condition_variable settled_;
    std::deque<Numbered> pending_;  // waiting for the key pair
    std::deque<Numbered> queued_;   // waiting for a place, or for the service
    // The messages out, by their number, to be queued again when they get no answer.
    std::map<std::uintptr_t, gatepost::MessageCollect> out_;
    std::uintptr_t nextNumber_ = 1;
    bool asking_ = false;       // a key-pair request is out
    bool unreachable_ = false;  // the last request to the service got no answer
    size_t droppedWhileDown_ = 0;
};

// What the sessions learn of the service, passed to the running client, if any.
void StatServiceUnreachable();
void StatServiceAnswered();

// The first call starts the client with this address and account and makes it the
// collector's delivery; later calls for the same user, access key and statistics address
// change nothing. A call for another user, access key or address lets the running client deliver what it holds (a
// bounded wait), stops it, so its account's keys are let go, forgets the process's statistics key pair and starts a
// client of the new account's own, which asks for a pair again. The statistics service's address is the library
// setting, or apiUrl when that is empty.
void StartStatClient(const std::string& apiUrl, const std::string& userId, const std::string& accessKey,
                     const std::string& accessSecretKey);
// Stops the client (when the library unloads); the next start makes a new one, for a process
// that moves to another service.
void StopStatClient();

// Stops the client and forgets the account and service it was for and the process's statistics
// key pair, as in a process that never started one (for tests that share a process).
void ResetStatClientForTesting();

gatepost::MessageCollect ToMessageCollect(const tallybox::CollectInfo& info, const std::string& sdkType);

}  // namespace corelink
