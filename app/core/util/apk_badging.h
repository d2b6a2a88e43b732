#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

// Reads the package name, version and label of an APK through the Android packaging
// tool's badging dump ("package: name='demo.app' versionCode='3' versionName='1.2'",
// "application: label='Demo' icon=...").

// The packaging tool is started from this absolute path (a setting; /usr/bin/aapt unless
// changed). Safe to call from any thread.
void SetPackagingToolPath(std::filesystem::path tool);
std::filesystem::path GetPackagingToolPath();

// The tool gets this long before it is killed; a badging dump takes well under a second.
inline constexpr std::chrono::seconds kBadgingTimeLimit{60};

// The tool's badging output for the file, as it writes it; empty when the tool cannot
// start, fails (not an APK, say) or runs past the time limit.
std::string ReadApkBadging(const std::filesystem::path& apkPath);
std::string ReadApkBadging(const std::filesystem::path& apkPath, const std::filesystem::path& tool,
                           std::chrono::milliseconds timeLimit = kBadgingTimeLimit);

// The value of attribute after the first occurrence of key in the output: ("package",
// "name") gives the package name, ("package", "versionName") the version name,
// ("application:", "label=") the label. A key without ":" or an attribute without "="
// skips the one character that follows it in the output; a quoted value is returned
// without its quotes. Empty when key or attribute does not occur; an empty attribute gives
// everything after the key.
std::string GetBadgingValue(std::string_view output, std::string_view key, std::string_view attribute);
