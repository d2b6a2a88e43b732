#include "os/tray.h"

namespace os {

void TrayIcon::SetClickHandler(ClickHandler handler) {
    std::lock_guard lock(mutex_);
    click_handler_ = std::move(handler);
}

void TrayIcon::SetMenuPresenter(MenuPresenter presenter) {
    std::lock_guard lock(mutex_);
    presenter_ = std::move(presenter);
}

DesktopError TrayIcon::ShowMenu(const std::vector<TrayMenuItem>& items, int x, int y, MenuDone done) {
    MenuPresenter presenter;
    {
        std::lock_guard lock(mutex_);
        presenter = presenter_;
    }
    if (!presenter) return DesktopError::kUnavailable;
    presenter(items, x, y, std::move(done));
    return DesktopError::kNone;
}

void TrayIcon::Clicked(TrayClick click, int x, int y) {
    ClickHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = click_handler_;
    }
    if (handler) handler(click, x, y);
}

RecordingTrayIcon::RecordingTrayIcon() {
    SetMenuPresenter([this](const std::vector<TrayMenuItem>& items, int, int, MenuDone done) {
        MenuDone replaced;
        {
            std::lock_guard lock(mutex_);
            replaced = std::move(menu_done_);  // a menu opened over another one closes it
            menu_items_ = items;
            menu_done_ = std::move(done);
        }
        if (replaced) replaced(0);
    });
}

DesktopError RecordingTrayIcon::Show(const TrayIconImage& image, const std::string& tip) {
    std::lock_guard lock(mutex_);
    if (!available_) return DesktopError::kUnavailable;
    shown_ = true;
    image_ = image;
    tip_ = tip;
    return DesktopError::kNone;
}

DesktopError RecordingTrayIcon::SetTip(const std::string& tip) {
    std::lock_guard lock(mutex_);
    if (!available_) return DesktopError::kUnavailable;
    tip_ = tip;
    return DesktopError::kNone;
}

void RecordingTrayIcon::Remove() {
    std::lock_guard lock(mutex_);
    shown_ = false;
}

bool RecordingTrayIcon::IsShown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

void RecordingTrayIcon::SetAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

std::string RecordingTrayIcon::tip() const {
    std::lock_guard lock(mutex_);
    return tip_;
}

TrayIconImage RecordingTrayIcon::image() const {
    std::lock_guard lock(mutex_);
    return image_;
}

void RecordingTrayIcon::Click(TrayClick click, int x, int y) {
    if (IsShown()) Clicked(click, x, y);
}

bool RecordingTrayIcon::menu_open() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(menu_done_);
}

std::vector<TrayMenuItem> RecordingTrayIcon::menu_items() const {
    std::lock_guard lock(mutex_);
    return menu_items_;
}

void RecordingTrayIcon::ChooseMenuCommand(int command) {
    MenuDone done;
    {
        std::lock_guard lock(mutex_);
        done = std::move(menu_done_);
        menu_done_ = nullptr;
    }
    if (done) done(command);
}

}  // namespace os
