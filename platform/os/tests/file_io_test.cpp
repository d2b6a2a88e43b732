#include "os/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Temporary files that interrupted writes left beside the target are cleared by the next
// write that succeeds; what may still be in use, or is not such a file, stays.
TEST(FileIo, SuccessfulWriteRemovesStaleTempFilesOfTheSameTarget) {
    testsupport::ScratchDir temp;
    const fs::path target = temp / "user_13800000000.xml";
    const auto now = fs::file_time_type::clock::now();
    struct Leftover {
        const char* name;
        fs::file_time_type::duration age;
        bool removed;
    };
    const Leftover leftovers[] = {
        {".user_13800000000.xml.aB3xZ9", 2min, true},
        {".user_13800000000.xml.000000", 1h, true},
        {".user_13800000000.xml.Q1w2E3", 10s, false},     // a write that may still be running
        {".user_13900000000.xml.aB3xZ9", 2min, false},    // another target's
        {".user_13800000000.xml.aB3xZ", 2min, false},     // not a temporary name
        {".user_13800000000.xml.aB3xZ9x", 2min, false},
        {".user_13800000000.xml.aB-xZ9", 2min, false},
        {"user_13800000000.xml.aB3xZ9", 2min, false},
    };
    for (const Leftover& leftover : leftovers) {
        const fs::path file = temp.Write(leftover.name, "partial");
        fs::last_write_time(file, now - leftover.age);
    }
    // Another user's file of the right name is not ours to remove.
    const fs::path foreign = temp.Write(".user_13800000000.xml.FoReiG", "partial");
    fs::last_write_time(foreign, now - 2min);
    const bool canChown = ::geteuid() == 0 && ::chown(foreign.c_str(), 12345, 12345) == 0;

    // A failed write clears nothing.
    ASSERT_FALSE(os::WriteFileAtomically(temp / "missing-folder" / "user_13800000000.xml", "x"));
    ASSERT_TRUE(os::WriteFileAtomically(target, "<userDefaultRoot/>", 0600));

    for (const Leftover& leftover : leftovers) {
        EXPECT_EQ(fs::exists(temp / leftover.name), !leftover.removed) << leftover.name;
    }
    if (canChown) {
        EXPECT_TRUE(fs::exists(foreign));
    }
    EXPECT_EQ(testsupport::ReadAll(target), "<userDefaultRoot/>");
}

// Folders for one user's data: every level made here, and the folder itself, only the
// user's; a folder above that existed before keeps its permissions.
TEST(FileIo, PrivateFolderIsTheUsersOnly) {
    testsupport::ScratchDir temp;
    const fs::path above = temp / "share";
    fs::create_directories(above);
    fs::permissions(above, fs::perms(0755));
    const fs::path folder = above / "Skylet" / "config";
    ASSERT_TRUE(os::CreatePrivateFolder(folder));
    EXPECT_EQ(ModeOf(above), 0755u);
    EXPECT_EQ(ModeOf(above / "Skylet"), 0700u);
    EXPECT_EQ(ModeOf(folder), 0700u);

    // One made before with wider permissions is narrowed.
    fs::permissions(folder, fs::perms(0755));
    ASSERT_TRUE(os::CreatePrivateFolder(folder));
    EXPECT_EQ(ModeOf(folder), 0700u);

    EXPECT_FALSE(os::CreatePrivateFolder(temp.Write("plain-file", "x")));
    EXPECT_FALSE(os::CreatePrivateFolder(fs::path("relative/folder")));
}

}  // namespace
