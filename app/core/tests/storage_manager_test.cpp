#include "core/store/storage_manager.h"

#include <sys/stat.h>

#include <thread>

#include "config_test_env.h"
#include "os/data_protection.h"

namespace {

namespace fs = std::filesystem;
using core_test::ReadAll;
using core_test::WriteFile;

class StorageTest : public core_test::ConfigTest {
 protected:
  StorageManager& store() { return StorageManager::GetInstance(); }
  fs::path file_ = temp_.path() / "data" / "Skylet" / "config" / "user_13800138000.xml";
};

TEST_F(StorageTest, NewFileHoldsAnEmptyRootThenKeysInWriteOrder) {
  store().SetFilePath(file_);
  EXPECT_EQ(ReadAll(file_), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot/>\n");
  struct stat info {};
  ASSERT_EQ(stat(file_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  store().SetString("phone_number", "13800138000");
  store().SetInt("id", -5);
  store().SetBool("check_auto", true);
  store().SetDouble("ratio", 0.5);
  store().SetString("phone_number", "13900139000");  // replaced in place
  EXPECT_EQ(ReadAll(file_),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<userDefaultRoot>\n"
            "    <phone_number>13900139000</phone_number>\n"
            "    <id>-5</id>\n"
            "    <check_auto>true</check_auto>\n"
            "    <ratio>0.500000</ratio>\n"
            "</userDefaultRoot>\n");
}

TEST_F(StorageTest, RoundTripsEveryType) {
  store().SetFilePath(file_);
  store().SetBool("b", true);
  store().SetInt("i", -123456);
  store().SetFloat("f", 56.25f);
  store().SetDouble("d", -1234.5);
  store().SetString("s", "中文 & <markup> \"quoted\"");
  EXPECT_TRUE(store().GetBool("b", false));
  EXPECT_EQ(store().GetInt("i", 0), -123456);
  EXPECT_FLOAT_EQ(store().GetFloat("f", 0), 56.25f);
  EXPECT_DOUBLE_EQ(store().GetDouble("d", 0), -1234.5);
  EXPECT_EQ(store().GetString("s", ""), "中文 & <markup> \"quoted\"");
  EXPECT_EQ(store().GetStringOrEmpty("missing"), "");
  EXPECT_EQ(store().GetInt("missing", 7), 7);
  EXPECT_TRUE(store().GetBool("missing", true));
  EXPECT_DOUBLE_EQ(store().GetDouble("missing", 2.5), 2.5);
}

TEST_F(StorageTest, ValueFormsAsStored) {
  WriteFile(file_,
            "<?xml version=\"1.0\"?><otherRoot><T>True</T><one>1</one><yes>true</yes><n>12abc</n>"
            "<a>abc</a><neg> -8</neg><dbl>2.5x</dbl><bad>x2.5</bad><empty></empty><nested><x>1</x></nested>"
            "<dup>first</dup><dup>second</dup></otherRoot>");
  store().SetFilePath(file_);
  EXPECT_FALSE(store().GetBool("T", true));
  EXPECT_FALSE(store().GetBool("one", true));
  EXPECT_TRUE(store().GetBool("yes", false));
  EXPECT_EQ(store().GetInt("n", 0), 12);
  EXPECT_EQ(store().GetInt("a", 9), 0);
  EXPECT_EQ(store().GetInt("neg", 0), -8);
  EXPECT_DOUBLE_EQ(store().GetDouble("dbl", 0), 2.5);
  EXPECT_DOUBLE_EQ(store().GetDouble("bad", 9), 0);
  EXPECT_EQ(store().GetString("empty", "dflt"), "dflt");
  EXPECT_EQ(store().GetString("nested", "dflt"), "dflt");
  EXPECT_EQ(store().GetString("dup", ""), "first");
  // A root of another name is used as it is.
  store().SetInt("added", 1);
  std::string text = ReadAll(file_);
  EXPECT_NE(text.find("<otherRoot>"), std::string::npos);
  EXPECT_NE(text.find("<added>1</added>\n</otherRoot>"), std::string::npos) << text;
}

TEST_F(StorageTest, RemoveDeletesOnlyWhatExists) {
  store().SetFilePath(file_);
  store().SetInt("a", 1);
  store().SetInt("b", 2);
  std::string before = ReadAll(file_);
  fs::file_time_type stamp = fs::last_write_time(file_);
  store().Remove("missing");
  EXPECT_EQ(ReadAll(file_), before);
  EXPECT_EQ(fs::last_write_time(file_), stamp);
  store().Remove("a");
  EXPECT_EQ(store().GetInt("a", -1), -1);
  EXPECT_EQ(store().GetInt("b", -1), 2);
}

TEST_F(StorageTest, NoFileSelectedMeansDefaultsAndNoWrites) {
  store().SetInt("a", 1);
  EXPECT_EQ(store().GetInt("a", 5), 5);
  store().SetFilePath("relative/user.xml");
  store().SetInt("a", 1);
  EXPECT_TRUE(store().GetFilePath().empty());
  EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(StorageTest, KeysThatAreNoElementNamesAreRefused) {
  store().SetFilePath(file_);
  std::string before = ReadAll(file_);
  for (const char* key : {"", "1abc", "a b", "a<b", "quality_level_</x><y>", "-x", "a/b"}) {
    store().SetString(key, "v");
    EXPECT_EQ(store().GetString(key, "dflt"), "dflt") << key;
  }
  EXPECT_EQ(ReadAll(file_), before);
  store().SetInt("quality_level_A1B2-c.3", 2);
  EXPECT_EQ(store().GetInt("quality_level_A1B2-c.3", 0), 2);
}

TEST_F(StorageTest, TokenIsStoredProtectedAndReadPlain) {
  store().SetFilePath(file_);
  store().SetString("token", "Bearer secret-token");
  EXPECT_EQ(ReadAll(file_).find("secret-token"), std::string::npos);
  EXPECT_EQ(store().GetString("token", ""), "Bearer secret-token");
  store().SetString("token", "");
  EXPECT_NE(ReadAll(file_).find("<token></token>"), std::string::npos);
  EXPECT_EQ(store().GetString("token", ""), "");

  // A plain token from before is used, and protected at its next write.
  WriteFile(file_, "<userDefaultRoot><token>plain-old</token></userDefaultRoot>");
  EXPECT_EQ(store().GetString("token", ""), "plain-old");
  store().SetString("token", "plain-old");
  EXPECT_EQ(ReadAll(file_).find("plain-old"), std::string::npos);
  EXPECT_EQ(store().GetString("token", ""), "plain-old");

  // One that no longer decrypts is of no use.
  std::string blob = *os::Base64Decode(*os::ProtectText("x"));
  blob.back() ^= 1;
  WriteFile(file_, "<userDefaultRoot><token>" + os::Base64Encode(blob) + "</token></userDefaultRoot>");
  EXPECT_EQ(store().GetString("token", "none"), "none");
}

TEST_F(StorageTest, ConcurrentWritersLoseNothing) {
  store().SetFilePath(file_);
  auto writer = [&](const char* prefix) {
    for (int i = 0; i < 100; ++i) store().SetInt(prefix + std::to_string(i), i);
  };
  std::thread first(writer, "ui_");
  std::thread second(writer, "net_");
  first.join();
  second.join();
  StorageManager::Snapshot snapshot = store().Read();
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(snapshot.GetInt("ui_" + std::to_string(i), -1), i);
    EXPECT_EQ(snapshot.GetInt("net_" + std::to_string(i), -1), i);
  }
}

TEST_F(StorageTest, CorruptFileReadsAsDefaultsAndIsKeptAside) {
  const std::string damaged = "<userDefaultRoot><window_width>800</window_wid";
  WriteFile(file_, damaged);
  store().SetFilePath(file_);
  EXPECT_EQ(store().GetInt("window_width", 405), 405);
  EXPECT_EQ(ReadAll(file_), damaged) << "reading changes nothing";
  store().SetInt("window_width", 500);
  EXPECT_EQ(store().GetInt("window_width", 405), 500);
  fs::path aside = file_;
  aside += ".corrupt";
  EXPECT_EQ(ReadAll(aside), damaged);

  WriteFile(file_, "<<<");
  store().SetInt("x", 1);
  fs::path second = file_;
  second += ".corrupt.1";
  EXPECT_EQ(ReadAll(second), "<<<");
  EXPECT_EQ(ReadAll(aside), damaged);
}

TEST_F(StorageTest, UnreadableFileIsLeftAlone) {
  fs::create_directories(file_);  // a folder where the file should be
  store().SetFilePath(file_);
  store().SetInt("a", 1);
  EXPECT_EQ(store().GetInt("a", 3), 3);
  EXPECT_TRUE(fs::is_directory(file_));
}

}  // namespace
