#pragma once

#include <memory>

#include "core/model/pad_info.h"
#include "ui/control/checkbox.h"
#include "ui/control/tree_view.h"
#include "ui_ext/selected_look.h"

// A phone's leaf row in the main window's device tree ("formDeck/device_item.xml"): tier
// badge, name, time left, authorization mark and the tick box. Selecting the row shows
// the phone (`shown`), ticking it ticks the phone (`ticked`); both go straight to the
// window's recount (DeviceListHost). Its context menu copies ids, renames, renews and
// moves the phone. UI thread only.
class DeviceItem : public ui::TreeNode {
public:
    static constexpr const wchar_t* kLayout = L"formDeck/device_item.xml";
    static constexpr const wchar_t* kMenuFile = L"settings_menu.xml";

    DeviceItem();
    ~DeviceItem() override;

    // Once, after the skin is loaded into the row and the row is in its tree.
    void InitItem(std::shared_ptr<PadInfo> pad);
    // Catches up with the store's current record for the row's phone: tick box, name,
    // time left, tooltip and authorization mark; the selection and the badge stay.
    void Refresh(std::shared_ptr<PadInfo> pad);
    // The tree's select operation: mirrors the selection into `shown` and, with
    // `alsoTick`, into `ticked` and the tick box (its events raised when `notify`).
    // Nothing while the row is disabled.
    void Select(bool selected, bool notify, bool alsoTick);
    // The list selects the row on the user's behalf (a click, a band): `shown` follows.
    void ApplySelection(bool select, bool raiseEvent, bool byList) override;

    const std::shared_ptr<PadInfo>& pad() const { return pad_; }
    ui::CheckBox* checkbox() const { return checkbox_select_; }

    // The context menu at the cursor (what a right click on the row opens).
    void ShowMenu();

private:
    void Mirror(bool selected, bool notify, bool alsoTick);
    void OnShownChanged(bool shown);
    void OnTickChanged(bool ticked);
    void OnPay();

    std::shared_ptr<PadInfo> pad_;
    ui::CheckBox* checkbox_select_ = nullptr;
};

// A phone's leaf row in the activation-code page's tree: the same skin without a visible
// selection, an authorization mark or a menu; its tick is `activeTicked`, reported to its
// GroupVipItem parent. Usable in any window.
class DeviceVipItem : public ui::TreeNode {
public:
    static constexpr const wchar_t* kLayout = L"formDeck/device_item.xml";

    DeviceVipItem();
    ~DeviceVipItem() override;

    void InitItem(std::shared_ptr<PadInfo> pad);
    // Re-reads the record the row holds: tick box, name and time left.
    void Refresh();
    // As DeviceItem::Select, over `activeSelected` and `activeTicked`.
    void Select(bool selected, bool notify, bool alsoTick);
    void ApplySelection(bool select, bool raiseEvent, bool byList) override;

    const std::shared_ptr<PadInfo>& pad() const { return pad_; }
    ui::CheckBox* checkbox() const { return checkbox_select_; }

private:
    void Mirror(bool selected, bool notify, bool alsoTick);
    void OnTickChanged(bool ticked);

    std::shared_ptr<PadInfo> pad_;
    ui::CheckBox* checkbox_select_ = nullptr;
};
