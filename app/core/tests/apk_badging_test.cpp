#include "core/util/apk_badging.h"

#include "os/process.h"
#include "testsupport/scratch_dir.h"

#include <gtest/gtest.h>

using testsupport::ReadAll;
using testsupport::ScratchDir;

using namespace std::chrono_literals;

namespace {

constexpr const char* kAapt = "/usr/bin/aapt";
constexpr const char* kFrameworkRes = "/usr/share/android-framework-res/framework-res.apk";

// Builds a small real APK with the packaging tool itself.
std::filesystem::path BuildApk(const ScratchDir& dir, const std::filesystem::path& apk) {
    std::filesystem::create_directories(dir / "src/res/values");
    const auto manifest = dir.Write("src/AndroidManifest.xml",
                                    R"(<?xml version="1.0" encoding="utf-8"?>
<manifest xmlns:android="http://schemas.android.com/apk/res/android"
    package="demo.app" android:versionCode="3" android:versionName="1.2">
  <application android:label="@string/app_name"/>
</manifest>
)");
    dir.Write("src/res/values/strings.xml",
              R"(<?xml version="1.0" encoding="utf-8"?>
<resources><string name="app_name">Demo 应用</string></resources>
)");
    os::RunAndCapture(kAapt,
                      {"package", "-f", "-M", manifest.string(), "-S", (dir / "src/res").string(), "-I", kFrameworkRes,
                       "-F", apk.string()},
                      60s);
    return apk;
}

}  // namespace

TEST(ApkBadging, ReadsARealApk) {
    ASSERT_TRUE(std::filesystem::exists(kAapt)) << "Debian package aapt is needed";
    ASSERT_TRUE(std::filesystem::exists(kFrameworkRes)) << "Debian package android-framework-res is needed";
    ScratchDir dir;
    // Quotes, blanks and shell syntax in the path reach the tool as one argument.
    const auto folder = dir / "it's \"my\" $(touch pwned) `touch pwned2`; apps";
    std::filesystem::create_directories(folder);
    const auto apk = BuildApk(dir, folder / "demo app.apk");
    ASSERT_TRUE(std::filesystem::exists(apk));

    EXPECT_EQ(GetPackagingToolPath(), kAapt);
    const std::string badging = ReadApkBadging(apk);
    EXPECT_EQ(GetBadgingValue(badging, "package", "name"), "demo.app");
    EXPECT_EQ(GetBadgingValue(badging, "package", "versionName"), "1.2");
    EXPECT_EQ(GetBadgingValue(badging, "application:", "label="), "Demo 应用");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned2"));

    // Not an APK: the tool fails, so no output and no values.
    const std::string none = ReadApkBadging(dir.Write("notes.txt", "hello"));
    EXPECT_EQ(none, "");
    EXPECT_EQ(GetBadgingValue(none, "package", "name"), "");
}

TEST(ApkBadging, ToolGetsTheFileAsOneArgument) {
    ScratchDir dir;
    const auto tool = dir.WriteScript("fake-aapt", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
    const std::string odd = (dir / "a \"b\" 'c' $(touch x).apk").string();
    EXPECT_EQ(ReadApkBadging(odd, tool), "[dump]\n[badging]\n[" + odd + "]\n");
    // A relative name that looks like an option is passed as a path.
    EXPECT_EQ(ReadApkBadging("-v.apk", tool), "[dump]\n[badging]\n[./-v.apk]\n");
    EXPECT_EQ(ReadApkBadging("", tool), "");

    // The configured tool is the one ReadApkBadging starts; relative or missing tools fail.
    const auto saved = GetPackagingToolPath();
    SetPackagingToolPath(tool);
    EXPECT_EQ(ReadApkBadging("/x.apk"), "[dump]\n[badging]\n[/x.apk]\n");
    SetPackagingToolPath("aapt");
    EXPECT_EQ(ReadApkBadging("/x.apk"), "");
    SetPackagingToolPath(dir / "missing-aapt");
    EXPECT_EQ(ReadApkBadging("/x.apk"), "");
    SetPackagingToolPath(saved);
}

TEST(ApkBadging, HungToolIsCutOff) {
    ScratchDir dir;
    const auto tool = dir.WriteScript("hung-aapt", "echo \"package: name='x'\"; exec sleep 30");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadApkBadging("/x.apk", tool, 300ms), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(ApkBadging, BadgingValues) {
    const std::string output =
        "package: name='demo.app' versionCode='3' versionName='1.2'\n"
        "application-label:'Demo'\n"
        "application: label='Demo' icon='res/i.png'\n";
    struct Case { const char* key; const char* attribute; std::string value; };
    const Case cases[] = {
        {"package", "name", "demo.app"},
        {"package", "versionName", "1.2"},
        {"package:", "versionCode=", "3"},
        {"application:", "label=", "Demo"},
        {"application:", "icon", "res/i.png"},
        {"sdkVersion", "name", ""},                                // missing key
        {"application:", "banner=", ""},  // missing attribute
        {"package", "", " name='demo.app' versionCode='3' versionName='1.2'\n"
                        "application-label:'Demo'\napplication: label='Demo' icon='res/i.png'\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetBadgingValue(output, c.key, c.attribute), c.value) << c.key << " " << c.attribute;

    EXPECT_EQ(GetBadgingValue("package: name='open", "package", "name"), "open");  // no closing quote
    EXPECT_EQ(GetBadgingValue("package", "package", "name"), "");
    EXPECT_EQ(GetBadgingValue("", "package", "name"), "");
}
