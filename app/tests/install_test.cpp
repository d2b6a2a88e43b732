#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "devservice/service.h"
#include "os/process.h"
#include "testsupport/scratch_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Permission bits hold back everyone but the superuser: run as her, the installed program
// runs as "nobody", for whom the installed folder is read-only as it would be under /usr.
struct RunAs {
    uid_t uid = geteuid();
    gid_t gid = getegid();
};

RunAs Runner() {
    RunAs runner;
    if (runner.uid != 0) return runner;
    if (const passwd* nobody = getpwnam("nobody")) {
        runner.uid = nobody->pw_uid;
        runner.gid = nobody->pw_gid;
    }
    return runner;
}

// Runs `program` with exactly `env` as its environment, in `folder`, as `runner`, standard
// output and error into `output`. The user changes through util-linux's setpriv, so the
// launch stays one spawn by absolute path with no shell.
os::Process Spawn(const fs::path& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const fs::path& folder, const fs::path& output, const RunAs& runner) {
    std::vector<std::string> command;
    if (runner.uid != geteuid()) {
        command = {"--reuid=" + std::to_string(runner.uid), "--regid=" + std::to_string(runner.gid), "--clear-groups",
                   "--", "/usr/bin/env"};
    }
    command.push_back("-i");
    command.insert(command.end(), env.begin(), env.end());
    command.push_back(program.string());
    command.insert(command.end(), args.begin(), args.end());
    os::SpawnOptions options;
    options.workingDirectory = folder;
    options.output = os::ChildOutput::kFile;
    options.outputFile = output;
    options.errorToOutput = true;
    return os::Process::Spawn(runner.uid != geteuid() ? "/usr/bin/setpriv" : "/usr/bin/env", command, options);
}

// The exit status, or nothing when the process has not ended within the time.
std::optional<os::ExitStatus> WaitForExit(os::Process& process, std::chrono::milliseconds timeout) {
    return process.WaitUntil(std::chrono::steady_clock::now() + timeout);
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

void SetTreeWritable(const fs::path& root, bool writable) {
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const auto options = writable ? fs::perm_options::add : fs::perm_options::remove;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_symlink()) fs::permissions(entry.path(), write, options);
    }
    fs::permissions(root, write, options);
}

// Every `#include "..."` in the installed headers names a header that was installed too.
std::vector<std::string> UnresolvedIncludes(const fs::path& include) {
    std::vector<std::string> missing;
    const std::regex quoted("#include\\s+[\"<]([a-z_]+/[a-z_]+\\.h)[\">]");
    for (const auto& entry : fs::recursive_directory_iterator(include)) {
        if (!entry.is_regular_file()) continue;
        const std::string text = testsupport::ReadAll(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) {
            if (!fs::exists(include / (*it)[1].str())) missing.push_back(entry.path().string() + ": " + (*it)[1].str());
        }
    }
    return missing;
}

