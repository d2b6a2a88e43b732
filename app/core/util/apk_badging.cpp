#include "core/util/apk_badging.h"

#include "os/process.h"

#include <mutex>

namespace {

std::mutex g_toolMutex;
std::filesystem::path g_tool = "/usr/bin/aapt";

// Skips the key's own separator (":" after a section key, "=" after an attribute) unless
// the caller included it.
std::string_view After(std::string_view text, size_t pos, std::string_view token, char separator) {
    pos += token.size();
    if (token.find(separator) == std::string_view::npos && pos < text.size()) ++pos;
    return text.substr(pos);
}

}  // namespace

void SetPackagingToolPath(std::filesystem::path tool) {
    std::lock_guard lock(g_toolMutex);
    g_tool = std::move(tool);
}

std::filesystem::path GetPackagingToolPath() {
    std::lock_guard lock(g_toolMutex);
    return g_tool;
}

std::string ReadApkBadging(const std::filesystem::path& apkPath) {
    return ReadApkBadging(apkPath, GetPackagingToolPath());
}

std::string ReadApkBadging(const std::filesystem::path& apkPath, const std::filesystem::path& tool,
                           std::chrono::milliseconds timeLimit) {
    if (apkPath.empty()) return {};
    // A relative name that starts with "-" would read as an option of the tool.
    std::string file = apkPath.string();
    if (file.front() == '-') file.insert(0, "./");
    return os::RunAndCapture(tool, {"dump", "badging", file}, timeLimit).value_or("");
}

std::string GetBadgingValue(std::string_view output, std::string_view key, std::string_view attribute) {
    const size_t keyAt = output.find(key);
    if (keyAt == std::string_view::npos) return {};
    std::string_view rest = After(output, keyAt, key, ':');
    if (!attribute.empty()) {
        // An attribute the dump does not have has no value; the rest of the dump is none.
        const size_t attributeAt = rest.find(attribute);
        if (attributeAt == std::string_view::npos) return {};
        rest = After(rest, attributeAt, attribute, '=');
    }
    if (!rest.empty() && rest.front() == '\'') {
        rest.remove_prefix(1);
        rest = rest.substr(0, rest.find('\''));
    }
    return std::string(rest);
}
