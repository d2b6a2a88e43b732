#include "core/util/digest.h"

#include "testsupport/scratch_dir.h"

#include <gtest/gtest.h>

using testsupport::ReadAll;
using testsupport::ScratchDir;

TEST(Digest, KnownValues) {
    EXPECT_EQ(Sha1Hex("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(Sha1Hex(""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    EXPECT_EQ(GetStringMd5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(GetStringMd5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(GetStringMd5(std::string("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
}

TEST(Digest, FileMd5MatchesContentAndFailsEmpty) {
    ScratchDir dir;
    std::string content;
    for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 31 % 251);
    EXPECT_EQ(GetFileMd5(dir.Write("big.bin", content)), GetStringMd5(content));
    EXPECT_EQ(GetFileMd5(dir.Write("empty.bin", "")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(GetFileMd5(dir.Write("图 片.txt", "abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(GetFileMd5(dir / "missing"), "");
    EXPECT_EQ(GetFileMd5(dir.path()), "");  // a folder opens but cannot be read
}
