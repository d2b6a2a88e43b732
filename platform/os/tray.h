#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os/desktop_types.h"

namespace os {

// The tray icon's picture: rows top to bottom, one 0xAARRGGBB value per pixel.
struct TrayIconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// One line of the tray's pop-up menu; a line with command 0 is a separator.
struct TrayMenuItem {
    int command = 0;
    std::string text;  // UTF-8
};

enum class TrayClick { kLeftDown, kRightDown };

// An icon in the desktop's notification area with a tip, clicks and a pop-up menu.
class TrayIcon {
public:
    // Runs on the service's own thread (the caller's for the double); x and y are the
    // click's screen position.
    using ClickHandler = std::function<void(TrayClick click, int x, int y)>;
    // The chosen command, 0 when the menu was dismissed.
    using MenuDone = std::function<void(int command)>;
    // Shows `items` at the screen point and calls `done` once with the outcome. The window
    // layer provides it (its own pop-up menu window).
    using MenuPresenter = std::function<void(const std::vector<TrayMenuItem>& items, int x, int y, MenuDone done)>;

    virtual ~TrayIcon() = default;

    // Puts the icon with its tip (UTF-8) into the notification area, or updates it when it is
    // there already. kUnavailable when the desktop has no notification area.
    virtual DesktopError Show(const TrayIconImage& image, const std::string& tip) = 0;
    virtual DesktopError SetTip(const std::string& tip) = 0;
    // Takes the icon out of the notification area (nothing when it is not there).
    virtual void Remove() = 0;
    virtual bool IsShown() const = 0;

    void SetClickHandler(ClickHandler handler);
    void SetMenuPresenter(MenuPresenter presenter);
    // Pops up the menu; kUnavailable (and `done` not called) without a presenter.
    DesktopError ShowMenu(const std::vector<TrayMenuItem>& items, int x, int y, MenuDone done);

protected:
    void Clicked(TrayClick click, int x, int y);

private:
    mutable std::mutex mutex_;
    ClickHandler click_handler_;
    MenuPresenter presenter_;
};

// The system tray of the X display `display` ("" for $DISPLAY): the icon is docked with a
// tray manager that owns _NET_SYSTEM_TRAY_S<screen>; it docks again when a new manager
// starts. Without a display or a manager, Show answers kUnavailable.
std::unique_ptr<TrayIcon> CreateDesktopTrayIcon(const std::string& display = "");

// A tray for tests: records the icon, its tip and the menus shown, and lets the test click
// the icon and pick a menu line.
class RecordingTrayIcon : public TrayIcon {
public:
    RecordingTrayIcon();

    DesktopError Show(const TrayIconImage& image, const std::string& tip) override;
    DesktopError SetTip(const std::string& tip) override;
    void Remove() override;
    bool IsShown() const override;

    void SetAvailable(bool available);
    std::string tip() const;
    TrayIconImage image() const;
    // The user clicks the icon (the handler runs on the test's thread).
    void Click(TrayClick click, int x = 0, int y = 0);

    bool menu_open() const;
    std::vector<TrayMenuItem> menu_items() const;
    // The user picks a line of the open menu, or dismisses it (command 0).
    void ChooseMenuCommand(int command);
    void DismissMenu() { ChooseMenuCommand(0); }

private:
    mutable std::mutex mutex_;
    bool available_ = true;
    bool shown_ = false;
    std::string tip_;
    TrayIconImage image_;
    std::vector<TrayMenuItem> menu_items_;
    MenuDone menu_done_;
};

}  // namespace os
