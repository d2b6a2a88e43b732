#include "main/preview_page.h"

#include <charconv>
#include <cmath>

#include "pad/pad_control.h"

namespace {

constexpr TileSize kLandscape[6] = {{380, 234, 24}, {312, 196, 24}, {228, 148, 8},
                                    {152, 106, 8},  {114, 84, 8},   {76, 62, 8}};
constexpr TileSize kPortrait[6] = {{214, 400, 24}, {176, 332, 24}, {128, 248, 8},
                                   {86, 172, 8},   {64, 134, 8},   {42, 96, 8}};

// floor((extent - size) / (size + spacing)) + 1, at least 1.
int FitCount(int extent, int size, int spacing) {
    const int step = size + spacing;
    if (step <= 0) return 1;
    const int fit = static_cast<int>(std::floor(static_cast<double>(extent - size) / step)) + 1;
    return fit < 1 ? 1 : fit;
}

}  // namespace

TileSize PreviewTileSize(int viewScale, int viewDirection) {
    if (viewScale < 0 || viewScale > 5) viewScale = 0;
    return viewDirection == 1 ? kPortrait[viewScale] : kLandscape[viewScale];
}

PageLayout ComputePageLayout(int gridWidth, int gridHeight, const TileSize& tile, int displayed, int currentPage) {
    PageLayout layout;
    layout.columns = FitCount(gridWidth, tile.width, tile.spacing);
    layout.rows = FitCount(gridHeight, tile.height, tile.spacing);
    layout.perPage = layout.columns * layout.rows;
    layout.pageCount = displayed <= 0 ? 0 : (displayed + layout.perPage - 1) / layout.perPage;
    layout.currentPage = currentPage;
    if (layout.currentPage >= layout.pageCount && layout.pageCount > 0) --layout.currentPage;
    return layout;
}

int PageOfIndex(int index, int perPage) {
    if (index < 1 || perPage < 1) return 0;
    return index / perPage;
}

std::optional<int> ParsePageNumber(std::string_view text, int pageCount) {
    long long number = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, number);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    if (number - 1 < 0 || number - 1 >= pageCount) return std::nullopt;
    return static_cast<int>(number - 1);
}

std::vector<PagePlanStep> PlanPageWork(const std::vector<PageCandidate>& candidates, int codesOnPage,
                                       bool syncPageDevice) {
    std::vector<PagePlanStep> steps;
    int startedLater = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const PageCandidate& c = candidates[i];
        if (c.onPage) {
            steps.push_back({i, true, false});
            continue;
        }
        const bool preconnect = !syncPageDevice && codesOnPage + startedLater <= kPreconnectLimit && !c.sessionActive;
        if (!preconnect && !c.tileVisible) continue;
        const bool startFirst = !c.tileVisible;
        if (startFirst) ++startedLater;
        steps.push_back({i, false, startFirst});
    }
    return steps;
}

void ApplyPageWork(const std::vector<PageWorkEntry>& entries, bool syncPageDevice) {
    for (const PageWorkEntry& entry : entries) {
        PadControl& session = *entry.session;
        if (entry.onPage) {
            if (session.IsPaused()) {
                session.ResumeVideo(false);
            } else {
                session.Start(false);
            }
        } else if (!syncPageDevice) {
            if (entry.startFirst) session.Start(false);
            if (!session.GetWindowOpenFlag() != 0) session.PauseVideo();
        } else if (!session.GetWindowOpenFlag() != 0) {
            session.Stop(kPadStopped);
        }
    }
}
