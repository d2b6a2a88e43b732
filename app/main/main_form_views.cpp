// The main window's phone list views: the preview grid and its pages, list mode, the tick
// recount, the tree, search, sorting and paging.
#include "main/main_form.h"
#include "main/main_form_parts.h"
#include <json/json.h>
#include <mutex>
#include "core/model/avatar_image.h"
#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/model/event_bus.h"
#include "core/net/http_client.h"
#include "core/model/startup_tables.h"
#include "core/store/storage_manager.h"
#include "core/threads/thread_id.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "handset/handset.h"
#include "devices/auth_form.h"
#include "devices/rename_form.h"
#include "devices/upload_form.h"
#include "main/device_item.h"
#include "main/device_tree.h"
#include "main/group_item.h"
#include "main/list_item.h"
#include "main/main_messages.h"
#include "main/pad_sort.h"
#include "main/pad_stats.h"
#include "main/preview_item.h"
#include "pad/pad_control.h"
#include "pad/pad_control_ic.h"
#include "pad/pad_form.h"
#include "pad/pad_window_opener.h"
#include "pad/video_frame_render.h"
#include "shop/activity_reminder.h"
#include "shop/article_form.h"
#include "shop/chat_form.h"
#include "shop/countdown_form.h"
#include "shop/group_buying_countdown_form.h"
#include "shop/group_renew_form.h"
#include "shop/invite_form.h"
#include "shop/message_form.h"
#include "shop/order_request.h"
#include "shop/seckill_form.h"
#include "shop/shop_pages.h"
#include "shop/sign_form.h"
#include "ui/base/task_threads.h"
#include "ui/comp/menu_wnd.h"
#include "ui/comp/windows_manager.h"
#include "ui/control/checkbox.h"
#include "ui/control/combo.h"
#include "ui/control/label.h"
#include "ui/control/option.h"
#include "ui/control/richedit.h"
#include "ui/control/tab_box.h"
#include "ui/control/tree_view.h"
#include "ui/core/window_backend.h"
#include "ui_ext/http_image.h"
#include "ui_ext/msgbox.h"

using namespace main_form_parts;

Item* MainForm::FindTile(const std::string& instanceCode) const {
    if (!tile_list_) return nullptr;
    return dynamic_cast<Item*>(tile_list_->FindSubControl(Utf8ToWide(instanceCode)));
}

void MainForm::BuildPreviewItems() {
    tiles_built_ = true;
    ShowLoading(false);
    if (!tile_list_) return;
    const UserSettings& settings = UserSettings::GetInstance();
    const TileSize size = PreviewTileSize(settings.viewScale, settings.viewDirection);
    UserData& store = UserData::GetInstance();
    for (const std::string& code : store.orderedCodes) {
        const auto found = store.padInfos.find(code);
        if (found == store.padInfos.end() || !found->second) continue;
        const std::shared_ptr<PadInfo>& pad = found->second;
        std::shared_ptr<PadControl>& session = store.sessions[code];
        if (!session) {
            if (pad->supplierKind == kSupplierIntelligent) {
                session = std::make_shared<PadControlIC>(pad, &handset::IHandset::CreateQVPhone);
            } else {
                session = std::make_shared<PadControl>(pad);
            }
        }
        if (Item* tile = FindTile(code)) {
            tile->RefreshInfo();
            continue;
        }
        Item* tile = Item::Create(pad);
        if (!tile) continue;
        tile->SetVisible(false);
        tile->SetTileSize(size.width, size.height, settings.viewScale);
        tile_list_->Add(tile);
        tile->InitItem();
        tile->SetOrientation(settings.viewDirection);
        tile->AttachSession(session);
        session->SetPreviewItem(tile);
        session->SetViewDirection(settings.viewDirection);
    }
    // A phone renamed since its window opened: the window's caption and title label follow.
    for (nim_comp::WindowEx* window :
         nim_comp::WindowsManager::GetInstance()->GetWindowsByClassName(PadForm::kClassName)) {
        auto* form = dynamic_cast<PadForm*>(window);
        if (!form || !ui::IsWindow(form->GetHWND())) continue;
        const std::wstring title = form->BuildTitle();
        if (title == form->GetWindowText()) continue;
        form->SetWindowText(title);
        form->UpdateTitle();
    }
}

