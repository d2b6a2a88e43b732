#include <gtest/gtest.h>

#include "ui_test_env.h"

namespace {

using ui_test::SkinRoot;

class ResourceTest : public ui_test::SkinTest {};

TEST(ResourceStore, PathsAreNormalisedAndCannotLeaveTheRoot) {
    EXPECT_EQ(ui::ResourceStore::NormalisePath(L"themes\\default/./formDeck/../global.xml"), "themes/default/global.xml");
    EXPECT_FALSE(ui::ResourceStore::NormalisePath(L"../etc/passwd").has_value());
    EXPECT_FALSE(ui::ResourceStore::NormalisePath(L"a/../../b").has_value());
    auto folder = ui::ResourceStore::OpenFolder(SkinRoot());
    ASSERT_TRUE(folder);
    EXPECT_FALSE(folder->ReadFile(L"../skins/res/themes/default/global.xml").has_value());
    EXPECT_TRUE(folder->Exists(L"themes/default/global.xml"));
    EXPECT_FALSE(ui::ResourceStore::OpenFolder(SkinRoot() / "missing"));
}

TEST(ResourceStore, ArchiveFromFileAndMemoryReadsWhatTheFolderHolds) {
    auto zip = std::filesystem::temp_directory_path() / ("ui_store_" + std::to_string(::getpid()) + ".zip");
    std::filesystem::remove(zip);
    ASSERT_TRUE(ui_test::ZipFolder(SkinRoot(), zip));
    auto from_file = ui::ResourceStore::OpenZipFile(zip);
    auto from_memory = ui::ResourceStore::OpenZipMemory(ui_test::ReadAll(zip));
    auto folder = ui::ResourceStore::OpenFolder(SkinRoot());
    std::filesystem::remove(zip);
    ASSERT_TRUE(from_file && from_memory && folder);
    EXPECT_TRUE(from_file->IsArchive());
    for (const wchar_t* path : {L"themes/default/global.xml", L"themes/default/common/icon_24x16.png", L"lang/zh_CN/gdstrings.ini"}) {
        auto expected = folder->ReadFile(path);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(from_file->ReadFile(path), expected);
        EXPECT_EQ(from_memory->ReadFile(path), expected);
    }
    // Skins written on a case-insensitive system may differ in letter case.
    EXPECT_TRUE(from_memory->Exists(L"Themes\\Default\\FORMDECK\\msgbox.xml"));
    EXPECT_FALSE(from_memory->ReadFile(L"themes/default/none.xml").has_value());
    EXPECT_FALSE(from_memory->ReadFile(L"../themes/default/global.xml").has_value());
}

TEST(ResourceStore, DamagedOrEncryptedArchivesFailCleanly) {
    EXPECT_FALSE(ui::ResourceStore::OpenZipMemory("PK\x03\x04 this is not a zip"));
    EXPECT_FALSE(ui::ResourceStore::OpenZipMemory(""));
    EXPECT_FALSE(ui::ResourceStore::OpenZipFile("/nonexistent/skin.zip"));

    // An entry marked encrypted is refused; the others stay readable.
    auto zip = std::filesystem::temp_directory_path() / ("ui_pw_" + std::to_string(::getpid()) + ".zip");
    std::filesystem::remove(zip);
    ASSERT_TRUE(ui_test::ZipFolder(SkinRoot() / "lang", zip, "secret"));
    auto encrypted = ui::ResourceStore::OpenZipMemory(ui_test::ReadAll(zip));
    std::filesystem::remove(zip);
    ASSERT_TRUE(encrypted);
    EXPECT_TRUE(encrypted->Exists(L"en_US/gdstrings.ini"));
    EXPECT_FALSE(encrypted->ReadFile(L"en_US/gdstrings.ini").has_value());

    // A flipped byte inside the compressed data fails that entry's read, not the process.
    auto zip2 = std::filesystem::temp_directory_path() / ("ui_bad_" + std::to_string(::getpid()) + ".zip");
    std::filesystem::remove(zip2);
    ASSERT_TRUE(ui_test::ZipFolder(SkinRoot() / "themes/default/formDeck", zip2));
    std::string z = ui_test::ReadAll(zip2);
    std::filesystem::remove(zip2);
    auto u16 = [&](size_t at) { return static_cast<size_t>(static_cast<unsigned char>(z[at]) | (static_cast<unsigned char>(z[at + 1]) << 8)); };
    const size_t name_len = u16(26), extra_len = u16(28), data_start = 30 + name_len + extra_len;
    const std::string first_name = z.substr(30, name_len);
    z[data_start + 5] = static_cast<char>(z[data_start + 5] ^ 0x55);
    auto broken = ui::ResourceStore::OpenZipMemory(z);
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->Exists(std::wstring(first_name.begin(), first_name.end())));
    EXPECT_FALSE(broken->ReadFile(std::wstring(first_name.begin(), first_name.end())).has_value());
}

