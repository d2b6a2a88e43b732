#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fetchline/fetchline.h"

namespace fetchline {

class CHttpFrame;
class IAsynOperInterface;

enum AsynOperType : int32_t {
    OPER_ADD_HTTP = 0,
    OPER_DEL_HTTP = 1,
    OPER_CLOSE_HTTP = 2,
    OPER_SEND_WS = 3,
    OPER_ADD_TIMER = 4,
    OPER_DEL_TIMER = 5,
    OPER_STOP_TIMER = 6,
    OPER_AGAIN_TIMER = 7,
};

// One queued operation. Built once by whoever queues it and never changed afterwards, so
// the queue, the running operation and the target can share it without a lock.
struct AsynOperReq {
    AsynOperReq(AsynOperType k, std::shared_ptr<IAsynOperInterface> t, void* u)
        : kind(k), target(std::move(t)), userData(u) {}
    virtual ~AsynOperReq() = default;

    AsynOperType kind;
    std::shared_ptr<IAsynOperInterface> target;
    void* userData;
};

struct AsynHttpReq : AsynOperReq {
    AsynHttpReq(AsynOperType k, std::shared_ptr<IAsynOperInterface> t, void* u, HttpReqCallback cb)
        : AsynOperReq(k, std::move(t), u), done(std::move(cb)) {}
    HttpReqCallback done;
};

struct AsynWSSendReq : AsynHttpReq {
    AsynWSSendReq(std::shared_ptr<IAsynOperInterface> t, std::shared_ptr<std::vector<uint8_t>> d, uint32_t f)
        : AsynHttpReq(OPER_SEND_WS, std::move(t), nullptr, nullptr), data(std::move(d)), flags(f) {}
    std::shared_ptr<std::vector<uint8_t>> data;
    uint32_t flags;  // libcurl's websocket frame flags
};

struct AsynTimerReq : AsynOperReq {
    AsynTimerReq(AsynOperType k, std::shared_ptr<IAsynOperInterface> t, void* u, TimerReqCallback cb)
        : AsynOperReq(k, std::move(t), u), done(std::move(cb)) {}
    TimerReqCallback done;
};

// What the frame thread calls on a transfer handle or a timer to carry out a record.
class IAsynOperInterface {
public:
    // On the frame thread: carries the record out; 0 or -1.
    virtual int DoAsynOper(std::shared_ptr<AsynOperReq> req, std::shared_ptr<CHttpFrame> frame) = 0;
    // The frame stops with the record still queued: true drops it, false has it carried
    // out before the loop ends. Called under the frame's queue lock.
    virtual bool OnClose(std::shared_ptr<AsynOperReq> req) = 0;
    virtual ~IAsynOperInterface() = default;
};

}  // namespace fetchline