void MainForm::SwitchPreviewPage(int page) {
    const UserSettings& settings = UserSettings::GetInstance();
    if (settings.enableSyncDelay && settings.syncDelayTime > 0 && HasPendingSyncInput()) {
        OpenMsgBox(GetHWND(), {}, L"有延时同步任务未完成，请稍等...", L"系统提示", L"确定", false, L"", false);
        return;
    }
    RebuildPreviewPage(page);
}

bool MainForm::HasPendingSyncInput() const {
    const UserData& store = UserData::GetInstance();
    for (const std::string& code : store.orderedCodes) {
        const auto session = store.sessions.find(code);
        const auto pad = store.padInfos.find(code);
        if (session == store.sessions.end() || !session->second || pad == store.padInfos.end() || !pad->second) {
            continue;
        }
        Item* tile = FindTile(code);
        if (tile && tile->IsVisible() && pad->second->ticked && session->second->HasQueuedInput()) return true;
    }
    return false;
}

void MainForm::RebuildPreviewPage(int page) {
    if (!tiles_built_ || !tile_list_) return;
    if (page != -1) current_page_ = page;
    const UserSettings& settings = UserSettings::GetInstance();
    const TileSize size = PreviewTileSize(settings.viewScale, settings.viewDirection);
    UserData& store = UserData::GetInstance();
    const ui::UiRect grid = tile_list_->GetPos();
    const PageLayout layout = ComputePageLayout(grid.GetWidth(), grid.GetHeight(), size,
                                                static_cast<int>(store.displayedCodes.size()), current_page_);
    current_page_ = layout.currentPage;
    page_count_ = layout.pageCount;
    per_page_ = layout.perPage;
    if (auto* label = Find<ui::Label>(this, L"label_page_code")) {
        wchar_t text[32];
        std::swprintf(text, 32, L"%d/%d", current_page_ + 1, page_count_);
        label->SetText(page_count_ > 0 ? std::wstring(text) : L"0/0");
    }
    tile_list_->ApplyAttribute(L"itemsize", std::to_wstring(size.width) + L"," + std::to_wstring(size.height));
    tile_list_->ApplyAttribute(L"columns", std::to_wstring(layout.columns));
    tile_list_->ApplyAttribute(L"childmargin", std::to_wstring(size.spacing));

    page_codes_.clear();
    const std::size_t first = static_cast<std::size_t>(current_page_) * static_cast<std::size_t>(per_page_);
    for (std::size_t i = first; i < store.displayedCodes.size() && page_codes_.size() < std::size_t(per_page_); ++i) {
        page_codes_.push_back(store.displayedCodes[i]);
    }

    ShowLoading(true);
    std::vector<PageCandidate> candidates;
    std::vector<std::shared_ptr<PadControl>> sessions;
    std::vector<Item*> tiles;
    for (const std::string& code : store.orderedCodes) {
        const auto session = store.sessions.find(code);
        const auto pad = store.padInfos.find(code);
        Item* tile = FindTile(code);
        if (session == store.sessions.end() || !session->second || pad == store.padInfos.end() || !pad->second ||
            !tile) {
            continue;
        }
        const bool onPage = std::find(page_codes_.begin(), page_codes_.end(), code) != page_codes_.end();
        candidates.push_back({onPage, session->second->IsActive(), tile->IsVisible()});
        sessions.push_back(session->second);
        tiles.push_back(tile);
    }
    const std::vector<PagePlanStep> plan =
        PlanPageWork(candidates, static_cast<int>(page_codes_.size()), settings.syncPageDevice);
    std::vector<PageWorkEntry> work;
    std::size_t next = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const bool joins = next < plan.size() && plan[next].index == i;
        PadControl& session = *sessions[i];
        Item* tile = tiles[i];
        session.SetShownOnPage(candidates[i].onPage);
        if (!candidates[i].onPage) {
            tile->SetVisible(false);
            HideGroupRenewReminder(tile->pad()->instanceCode);
        } else {
            const bool redraw =
                session.GetViewDirection() != settings.viewDirection && session.GetWindowOpenFlag() == 0;
            session.SetPreviewTileSize(size.width, size.height, settings.viewScale);
            session.SetViewDirection(settings.viewDirection);
            tile->RefreshInfo();
            if (redraw) {
                if (VideoFrameRender* display = tile->GetVideoDisplay()) display->Redraw();
            }
            tile->SetVisible(true);
            ShowGroupRenewReminder(tile);
        }
        if (joins) {
            // The misc thread starts the session with the settings as they are now.
            session.TakeSettings();
            work.push_back({sessions[i], plan[next].onPage, plan[next].startFirst});
            ++next;
        }
    }
    if (work.empty()) {
        ShowLoading(false);
        return;
    }
    const ui::HWND hwnd = GetHWND();
    const bool sync = settings.syncPageDevice;
    nbase::TaskThreads::Post(kThreadMisc, groups_[1].ToWeakCallback([hwnd, work = std::move(work), sync] {
        ApplyPageSessions(hwnd, work, sync);
    }));
}

