// Every picture a skin file names is in the theme: a missing one does not fail the window,
// it only leaves a blank where the picture should be.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(SkinPictures, EveryPictureASkinNamesIsInTheTheme) {
    const fs::path theme = fs::path(SKYLET_RES_DIR) / "themes" / "default";
    // bkimage, normalimage, hotimage, selectednormalimage, ...: a path, or file='path' with
    // drawing options after it.
    const std::regex attribute(R"re(\b\w*image="([^"]+)")re");
    const std::regex quotedFile(R"re(file='([^']+)')re");
    const std::regex picture(R"re(.*\.(png|jpg|gif|bmp)$)re", std::regex::icase);
    std::vector<std::string> missing;
    int named = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(theme)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string skin = text.str();
        for (std::sregex_iterator it(skin.begin(), skin.end(), attribute), end; it != end; ++it) {
            std::string path = (*it)[1];
            std::smatch file;
            if (std::regex_search(path, file, quotedFile)) path = file[1];
            if (!std::regex_match(path, picture)) continue;
            ++named;
            if (!fs::exists(theme / path)) {
                missing.push_back(fs::relative(entry.path(), theme).string() + ": " + path);
            }
        }
    }
    EXPECT_GT(named, 100) << "the skins name their pictures";
    EXPECT_EQ(missing, std::vector<std::string>());
}

}  // namespace
