#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starting the desktop's helper programs (browser launcher, file chooser): always by absolute
// path with an argument vector, never through a shell, so no argument can change what runs.
namespace os::spawn {

// Starts argv[0], which must be an absolute path, with `argv`, standard input from /dev/null
// and standard output to `stdout_fd` (inherited when -1). `env` entries ("NAME=value")
// replace or add to this process's environment. The process id, or -1 with errno.
pid_t Start(const std::vector<std::string>& argv, int stdout_fd = -1, const std::vector<std::string>& env = {});

// Collects the child's exit in the background so that it leaves no zombie.
void ReapInBackground(pid_t pid);

// True when `path` is an absolute path to a file this process may execute.
bool IsExecutable(const std::string& path);

}  // namespace os::spawn