void MainForm::ApplyPageSessions(ui::HWND main, std::vector<PageWorkEntry> entries, bool syncPageDevice) {
    ApplyPageWork(entries, syncPageDevice);
    // Posted rather than sent: the overlay needs no answer, and a misc thread waiting on a
    // UI thread that is itself waiting for the misc thread (closing down) would never end.
    ui::PostMessage(main, WM_MAIN_SHOW_LOADING, 0, 0);
}

void MainForm::RebuildListMode() {
    if (!tiles_built_) return;
    if (!list_mode_) {
        list_mode_ = Find<ui::ListBox>(this, L"listbox_list_mode");
        if (!list_mode_) return;
    }
    if (!list_bound_) {
        list_bound_ = true;
        list_mode_->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
            OnSelectionChanged();
            return true;
        }));
        list_mode_->AttachEvent(ui::kEventMouseDoubleClick, ToWeakCallback([this](ui::EventArgs*) {
                                    list_mode_->SelectAll(false);  // reports its one select event
                                    return true;
                                }));
    }
    list_mode_->RemoveAll();
    UserData& store = UserData::GetInstance();
    for (const std::string& code : store.displayedCodes) {
        const auto found = store.padInfos.find(code);
        if (found == store.padInfos.end() || !found->second) continue;
        ListItem* row = ListItem::Create(found->second);
        if (!row) continue;
        list_mode_->Add(row);
        row->InitItem();
    }
}

bool MainForm::ApplyTickAction(bool noRebuild, const TickAction* action) {
    const std::optional<TickCounts> counts = RecountTicks(UserData::GetInstance(), action);
    if (!counts) return false;
    auto setCount = [this](const wchar_t* name, const wchar_t* format, int value) {
        if (auto* label = Find<ui::Label>(this, name)) {
            wchar_t text[64];
            std::swprintf(text, 64, format, value);
            label->SetText(text);
        }
    };
    setCount(L"label_ticked_total", L"勾选：%d台", counts->ticked);
    setCount(L"label_preview_total", L"预览：%d台", counts->displayed);
    // The tile bar's box says whether every tile it shows is ticked. The tiles are the shown
    // phones and the ticked ones, so that holds when every shown phone is ticked, also when
    // none is shown and the tiles are there only because they were ticked in the tree.
    const bool allTiles = counts->ticked > 0 && counts->shownTicked == counts->shown;
    if (auto* all = Find<ui::CheckBox>(this, L"option_all")) all->Selected(allTiles, false);
    if (allTiles) {
        if (auto* invert = Find<ui::CheckBox>(this, L"option_invert")) invert->Selected(false, false);
    }
    if (auto* groupAll = Find<ui::CheckBox>(this, L"btn_group_all")) {
        groupAll->Selected(counts->total > 0 && counts->ticked == counts->total, false);
    }
    if (!noRebuild) {
        if (preview_mode_) {
            SwitchPreviewPage(-1);
        } else {
            RebuildListMode();
        }
    }
    return true;
}

