#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Starting other programs: always by absolute path with an argument vector and never
// through a shell or a PATH look-up, so no argument can change what runs. A child leads
// its own process group (killing it ends whatever it started too) and starts with default
// signal handling and an empty signal mask, whatever the starting thread has.
namespace os {

// True when `path` is absolute and names a file this process may execute.
bool IsProgram(const std::filesystem::path& path);

enum class ChildOutput {
    kInherit,  // this process's stream
    kNull,     // /dev/null
    kPipe,     // read through the Process object
    kFile,     // SpawnOptions::outputFile (created or emptied; the spawn fails without one)
};

struct SpawnOptions {
    // "NAME=value" replaces or adds a variable of this process's environment; a bare
    // "NAME" removes it.
    std::vector<std::string> env;
    // Empty: this process's working folder.
    std::filesystem::path workingDirectory;
    // Standard input: a pipe the Process writes (CloseInput ends it), else /dev/null.
    bool pipeInput = false;
    ChildOutput output = ChildOutput::kInherit;
    std::filesystem::path outputFile;
    // Standard error: into the output (pipe, null or inherited alike) ...
    bool errorToOutput = false;
    // ... or, when set, into this file (created or emptied); otherwise inherited.
    std::filesystem::path errorFile;
    // A session of its own instead of a process group (a program meant to outlive this one,
    // such as an installer, is not tied to our terminal), inheriting no descriptor beyond
    // the three standard ones.
    bool ownSession = false;
};

struct ExitStatus {
    bool exited = false;  // false: ended by a signal
    int code = -1;        // the exit code when exited
    int signal = 0;       // the signal that ended it otherwise
    bool success() const { return exited && code == 0; }
};

// One child process. It is killed (with its group) and reaped when the object goes while
// it still runs, so no child outlives its owner by accident and none stays a zombie.
class Process {
public:
    using Clock = std::chrono::steady_clock;

    Process() = default;
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts `program` (absolute, executable) with `args` after argv[0]. !started() when it
    // could not start.
    static Process Spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const SpawnOptions& options = {});

    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }

    // Piped output: the next line (without its line break), or nothing when the output
    // ended or the deadline passed first.
    std::optional<std::string> ReadLine(Clock::time_point deadline);
    // Piped output to its end into `out`; false when the deadline passed or more than
    // maxBytes came first (what was read stays in `out`).
    bool ReadAll(std::string* out, Clock::time_point deadline, size_t maxBytes);
    // Piped input: writes all of `data`; false when the child no longer reads.
    bool WriteInput(const std::string& data);
    void CloseInput();

    // The exit, once the child has ended by the deadline (nothing otherwise; it still runs).
    // Once the child has ended, whatever it left running in its process group is ended too.
    std::optional<ExitStatus> WaitUntil(Clock::time_point deadline);
    ExitStatus Wait();
    // Sends `signo` to the child alone (SIGTERM lets it end in its own way). Any thread.
    void Signal(int signo) const;
    // Ends the child and its process group at once and reaps it.
    void Kill();
    // Gives the child up: it runs on and is reaped in the background when it ends.
    void Detach();

private:
    void CloseStreams();
    // The exit of an ended child, reaped after its group's leftovers were killed; nothing
    // while it runs (`block` waits for it to end).
    std::optional<ExitStatus> Reap(bool block);

    int pid_ = -1;
    bool groupLeader_ = true;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;  // output read past the last line ReadLine returned
};

// Runs `program` to its end with standard output and standard error captured together.
// Its output when it exited with 0; nothing when it could not start, failed, wrote more
// than maxOutput bytes or still ran after timeLimit (then it is killed with its group).
// `env` as in SpawnOptions.
std::optional<std::string> RunAndCapture(const std::filesystem::path& program, const std::vector<std::string>& args,
                                         std::chrono::milliseconds timeLimit, size_t maxOutput = 64 * 1024 * 1024,
                                         const std::vector<std::string>& env = {});

}  // namespace os
