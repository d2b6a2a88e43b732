#include "core/util/core_log.h"

#include <cstdarg>
#include <cstdio>

#include "base/log.h"

void CoreLog(int level, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    int tid = base::GetTid();
    base::IBaseLogInterface::GetLogInstance()->Write(level, tid, "%s", text);
}
