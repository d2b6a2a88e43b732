#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/model/pad_info.h"
#include "main/server_token.h"
#include "pad/preview_tile.h"
#include "ui/base/weak_callback.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"

class PadControl;

namespace ui {
class DuiVideoView;
class TabBox;
}  // namespace ui

// One phone's preview tile in the main window's grid ("tile_list"), named with the
// phone's instance code. It hosts the video view the phone's session draws into while no
// phone window is open, and shows the name, tier badge, authorization flag and tick box;
// instead of the picture it shows the maintenance picture with what the service says of the
// maintenance, a status text, the notice that
// a phone window plays the phone, or the failure page with its change button. Selecting
// the tile in the grid (box select) ticks the phone. UI thread only.
class Item : public ui::ListContainerElement, public IPreviewTile {
public:
    static constexpr const wchar_t* kLayout = L"formDeck/control_item.xml";
    // Pages of "tabbox_item".
    enum Page { kPageVideo = 0, kPageMaintenance = 1, kPageStatus = 2, kPageFault = 3 };
    // Countdown: shown from this many seconds left; the colours it alternates.
    static constexpr std::int64_t kCountdownSeconds = 259200;
    static constexpr std::uint32_t kAlertColor = 0xFFFF3C00;
    static constexpr std::uint32_t kTextBlue = 0xFF0000FF;
    static constexpr std::uint32_t kBorderGreen = 0xFF26CB78;
    // A tile without a picture says it is loading this long after it came on the page,
    // then that there is no picture.
    static constexpr int kPictureWaitSeconds = 10;
    static constexpr const wchar_t* kPictureLoading = L"画面加载中...";
    static constexpr const wchar_t* kNoPicture = L"暂无画面";
    // Half the height of the group-renewal notice the main window centres over a large tile
    // (its skin's "expire_tips"); the tile's status words keep below it.
    static constexpr int kNoticeHalfHeight = 30;

    explicit Item(std::shared_ptr<PadInfo> pad);
    ~Item() override;

    // A tile built from its layout; null when the layout cannot be read.
    static Item* Create(std::shared_ptr<PadInfo> pad);

    // Finds the controls, fills the tile from the record; binds its events the first time.
    void InitItem();
    // The session that draws into this tile; the tile detaches from it when it goes.
    void AttachSession(const std::shared_ptr<PadControl>& session);

    // IPreviewTile.
    VideoFrameRender* GetVideoDisplay() override;
    void SetOrientation(int orientation) override;
    void SetTileSize(int width, int height, int sizeMode) override;
    void RefreshInfo() override;
    void RefreshSyncState() override;

    // The open action: refreshes a kind-0 phone's control address first; nothing while a
    // status text is shown.
    void RequestServerToken();
    void OnServerToken(const ServerTokenReply& reply);
    void OpenPad();
    // The failure page's button: asks to confirm, then exchanges the phone.
    void ConfirmChangeDevice();

    void SetVisible(bool visible) override;
    void ApplySelection(bool select, bool raiseEvent, bool byList) override;

    const std::shared_ptr<PadInfo>& pad() const { return pad_; }
    int orientation() const { return orientation_; }
    int size_mode() const { return sizeMode_; }
    bool countdown_running() const { return countdownRunning_; }

private:
    ui::HWND MainWindow() const;
    std::shared_ptr<PadControl> Session() const;
    void SetTitleColor(const std::wstring& color);
    void UpdateTitle();
    void PlaceStatusText();
    void UpdateTick(bool ticked);
    void OnTickBox(bool ticked);
    void CheckCountdown();
    void CountdownTick();
    void StopCountdown();
    bool IsLargeTile() const;
    void RefreshPictureHint();
    void StopPictureTimer();

    const std::shared_ptr<PadInfo> pad_;
    std::weak_ptr<PadControl> session_;
    bool bound_ = false;
    int orientation_ = 1;
    int sizeMode_ = 0;
    bool tickedCopy_ = false;
    ui::TabBox* tabs_ = nullptr;
    ui::Control* statusBk_ = nullptr;
    ui::Label* statusText_ = nullptr;
    ui::Label* expireLabel_ = nullptr;
    ui::Label* title_ = nullptr;
    ui::Control* badge_ = nullptr;
    ui::CheckBox* tickBox_ = nullptr;
    ui::Control* authorizedFlag_ = nullptr;
    ui::DuiVideoView* video_ = nullptr;
    ui::Control* maintenance_ = nullptr;
    ui::Label* maintenanceText_ = nullptr;
    ui::Label* pictureHint_ = nullptr;
    // Seconds on the page without a picture; the timer runs while the hint is up.
    int pictureWait_ = 0;
    bool pictureTimerOn_ = false;
    nbase::WeakCallbackFlag pictureTimer_;
    // The countdown: seconds left, ticks since it started, the alternating colours.
    bool countdownRunning_ = false;
    std::int64_t countdownLeft_ = 0;
    std::int64_t countdownTicks_ = 0;
    bool textAlert_ = true;
    bool borderAlert_ = true;
    nbase::WeakCallbackFlag countdown_;
    // Replies and confirmations bound to the tile's life.
    nbase::WeakCallbackFlag alive_;
};

// The remaining seconds of a phone's service now, from the list's time.
std::int64_t SecondsLeft(const PadInfo& pad, std::int64_t listTime, std::int64_t now);
// Tests: the wall clock the tiles read (null restores the real one).
void SetTileClockForTesting(std::int64_t (*now)());
