#pragma once

// A stand-in for a desktop helper program: a small script in a private folder that writes
// its environment to "<script>.env" and the arguments it was given, one per line after their
// count, to "<script>.args" (renamed into place last, so a reader never sees half of either),
// prints a given text and exits with a given status.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace desktop_test {

class FakeProgram {
public:
    explicit FakeProgram(const std::string& name, const std::string& output = "", int status = 0) {
        dir_ = std::filesystem::temp_directory_path() /
               ("desktop_fake_" + std::to_string(getpid()) + "_" + std::to_string(counter()++));
        std::filesystem::create_directories(dir_);
        path_ = dir_ / name;
        std::ofstream(dir_ / "output") << output;
        std::ofstream script(path_);
        script << "#!/bin/sh\n"
               << "cat \"$(dirname \"$0\")/output\"\n"
               << "env -0 > \"$0.env\"\n"
               << "out=\"$0.args\"\n"
               << "printf '%s\\n' \"$#\" > \"$out.tmp\"\n"
               << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
               << "mv \"$out.tmp\" \"$out\"\n"
               << "exit " << status << "\n";
        script.close();
        chmod(path_.c_str(), 0755);
    }
    ~FakeProgram() { std::filesystem::remove_all(dir_); }

    std::string path() const { return path_.string(); }
    std::filesystem::path dir() const { return dir_; }

    // The arguments of its first run (waiting up to three seconds), or nothing if it did not run.
    std::optional<std::vector<std::string>> WaitForArgs() const {
        const auto file = std::filesystem::path(path_.string() + ".args");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(file)) {
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ReadArgs(file);
    }
    // The environment of its first run ("NAME" -> value), once WaitForArgs has seen it run.
    std::map<std::string, std::string> Environment() const {
        std::ifstream in(path_.string() + ".env", std::ios::binary);
        std::map<std::string, std::string> env;
        std::string entry;
        while (std::getline(in, entry, '\0')) {
            const size_t equals = entry.find('=');
            if (equals != std::string::npos) env.emplace(entry.substr(0, equals), entry.substr(equals + 1));
        }
        return env;
    }
    // Whether it has run at all, without waiting.
    bool Ran() const { return std::filesystem::exists(path_.string() + ".args"); }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    static std::vector<std::string> ReadArgs(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        const int count = std::stoi(line);
        std::vector<std::string> args;
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Arguments may hold line feeds of their own: split from the count, not by lines.
        std::istringstream rest(all);
        for (int i = 0; i < count; ++i) {
            std::string arg;
            std::getline(rest, arg);
            args.push_back(arg);
        }
        return args;
    }

    std::filesystem::path dir_;
    std::filesystem::path path_;
};

}  // namespace desktop_test
