#pragma once

// tallybox: the SDK vendor's statistics and crash collector, as the session layer uses
// it. The collector keeps one instance record per session and passes every report on to
// a delivery function that the process sets once (the session layer sends reports to
// the statistics service there).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tallybox {

#define TALLYBOX_API __attribute__((visibility("default")))

// One report: a copy of a session's statistics record stamped with its event.
struct CollectInfo {
    int result = 0;        // 1 success, 0 failure
    int collectType = 0;   // 0 SDK error ... 6 disconnected
    int reservedFlag = 0;  // 1 when the session's reserved value was 0
    int64_t reportTime = 0;  // ms since 1970
    std::string sessionId;
    std::string instanceNo;
    std::string protocol;   // "websocket"
    std::string wsDomain;
    std::string wsPort;     // decimal
    std::string errorCode;  // decimal, empty for 0
    std::string unused1;
    std::string sdkVersion;  // the caller's
    std::string libVersion;  // the session layer's
    int64_t playTime = 0;
    int64_t firstFrameTime = 0;
    int64_t endTime = 0;
    int reconnectCount = 0;
    int64_t connectingTime = 0;
    int64_t disconnectedTime = 0;
    int64_t connectedTime = 0;
    int connected = 0;
    std::string text1;
    std::string text2;
    std::string appName;
    std::string unused2;
};

class TALLYBOX_API ITallybox {
public:
    // The process's collector (none only when a test removed it); renew true first puts
    // a fresh collector with no instances in its place.
    static std::shared_ptr<ITallybox> GetCollectInstance(bool renew);

    // Announces a crash dump written at dumpPath: writes "<dumpPath>.core", a record
    // of the crash beside the dump. Async-signal-safe: made for a fatal-signal handler.
    static void CoreHappen(const char* dumpPath);

    // Where reports go: sdkType is the type registered last. The first function set
    // stays for the life of the process; returns whether this one was taken. A report
    // made while none is set is dropped.
    using Delivery = std::function<void(const CollectInfo& info, const std::string& sdkType)>;
    static bool SetDelivery(Delivery delivery);

    // Test hook: puts this collector (or none) in the process's place.
    static void SetCollectInstanceForTesting(std::shared_ptr<ITallybox> collector);

    virtual int RegisterSdkType(const char* type) = 0;
    // Ids start at 1; the operations on an id that is not held return -1.
    virtual int DeleteInstanceInfo(int id) = 0;
    virtual int InsertInstanceInfo(int& id, const char* instanceNo, const char* sessionId, int flag,
                                   const char* protocol) = 0;
    virtual int UpdateInstanceSessionId(int id, const char* sessionId) = 0;
    virtual int ReportInstanceInfo(std::shared_ptr<const CollectInfo> info) = 0;

    virtual ~ITallybox() = default;
};

}  // namespace tallybox
