#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "testsupport/prerequisite.h"

namespace {

// Sets SKYLET_CI (or removes it) for the test and puts back what was there.
class CiSwitch {
public:
    explicit CiSwitch(const std::optional<std::string>& value) {
        if (const char* old = std::getenv("SKYLET_CI")) saved_ = old;
        if (value) {
            setenv("SKYLET_CI", value->c_str(), 1);
        } else {
            unsetenv("SKYLET_CI");
        }
    }
    ~CiSwitch() {
        if (saved_) {
            setenv("SKYLET_CI", saved_->c_str(), 1);
        } else {
            unsetenv("SKYLET_CI");
        }
    }
    CiSwitch(const CiSwitch&) = delete;
    CiSwitch& operator=(const CiSwitch&) = delete;

private:
    std::optional<std::string> saved_;
};

TEST(MissingPrerequisite, OnlyASetSwitchMeansCi) {
    const struct {
        std::optional<std::string> value;
        bool ci;
    } cases[] = {{std::nullopt, false}, {"", false}, {"0", false}, {"1", true}, {"true", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        CiSwitch ci(c.value);
        EXPECT_EQ(testsupport::UnderCi(), c.ci);
    }
}

void NeedsTheMissingTool() { MISSING_PREREQUISITE("the tool is not installed"); }

TEST(MissingPrerequisite, UnderCiTheTestFailsWithTheReason) {
    CiSwitch ci(std::string("1"));
    EXPECT_FATAL_FAILURE(NeedsTheMissingTool(), "missing prerequisite under CI: the tool is not installed");
}

}  // namespace