void MainForm::BuildDeviceTree() {
    if (tree_) BuildDeviceTreeRows(tree_, UserData::GetInstance());
}

void MainForm::RefreshDeviceTree() {
    if (tree_) RefreshDeviceTreeRows(tree_, UserData::GetInstance());
}

void MainForm::ApplySearchFilter() {
    if (auto* search = Find<ui::RichEdit>(this, L"rich_main_search")) filter_.text = WideToUtf8(search->GetText());
    ApplySearch(UserData::GetInstance(), filter_);
    current_page_ = 0;
    page_count_ = 0;
    if (ApplyTickAction(false, nullptr)) RefreshDeviceTree();
}

void MainForm::ShowSortMenu(int target, std::function<void(int)> chosen) {
    sort_target_ = target;
    const UserSettings& settings = UserSettings::GetInstance();
    const int current = target == 0 ? settings.sortDeivceTree : settings.sortActiveTree;
    auto* menu = new nim_comp::CMenuWnd(GetHWND());
    const ui::UiPoint at = ui::Screen::GetCursorPos();
    if (!menu->Init(L"sort_menu.xml", L"formDeck", at)) {
        delete menu;
        return;
    }
    for (int mode = 0; mode < 6; ++mode) {
        ui::Control* entry = menu->FindControl(kSortEntries[mode]);
        if (!entry) continue;
        if (auto* box = dynamic_cast<ui::Box*>(entry)) {
            if (ui::Control* tick = box->FindSubControl(L"tick_status")) tick->SetVisible(mode == current);
        }
        entry->AttachClick(ToWeakCallback([chosen, mode](ui::EventArgs*) {
            chosen(mode);
            return true;
        }));
    }
    menu->Show();
}

void MainForm::ApplySort(int mode) {
    UserSettings::GetInstance().sortDeivceTree = mode;
    UserData& store = UserData::GetInstance();
    SortPadCodes(mode, store.orderedCodes, store.padInfos);
    BuildDeviceTree();
    // The list (and the grid's pages) take the new order now, like the tree: a later recount
    // would reorder the rows under the pointer.
    ApplyTickAction(false, nullptr);
}

void MainForm::OnGoToPage() {
    auto* field = Find<ui::RichEdit>(this, L"rich_page_code");
    const std::optional<int> page = ParsePageNumber(field ? WideToUtf8(field->GetText()) : std::string(), page_count_);
    if (!page) {
        SystemNotice(GetHWND(), L"请输入合法的页码");
        return;
    }
    SwitchPreviewPage(*page);
}

int MainForm::IndexInDisplayedList(const std::string& instanceCode) const {
    const std::vector<std::string>& shown = UserData::GetInstance().displayedCodes;
    const auto it = std::find(shown.begin(), shown.end(), instanceCode);
    return it == shown.end() ? -1 : static_cast<int>(it - shown.begin());
}

int MainForm::PageOfDisplayedIndex(int index) const { return PageOfIndex(index, per_page_); }

void MainForm::ShowFaultyNotice(const std::wstring& name) {
    OpenMsgBox(GetHWND(), {}, L"云手机【" + name + L"】出现故障，请先更换一台！", L"系统提示", L"确定", false, L"",
               false);
}
