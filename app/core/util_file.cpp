#include "core/util_file.h"

#include <fcntl.h>
#include <sys/stat.h>

std::int64_t GetFileCreationTime(const std::filesystem::path& path) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_BTIME | STATX_CTIME, &info) != 0) return 0;
    // Not every filesystem records a birth time (tmpfs on older kernels, many network
    // filesystems). The change time stands in there: the data folders this serves are
    // created once and their own inode rarely changes afterwards, so it is the closest
    // measure of age available.
    if (info.stx_mask & STATX_BTIME) return info.stx_btime.tv_sec;
    return info.stx_ctime.tv_sec;
}
