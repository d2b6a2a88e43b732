#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corelink/corelink.h"
#include "fakes.h"
#include "library_settings.h"
#include "log_capture.h"

namespace corelink_test {

// A session over fake lower libraries and a recording collector.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        corelink::SetGatepostFactoryForTesting([this] {
            auto gatepost = std::make_shared<FakeGatepost>(journal);
            gatepost->initResult = nextGatepostInit;
            gateposts.push_back(gatepost);
            return gatepost;
        });
        corelink::SetManagerFactoryForTesting([this] {
            auto manager = std::make_shared<FakeManager>(journal);
            manager->startResult = nextManagerStart;
            managers.push_back(manager);
            return manager;
        });
        collector = std::make_shared<RecordingCollector>(journal);
        // The process's collector holds what the library registered at load (its type), so
        // it is put back afterwards rather than renewed.
        processCollector_ = tallybox::ITallybox::GetCollectInstance(false);
        tallybox::ITallybox::SetCollectInstanceForTesting(collector);
        notic = std::make_shared<RecordingNotic>(journal);
        session = corelink::IQVInternalCorelink::CreateInternalCorelink();
    }

    void TearDown() override {
        session.reset();
        corelink::SetGatepostFactoryForTesting(nullptr);
        corelink::SetManagerFactoryForTesting(nullptr);
        tallybox::ITallybox::SetCollectInstanceForTesting(processCollector_);
    }

    int Init(const corelink::QvVideoParam& video = {}, const corelink::QvDataSystemParam* system = nullptr,
             const char* apiUrl = "http://127.0.0.1:1") {
        return session->Init("user-1", "ak-1", "sk-1", "inst-1", 0, notic, &video, system, 2, apiUrl);
    }

    static std::shared_ptr<gatepost::PhoneConnectRsp> Answer() {
        auto rsp = std::make_shared<gatepost::PhoneConnectRsp>();
        rsp->requestPath = "/sdk/instance/phone-connect";
        rsp->code = 0;
        rsp->msg = "ok";
        rsp->sessionId = "s-1";
        rsp->streamInfo.webSocketDomain = "127.0.0.1";
        rsp->streamInfo.webSocketPort = 9001;
        auto line = [](int isp, const char* label, const char* host, int port) {
            gatepost::SubStreamInfo l;
            l.ispCode = isp;
            l.label = label;
            l.webSocketDomain = host;
            l.webSocketPort = port;
            return l;
        };
        rsp->subStreamInfoList = {line(1, "电信", "10.0.0.1", 9101), line(2, "联通", "10.0.0.2", 9102),
                                  line(2, "联通二", "10.0.0.3", 9103)};
        return rsp;
    }

    void Deliver(int result, int httpCode, std::shared_ptr<gatepost::PhoneConnectRsp> rsp) {
        gateposts.back()->Answer([&](gatepost::IGatepostNotic& n) { n.OnPhoneConnectRsp(result, httpCode, rsp, "", nullptr); });
    }

    // Init, ask for the connection and answer it with a channel open on the main stream.
    void Connect(std::shared_ptr<gatepost::PhoneConnectRsp> rsp = Answer()) {
        ASSERT_EQ(Init(), 0);
        ASSERT_EQ(session->GetPhoneConnect(), 0);
        Deliver(0, 200, std::move(rsp));
    }

    void Fire(const std::function<void(wirelane::IWirelaneNotic&)>& event) { managers.back()->Fire(event); }

    int nextGatepostInit = 0;
    int nextManagerStart = 0;
    Journal journal;
    LogCapture log;
    std::vector<std::shared_ptr<FakeGatepost>> gateposts;
    std::vector<std::shared_ptr<FakeManager>> managers;
    std::shared_ptr<RecordingCollector> collector;
    std::shared_ptr<RecordingNotic> notic;
    std::shared_ptr<corelink::IQVInternalCorelink> session;

private:
    std::shared_ptr<tallybox::ITallybox> processCollector_;
};

}  // namespace corelink_test
