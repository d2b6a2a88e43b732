#pragma once

#include <string>

#include "ui/core/window_impl_base.h"

// A borderless pop-up built from a layout of the skin's "formDeck" folder, shown at a
// screen point as a topmost tool window and kept inside the work area of its monitor.
// It closes as soon as it loses the focus (a click anywhere else) or on Esc; the
// toolkit then deletes it. One box at a time is the caller's rule: look for a window of
// class kClassName titled kWindowName first. UI thread only.
class MenuBox : public ui::WindowImplBase {
public:
    static constexpr const wchar_t* kClassName = L"MenuBox";
    static constexpr const wchar_t* kWindowName = L"MENU_BOX";

    MenuBox();

    // Creates the pop-up from `file` (its own copy is kept) and shows it with its
    // top-left corner at `point`, drawn active. False when the window cannot be created;
    // the object then still belongs to the caller.
    bool ShowAt(const std::wstring& file, ui::UiPoint point);
    // Sizes the pop-up to its content and keeps it inside the work area: it opens
    // upward from the point when there is no room below, and moves left when there is
    // none to the right. Then it comes to the front. Run it right after ShowAt.
    void AdjustPosition();

    const std::wstring& SkinFileName() const { return file_; }
    ui::UiPoint GetPoint() const { return point_; }

    std::wstring GetWindowClassName() const override { return kClassName; }
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return file_; }
    ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override;
    // Before the toolkit: focus loss closes the box and goes no further; Esc closes it
    // and goes on.
    virtual ui::LRESULT ProcessWindowMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled);

private:
    std::wstring file_;
    ui::UiPoint point_;
};
