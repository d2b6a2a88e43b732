#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "skin_archive.h"
#include "ui/resource/global_manager.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SkinArchive, BuiltInArchiveHoldsTheResourceFolder) {
    const std::string_view archive = EmbeddedSkinArchive();
    ASSERT_GT(archive.size(), 4u);
    EXPECT_EQ(archive.substr(0, 2), "PK");

    auto& toolkit = ui::GlobalManager::Instance();
    ASSERT_TRUE(toolkit.OpenResZipFromMemory(std::string(archive)));
    // The way start-up opens it: the folder "res" inside the archive.
    ASSERT_TRUE(toolkit.Startup(L"res\\", {}, L"themes\\default", L"lang\\zh_CN"));
    const std::filesystem::path theme = std::filesystem::path(SKYLET_RES_DIR) / "themes" / "default";
    for (const char* file : {"global.xml", "formDeck/login_form.xml", "formDeck/update_form.xml"}) {
        auto bytes = toolkit.ReadThemeFile(std::filesystem::path(file).wstring());
        ASSERT_TRUE(bytes.has_value()) << file;
        EXPECT_EQ(*bytes, ReadFile(theme / file)) << file;
    }
    EXPECT_EQ(toolkit.GetLanguage().GetStringViaID(L"STRING_OK"), L"确定");
    toolkit.Shutdown();
    toolkit.CloseResZip();
}

}  // namespace
