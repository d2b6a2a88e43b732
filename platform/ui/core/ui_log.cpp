#include "ui/core/ui_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/log.h"

namespace ui {

namespace {

void WriteLine(int level, const char* format, va_list args) {
    char buf[1024];
    std::vsnprintf(buf, sizeof(buf), format, args);
    int tid = base::GetTid();
    base::IBaseLogInterface::GetLogInstance()->Write(level, tid, "[ui] %s", buf);
}

}  // namespace

void UiLogWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLine(40, format, args);
    va_end(args);
}

void UiLogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLine(60, format, args);
    va_end(args);
}

}  // namespace ui
