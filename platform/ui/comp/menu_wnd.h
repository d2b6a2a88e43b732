#pragma once

#include <string>

#include "ui/core/window_impl_base.h"

namespace nim_comp {

// The toolkit's pop-up menu: a borderless topmost window built from a menu layout at a
// screen point. Callers find its items by name and attach handlers between Init and
// Show; a click on a list element of the menu closes it after the element's handlers
// ran. It closes on Esc and when it loses the focus (a click elsewhere), and it is
// kept inside the work area of its monitor. A menu shown without focus (a sub-menu)
// does not take activation, so its parent menu stays open.
class CMenuWnd : public ui::WindowImplBase {
public:
    static constexpr const wchar_t* kClassName = L"MenuWnd";
    // Where the menu opens from the point (it flips when it would leave the work area).
    enum PopupPosType { RIGHT_BOTTOM, RIGHT_TOP, LEFT_BOTTOM, LEFT_TOP };

    explicit CMenuWnd(ui::HWND parent = nullptr);

    // Creates the (still hidden) menu window from `xml` in `skin_folder` (under the
    // theme). False when the layout cannot be built.
    bool Init(const std::wstring& xml, const std::wstring& skin_folder, ui::UiPoint point,
              PopupPosType pos = RIGHT_BOTTOM, bool no_focus = false);
    // Places the menu inside the work area and shows it (activated unless no_focus).
    // Entries of a fixed width are first widened, all alike, to the widest text.
    void Show();
    ui::UiPoint GetPoint() const { return point_; }

    std::wstring GetWindowClassName() const override { return kClassName; }
    std::wstring GetSkinFolder() override { return skin_folder_; }
    std::wstring GetSkinFile() override { return xml_; }
    void InitWindow() override;
    ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override;

private:
    void FitEntries();

    ui::HWND parent_;
    std::wstring xml_;
    std::wstring skin_folder_;
    ui::UiPoint point_;
    PopupPosType pos_ = RIGHT_BOTTOM;
};

}  // namespace nim_comp
