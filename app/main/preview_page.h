#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class PadControl;

// Width, height and spacing of a preview tile (pixels before DPI scaling).
struct TileSize {
    int width = 0;
    int height = 0;
    int spacing = 0;
};

// The tile size of a "view_scale" index (0 to 5; any other index reads as 0) and a
// "view_direction" (1 portrait, anything else landscape).
TileSize PreviewTileSize(int viewScale, int viewDirection);

// How the displayed phones fall into pages of the grid.
struct PageLayout {
    int columns = 1;
    int rows = 1;
    int perPage = 1;
    int pageCount = 0;
    int currentPage = 0;
};

// Columns and rows that fit the grid, each at least 1, so a narrow or not yet laid-out
// grid still has a page size; the page count for `displayed` phones; the current page
// backs off by one when it is past the last page.
PageLayout ComputePageLayout(int gridWidth, int gridHeight, const TileSize& tile, int displayed, int currentPage);

// The page of a position of the displayed list: 0 below 1, else index / perPage.
int PageOfIndex(int index, int perPage);

// A page number typed by the user ("rich_page_code"), as a 0-based page index within the
// page count; nothing for an empty, non-decimal, overflowing or out-of-range text.
std::optional<int> ParsePageNumber(std::string_view text, int pageCount);

// A phone of the ordered list as the page change sees it.
struct PageCandidate {
    bool onPage = false;
    bool sessionActive = false;
    bool tileVisible = false;
};

// One step of a page change for the misc thread: the session, whether it is on the
// page, and whether it is started before being paused (pre-connected for later pages).
struct PageWorkEntry {
    std::shared_ptr<PadControl> session;
    bool onPage = false;
    bool startFirst = false;
};

// Sessions connected in advance count against this limit together with the page's.
inline constexpr int kPreconnectLimit = 150;

// Which candidates join the page work, in order, as (index, onPage, startFirst): every
// phone on the page; off the page, with "sync_page_device" off, an inactive session
// while the page plus the sessions started for later is at most the limit (started, then
// paused), and always a phone whose tile was visible (paused, or stopped when
// `syncPageDevice`).
struct PagePlanStep {
    std::size_t index = 0;
    bool onPage = false;
    bool startFirst = false;
};
std::vector<PagePlanStep> PlanPageWork(const std::vector<PageCandidate>& candidates, int codesOnPage,
                                       bool syncPageDevice);

// The misc thread's side of a page change, in entry order: on the page resume (paused)
// or start; off it start first when asked, then pause, or stop when `syncPageDevice`;
// a session whose phone window is open is neither paused nor stopped.
void ApplyPageWork(const std::vector<PageWorkEntry>& entries, bool syncPageDevice);
