#include "os/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace os {

std::int64_t FileBirthTime(const std::filesystem::path& path) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_BTIME | STATX_CTIME, &info) != 0) return 0;
    if (info.stx_mask & STATX_BTIME) return info.stx_btime.tv_sec;
    return info.stx_ctime.tv_sec;
}

}  // namespace os
