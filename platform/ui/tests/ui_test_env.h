#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "skin_zip.h"
#include "ui/ui.h"

namespace ui_test {

inline std::filesystem::path SkinRoot() { return std::filesystem::path(UI_TEST_SKINS) / "res"; }

// Metrics that do not depend on the fonts of the machine: an ASCII character is half
// the font size wide, any other character the full size; a line is the font size high.
// Multi-line text wraps character by character at the width limit.
class FixedTextMeasurer : public ui::ITextMeasurer {
public:
    ui::UiSize MeasureText(const std::wstring& text, const ui::FontInfo& font, double width_limit, bool single_line) override {
        double line = 0, widest = 0;
        int lines = 1;
        for (wchar_t c : text) {
            if (c == L'\n' && !single_line) {
                widest = std::max(widest, line);
                line = 0;
                ++lines;
                continue;
            }
            double w = c < 0x80 ? font.size / 2 : font.size;
            if (!single_line && width_limit > 0 && line + w > width_limit && line > 0) {
                widest = std::max(widest, line);
                line = 0;
                ++lines;
            }
            line += w;
        }
        widest = std::max(widest, line);
        return ui::UiSize{widest, lines * font.size};
    }
};

// Starts the toolkit on the test skin, from the folder or from a zip of it, and stops
// it afterwards.
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::BindUiThread();
        ui::RunPendingUiTasks();
    }
    void TearDown() override {
        ui::RunPendingUiTasks();
        auto& g = ui::GlobalManager::Instance();
        g.Shutdown();
        g.CloseResZip();
        g.SetDpiScale(1.0);
        g.SetTextMeasurer(nullptr);
        g.SetControlFactory(nullptr);
    }
    void StartFromFolder(ui::CreateControlCallback factory = {}) {
        auto& g = ui::GlobalManager::Instance();
        g.SetTextMeasurer(std::make_shared<FixedTextMeasurer>());
        ASSERT_TRUE(g.Startup(SkinRoot().wstring(), std::move(factory), L"themes\\default", L"lang\\zh_CN"));
    }
    void StartFromZip(ui::CreateControlCallback factory = {}) {
        auto zip = std::filesystem::temp_directory_path() / ("ui_skin_" + std::to_string(::getpid()) + ".zip");
        std::filesystem::remove(zip);
        ASSERT_TRUE(ZipFolder(SkinRoot(), zip));
        auto& g = ui::GlobalManager::Instance();
        ASSERT_TRUE(g.OpenResZip(zip));
        std::filesystem::remove(zip);
        g.SetTextMeasurer(std::make_shared<FixedTextMeasurer>());
        ASSERT_TRUE(g.Startup(L"", std::move(factory), L"themes/default", L"lang/zh_CN"));
    }
};

}  // namespace ui_test
