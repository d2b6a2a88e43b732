#include "main/preview_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pad/pad_control.h"

namespace {

TEST(PreviewPage, PageMathOverSizesScalesAndDirections) {
    struct Case {
        int gridWidth, gridHeight, scale, direction, displayed, current;
        int columns, rows, pageCount, page;
    };
    const Case cases[] = {
        // 100% landscape 380x234+24 in 1200x760: (1200-380)/404+1 = 3 columns, (760-234)/258+1 = 3 rows
        {1200, 760, 0, 0, 10, 0, 3, 3, 2, 0},
        // 100% portrait 214x400+24: (1200-214)/238+1 = 5, (760-400)/424+1 = 1
        {1200, 760, 0, 1, 10, 1, 5, 1, 2, 1},
        // 20% landscape 76x62+8: (1200-76)/84+1 = 14, (760-62)/70+1 = 10
        {1200, 760, 5, 0, 141, 0, 14, 10, 2, 0},
        // exactly one tile's width fits one column; one pixel less still one
        {380, 234, 0, 0, 1, 0, 1, 1, 1, 0},
        {379, 233, 0, 0, 3, 0, 1, 1, 3, 0},
        // a grid not laid out yet: still one tile per page, never a division by zero
        {0, 0, 2, 1, 5, 0, 1, 1, 5, 0},
        // the list shrank under the last page: back by one only, however far it shrank
        {1200, 760, 0, 0, 9, 1, 3, 3, 1, 0},
        {1200, 760, 0, 0, 9, 4, 3, 3, 1, 3},
        // nothing displayed: no page, the current page stays
        {1200, 760, 0, 0, 0, 0, 3, 3, 0, 0},
        // an unknown scale reads as 100%
        {1200, 760, 9, 0, 10, 0, 3, 3, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gridWidth << "x" << c.gridHeight << " scale " << c.scale << " dir "
                                        << c.direction << " shown " << c.displayed << " page " << c.current);
        const PageLayout layout =
            ComputePageLayout(c.gridWidth, c.gridHeight, PreviewTileSize(c.scale, c.direction), c.displayed, c.current);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.rows, c.rows);
        EXPECT_EQ(layout.perPage, c.columns * c.rows);
        EXPECT_EQ(layout.pageCount, c.pageCount);
        EXPECT_EQ(layout.currentPage, c.page);
    }
    EXPECT_EQ(PageOfIndex(0, 12), 0);
    EXPECT_EQ(PageOfIndex(11, 12), 0);
    EXPECT_EQ(PageOfIndex(12, 12), 1);
    EXPECT_EQ(PageOfIndex(-1, 12), 0);
}

TEST(PreviewPage, PageNumbersTypedByTheUser) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"1", 0},
        {"3", 2},
        {"4", std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"2a", std::nullopt},
        {" 2", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"4294967298", std::nullopt},
    };
    for (const auto& [text, page] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParsePageNumber(text, 3), page);
    }
    EXPECT_EQ(ParsePageNumber("1", 0), std::nullopt);
}

// A session that records what the page change asks of it instead of connecting.
class RecordingSession : public PadControl {
public:
    RecordingSession(std::string code, std::vector<std::string>* log) : PadControl(Pad(code)), log_(log) {}
    void Start(bool) override {
        log_->push_back(GetPadInfo()->instanceCode + " start");
        state_.store(kPadPlaying);
    }
    void Stop(int flags) override {
        log_->push_back(GetPadInfo()->instanceCode + " stop");
        state_.store(static_cast<uint32_t>(flags));
    }
    void PauseVideo() override {
        log_->push_back(GetPadInfo()->instanceCode + " pause");
        state_.fetch_or(kPadPaused);
    }
    void ResumeVideo(bool) override {
        log_->push_back(GetPadInfo()->instanceCode + " resume");
        state_.fetch_and(~static_cast<uint32_t>(kPadPaused));
    }
    void Set(uint32_t state) { state_.store(state); }

private:
    static std::shared_ptr<PadInfo> Pad(const std::string& code) {
        auto pad = std::make_shared<PadInfo>();
        pad->instanceCode = code;
        return pad;
    }
    std::vector<std::string>* log_;
};

TEST(PreviewPage, PlanJoinsThePageThePreconnectedAndTheLeftBehind) {
    // on page, off-page inactive hidden, off-page active hidden, off-page visible (the page left)
    const std::vector<PageCandidate> candidates = {
        {true, false, false}, {false, false, false}, {false, true, false}, {false, true, true}};
    auto plan = PlanPageWork(candidates, 1, false);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_TRUE(plan[0].onPage);
    EXPECT_EQ(plan[1].index, 1u);
    EXPECT_TRUE(plan[1].startFirst);
    EXPECT_EQ(plan[2].index, 3u);
    EXPECT_FALSE(plan[2].startFirst);
    // "sync_page_device": nothing is connected in advance; the page left behind is stopped
    plan = PlanPageWork(candidates, 1, true);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[1].index, 3u);
    EXPECT_FALSE(plan[1].startFirst);
}

TEST(PreviewPage, TwoHundredPhonesTwelveAPagePreconnectUpToTheLimit) {
    std::vector<PageCandidate> candidates(200);
    for (int i = 0; i < 12; ++i) candidates[i].onPage = true;
    const auto plan = PlanPageWork(candidates, 12, false);
    int started = 0;
    for (const PagePlanStep& step : plan) started += step.startFirst ? 1 : 0;
    EXPECT_EQ(started, 139);  // 12 + 139 = 151: the check comes before each one
    EXPECT_EQ(plan.size(), 12u + 139u);
}

TEST(PreviewPage, SessionsOnAndOffThePage) {
    std::vector<std::string> log;
    auto playing = std::make_shared<RecordingSession>("A", &log);
    auto paused = std::make_shared<RecordingSession>("B", &log);
    auto later = std::make_shared<RecordingSession>("C", &log);
    auto left = std::make_shared<RecordingSession>("D", &log);
    auto open = std::make_shared<RecordingSession>("E", &log);
    playing->Set(kPadStopped);
    paused->Set(kPadPlaying | kPadPaused);
    left->Set(kPadPlaying);
    open->Set(kPadPlaying);
    open->SetWindowOpenFlag(1);
    const std::vector<PageWorkEntry> entries = {{playing, true, false},
                                                {paused, true, false},
                                                {later, false, true},
                                                {left, false, false},
                                                {open, false, false}};

    ApplyPageWork(entries, false);
    EXPECT_EQ(log, (std::vector<std::string>{"A start", "B resume", "C start", "C pause", "D pause"}));

    log.clear();
    ApplyPageWork({{left, false, false}, {open, false, false}}, true);
    EXPECT_EQ(log, (std::vector<std::string>{"D stop"}));
}

}  // namespace
