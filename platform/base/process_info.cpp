#include "base/process_info.h"

#include <pthread.h>

#include <filesystem>
#include <system_error>

namespace base {

std::string ExecutablePath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

void NameThisThread(const char* name) {
    if (!name) return;
    char cut[16] = {};
    for (size_t i = 0; i + 1 < sizeof(cut) && name[i] != '\0'; ++i) cut[i] = name[i];
    pthread_setname_np(pthread_self(), cut);
}

}  // namespace base
