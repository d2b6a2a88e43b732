#include "os/os_log.h"

#include <cstdarg>
#include <cstdio>

#include "base/log.h"

namespace os {

void LogWarning(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  int level = 40;
  int tid = base::GetTid();
  base::IBaseLogInterface::GetLogInstance()->Write(level, tid, "%s", text);
  std::fprintf(stderr, "skylet: %s\n", text);
}

}  // namespace os
