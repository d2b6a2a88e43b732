#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <skysdk/export.h>

namespace fetchline {

class ITimerHandleInterface;

// Completion of a timer operation (AddTimer, DelTimer, Stop, Again): the timer, the
// caller's user data and 0 or -1. Runs on the frame thread.
using TimerReqCallback = std::function<void(std::shared_ptr<ITimerHandleInterface>, void*, int)>;
// A timer's firing or its close, for the function-object factory.
using TimerFunction = std::function<void(std::shared_ptr<ITimerHandleInterface>, void*)>;

class SKYSDK_API ITimerHandleNotic {
public:
    virtual void OnTimer(std::shared_ptr<ITimerHandleInterface> timer, void* userData) = 0;
    // The timer is closed; no OnTimer follows. Comes once.
    virtual void OnTimerClose(std::shared_ptr<ITimerHandleInterface> timer, void* userData) = 0;
    virtual ~ITimerHandleNotic();
};

// A timer on a frame's loop: fires after timeoutMs, then every repeatMs (once when 0).
// Nothing happens until IFetchline::AddTimer has run; IFetchline::DelTimer closes it.
class SKYSDK_API ITimerHandleInterface {
public:
    static std::shared_ptr<ITimerHandleInterface> Create(std::shared_ptr<ITimerHandleNotic> notic,
                                                         uint64_t timeoutMs, uint64_t repeatMs, void* userData);
    // Empty functions are skipped.
    static std::shared_ptr<ITimerHandleInterface> Create(TimerFunction onTimer, TimerFunction onClose,
                                                         uint64_t timeoutMs, uint64_t repeatMs, void* userData);

    // Stops the timer without closing it.
    virtual int Stop(TimerReqCallback done, void* userData) = 0;
    // Restarts a repeating timer with repeatMs from now; a one-shot timer is left as it is.
    virtual int Again(TimerReqCallback done, void* userData) = 0;

    virtual ~ITimerHandleInterface();
};

}  // namespace fetchline
