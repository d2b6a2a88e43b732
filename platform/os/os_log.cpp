#include "os/os_log.h"

#include <cstdarg>
#include <cstdio>

#include "base/log.h"

namespace os {
namespace {

constexpr int kInfo = 20;
constexpr int kWarning = 40;

void WriteLine(int level, const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  int tid = base::GetTid();
  base::IBaseLogInterface::GetLogInstance()->Write(level, tid, "%s", text);
  if (level >= kWarning) std::fprintf(stderr, "skylet: %s\n", text);
}

}  // namespace

void LogInfo(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteLine(kInfo, format, args);
  va_end(args);
}

void LogWarning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteLine(kWarning, format, args);
  va_end(args);
}

}  // namespace os
