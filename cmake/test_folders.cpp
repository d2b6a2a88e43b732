// Linked into every test program: before any test runs, the process's home, data, config,
// cache and runtime folders point into a scratch folder of its own (the programs and tools the
// tests start inherit them). So no test reads or writes the user's real folders, and tests
// running side by side, or beside a running copy of the program, never share a lock or a file.
// The folder goes when the process ends; a test that wants other folders still sets its own.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class ScratchUserFolders {
public:
    ScratchUserFolders() : owner_(::getpid()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/skylet-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        root_ = pattern;
        const struct {
            const char* variable;
            const char* folder;
        } folders[] = {{"HOME", "home"},
                       {"XDG_DATA_HOME", "data"},
                       {"XDG_CONFIG_HOME", "config"},
                       {"XDG_CACHE_HOME", "cache"},
                       {"XDG_RUNTIME_DIR", "run"}};
        for (const auto& f : folders) {
            const std::string path = root_ + "/" + f.folder;
            ::mkdir(path.c_str(), 0700);
            ::setenv(f.variable, path.c_str(), 1);
        }
    }
    ~ScratchUserFolders() {
        // A child made by fork (a death test) ends without removing its parent's folder.
        if (root_.empty() || ::getpid() != owner_) return;
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ScratchUserFolders(const ScratchUserFolders&) = delete;
    ScratchUserFolders& operator=(const ScratchUserFolders&) = delete;

private:
    pid_t owner_;
    std::string root_;
};

const ScratchUserFolders scratchUserFolders;

}  // namespace
