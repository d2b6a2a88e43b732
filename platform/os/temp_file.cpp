#include "os/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace os {

std::filesystem::path CreateTempFileBeside(const std::filesystem::path& target) {
    if (target.empty() || !target.has_filename()) return {};
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return {};
    struct stat existing {};
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    const bool moded = ::fchmod(fd, mode) == 0;
    ::close(fd);
    if (!moded) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

}  // namespace os
