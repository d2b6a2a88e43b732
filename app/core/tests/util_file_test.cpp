#include "core/util/util_file.h"

#include "testsupport/scratch_dir.h"

#include <gtest/gtest.h>

#include <ctime>

using testsupport::ReadAll;
using testsupport::ScratchDir;

TEST(FileCreationTime, NewFilesAndFoldersAreFromNow) {
    ScratchDir dir;
    const std::time_t before = std::time(nullptr);
    const auto file = dir.Write("f.txt", "x");
    std::filesystem::create_directory(dir / "sub");
    const std::time_t after = std::time(nullptr);
    for (const auto& path : {file, dir / "sub"}) {
        const std::int64_t created = GetFileCreationTime(path);
        EXPECT_GE(created, before - 1) << path;
        EXPECT_LE(created, after + 1) << path;
    }
    EXPECT_EQ(GetFileCreationTime(dir / "missing"), 0);
}