TEST(Install, InstalledProgramStartsFromAReadOnlyFolderWithItsConfigInTheUsersFolder) {
    testsupport::ScratchDir temp;
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    const fs::path prefix = temp.path() / "prefix";
    const RunAs self;

    // Stripped, as a package installs it (and a sanitizer build's program is a quarter of a gigabyte).
    os::Process install = Spawn(SKYLET_CMAKE, {"--install", SKYLET_BUILD_DIR, "--prefix", prefix.string(), "--strip"},
                                {"PATH=/usr/bin:/bin"}, temp.path(), temp.path() / "install.txt", self);
    ASSERT_TRUE(install.started());
    const auto installed = WaitForExit(install, 120s);
    ASSERT_TRUE(installed && installed->success()) << testsupport::ReadAll(temp / "install.txt");
    const fs::path lib = prefix / SKYLET_INSTALL_LIBDIR;
    for (const fs::path& file : {prefix / "bin" / "skylet", lib / "libhandset.so", lib / "libfetchline.so",
                                 lib / "libwirelane.so", lib / "libgatepost.so", prefix / "include/handset/handset.h",
                                 prefix / "include/gatepost/gatepost.h", prefix / "share/applications/skylet.desktop",
                                 prefix / "share/icons/hicolor/128x128/apps/skylet.png"}) {
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }
    EXPECT_EQ(UnresolvedIncludes(prefix / "include"), std::vector<std::string>());
    const std::string desktop = testsupport::ReadAll(prefix / "share/applications/skylet.desktop");
    EXPECT_NE(desktop.find("\nExec=skylet\n"), std::string::npos) << desktop;
    EXPECT_TRUE(testsupport::ReadAll(prefix / "share/icons/hicolor/128x128/apps/skylet.png").starts_with("\x89PNG"));
    SetTreeWritable(prefix, false);

    // The user's folders, with config.ini pointing at the service stand-in in the config one.
    devservice::Service service;
    ASSERT_TRUE(service.Start());
    service.SetLatestVersionCode(90);  // no update: the sign-in window opens
    const fs::path home = temp.path() / "home";
    const fs::path config = home / "config", data = home / "data", cache = home / "cache", run = home / "run";
    fs::create_directories(config / "Skylet");
    temp.Write("home/config/Skylet/config.ini", "[CONFIG]\nSERVER_URL=" + service.base_url() + "\n");
    for (const fs::path& folder : {data, cache, run}) fs::create_directories(folder);
    const RunAs runner = Runner();
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        ASSERT_EQ(lchown(entry.path().c_str(), runner.uid, runner.gid), 0) << entry.path();
    }
    ASSERT_EQ(lchown(home.c_str(), runner.uid, runner.gid), 0);

    std::vector<std::string> env = {"SKYLET_HEADLESS=1", "HOME=" + home.string(), "XDG_CONFIG_HOME=" + config.string(),
                                    "XDG_DATA_HOME=" + data.string(), "XDG_CACHE_HOME=" + cache.string(),
                                    "XDG_RUNTIME_DIR=" + run.string()};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("PATH=") || entry.starts_with("ASAN_OPTIONS=") || entry.starts_with("UBSAN_OPTIONS=") ||
            entry.starts_with("LSAN_OPTIONS=")) {
            env.push_back(entry);
        }
    }
    const fs::path bin = prefix / "bin";
    const fs::path output = temp.path() / "output.txt";
    os::Process program = Spawn(bin / "skylet", {}, env, bin, output, runner);
    ASSERT_TRUE(program.started());

    // The first window opens (the program's log says so once it has shown it).
    const fs::path log = data / "Skylet" / "log" / "QV_PHONE.log";
    const bool opened = WaitFor(
        [&] { return testsupport::ReadAll(log).find("the first window is open: LoginForm") != std::string::npos; }, 60s);
    program.Signal(SIGTERM);
    const auto status = WaitForExit(program, 60s);  // otherwise killed with the object
    const std::string said = testsupport::ReadAll(output);
    EXPECT_TRUE(opened) << said << testsupport::ReadAll(log);
    EXPECT_EQ(service.requests_to("/api/app/version/check").size(), 1u) << "config.ini from the user's folder";
    ASSERT_TRUE(status) << "the program did not end\n" << said;
    ASSERT_TRUE(status->exited) << "ended by signal " << status->signal << "\n" << said;
    EXPECT_EQ(status->code, 0) << said;
    EXPECT_EQ(said.find("cannot be made"), std::string::npos) << said;

    // What would have gone beside the program went into the user's folders.
    EXPECT_TRUE(fs::is_directory(cache / "Skylet" / "cef_temp"));
    EXPECT_TRUE(fs::is_directory(data / "Skylet" / "Screenshot"));
    EXPECT_FALSE(fs::exists(bin / "config.ini"));
    EXPECT_FALSE(fs::exists(bin / "Screenshot"));
    EXPECT_FALSE(fs::exists(bin / "cef_temp"));
    SetTreeWritable(prefix, true);  // so the scratch folder can be removed
}

}  // namespace
