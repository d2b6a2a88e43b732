#include "base/blocking_check.h"

#include <cstdio>
#include <cstdlib>

namespace base {

namespace {

thread_local bool t_forbidden = false;

}  // namespace

void SetBlockingWaitsForbidden(bool forbidden) { t_forbidden = forbidden; }

bool AreBlockingWaitsForbidden() { return t_forbidden; }

void CheckMayBlock(const char* wait) {
    if (!t_forbidden) return;
#ifndef NDEBUG
    std::fprintf(stderr, "blocking wait on the UI thread: %s\n", wait);
    std::abort();
#else
    int level = 60;
    int tid = GetTid();
    IBaseLogInterface::GetLogInstance()->Write(level, tid, "blocking wait on the UI thread: %s", wait);
#endif
}

}  // namespace base