TEST(Language, EntriesCommentsBomAndChinese) {
    ui::Language lang;
    lang.Load(ui_test::ReadAll(SkinRoot() / "lang/zh_CN/gdstrings.ini"));
    EXPECT_EQ(lang.GetStringViaID(L"STRING_OK"), L"确定");
    EXPECT_EQ(lang.GetStringViaID(L"STRING_CANCEL"), L"取消");  // blanks around id and text trimmed
    EXPECT_EQ(lang.GetStringViaID(L"STRING_TWO_LINES"), L"第一行\n第二行");
    EXPECT_TRUE(lang.Has(L"STRING_EMPTY"));
    EXPECT_EQ(lang.GetStringViaID(L"STRING_EMPTY"), L"");
    EXPECT_EQ(lang.GetStringViaID(L"MISSING"), L"");
    EXPECT_EQ(lang.Size(), 4u);
}

TEST_F(ResourceTest, StartupReadsGlobalStylesAndLanguageFromFolderAndZip) {
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "folder");
        if (zip) StartFromZip();
        else StartFromFolder();
        auto& g = ui::GlobalManager::Instance();
        EXPECT_EQ(ui::GetStringViaID(L"STRING_OK"), L"确定");
        EXPECT_EQ(g.GetFont(L"system_bold_12").size, 12);
        EXPECT_TRUE(g.GetFont(L"system_bold_12").bold);
        EXPECT_EQ(g.GetFont(L"no_such_font").id, L"system_12");  // the default font
        EXPECT_EQ(g.GetColor(L"darkcolor"), 0xFF333333u);
        EXPECT_EQ(g.GetColor(L"#80FFFFFF"), 0x80FFFFFFu);
        EXPECT_FALSE(g.GetColor(L"nocolor").has_value());
        ASSERT_NE(g.GetClassAttributes(L"caption"), nullptr);
        EXPECT_EQ(*g.GetClassAttributes(L"caption"), L"height=\"34\" bkcolor=\"darkcolor\"");
        ASSERT_NE(g.GetDefaultAttributes(L"Button"), nullptr);
        EXPECT_EQ(g.GetImageSize(L"common/icon_24x16.png", L""), (ui::UiSize{24, 16}));
        EXPECT_EQ(g.GetImageSize(L"local_40x30.png", L"formDeck"), (ui::UiSize{40, 30}));
        EXPECT_FALSE(g.GetImageSize(L"local_40x30.png", L"").has_value());
        EXPECT_TRUE(g.SwitchLanguage(L"lang/en_US"));
        EXPECT_EQ(ui::GetStringViaID(L"STRING_OK"), L"OK");
        EXPECT_FALSE(g.SwitchLanguage(L"lang/xx_XX"));
        EXPECT_EQ(ui::GetStringViaID(L"STRING_OK"), L"");
        TearDown();
    }
}

TEST_F(ResourceTest, StartupFailsWithoutAThemeOrRoot) {
    auto& g = ui::GlobalManager::Instance();
    EXPECT_FALSE(g.Startup((SkinRoot() / "missing").wstring(), {}));
    EXPECT_FALSE(g.Startup(SkinRoot().wstring(), {}, L"themes/none"));
    EXPECT_FALSE(g.Startup((SkinRoot() / "themes/default").wstring(), {}, L".."));
    EXPECT_FALSE(g.IsStarted());
    // A language that is missing leaves the table empty but the toolkit running.
    EXPECT_TRUE(g.Startup(SkinRoot().wstring(), {}, L"themes/default", L"lang/xx"));
    EXPECT_EQ(ui::GetStringViaID(L"STRING_OK"), L"");
}

}  // namespace
