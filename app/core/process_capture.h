#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// Runs program (an absolute path; it is never looked up through PATH or the working
// folder) with the given arguments, each handed over as one argument as it stands, with
// no shell in between. Standard input is /dev/null; standard output and standard error
// are captured together.
//
// Returns what the program wrote when it ran to the end with exit code 0. Returns an
// empty text when the path is not absolute, the program cannot be started, exits with
// another code or a signal, writes more than maxOutput bytes, or is still running after
// timeLimit; in the last two cases it is killed together with everything it started.
std::string RunProcessCapture(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                              std::chrono::milliseconds timeLimit, size_t maxOutput = 64 * 1024 * 1024);
