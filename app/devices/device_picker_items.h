#pragma once

#include <memory>

#include "core/model/group_info.h"
#include "core/model/pad_info.h"
#include "ui/control/tree_view.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"

class DeviceGroupItem;

// The picture of a group row's unticked box.
inline constexpr const wchar_t* kPickerCheckNoImage = L"../public/checkbox/check_no.png";

// The window that holds the picker tree (the transfer window), as its rows reach it.
class DevicePickerHost {
public:
    // A group row's box ticked or unticked: every phone row under it follows.
    virtual void TickGroupRows(DeviceGroupItem* group, bool tick) = 0;
    // A phone row's tick changed: the group boxes and the count follow.
    virtual void PhoneTickChanged() = 0;

protected:
    ~DevicePickerHost() = default;
};

// A group row of the transfer window's picker tree ("formDeck/group_item.xml"). Its name
// is the group id in decimal. Its tick box ticks and unticks every phone row under it;
// its fold box unfolds the row and keeps that in the group's record.
class DeviceGroupItem : public ui::TreeNode {
public:
    static constexpr const wchar_t* kLayout = L"formDeck/group_item.xml";

    explicit DeviceGroupItem(std::shared_ptr<GroupInfo> group);
    ~DeviceGroupItem() override;

    // Finds its controls and wires them; call once the row is in its tree.
    void InitItem();
    // Selecting the row through the tree sets its tick box, with the box's events when
    // the tree asks for events (so a click on the row ticks the group's phones).
    void ApplySelection(bool select, bool raiseEvent, bool byList) override;

    const std::shared_ptr<GroupInfo>& group() const { return group_; }
    ui::CheckBox* checkbox() const { return checkbox_select_; }
    ui::Label* title() const { return label_title_; }

private:
    void OnGroupTick(bool tick);
    DevicePickerHost* Host() const;

    std::shared_ptr<GroupInfo> group_;
    ui::Label* label_title_ = nullptr;
    ui::CheckBox* checkbox_select_ = nullptr;
};

// A phone row of the picker tree ("formDeck/device_item.xml"): its tick is the phone's
// transfer tick, which outlives the row and the window.
class DeviceListItem : public ui::TreeNode {
public:
    static constexpr const wchar_t* kLayout = L"formDeck/device_item.xml";

    DeviceListItem();
    ~DeviceListItem() override;

    void InitItem(std::shared_ptr<PadInfo> pad);
    // Selecting the row through the tree ticks the phone, and sets the tick box, with the
    // box's events when the tree asks for events.
    void ApplySelection(bool select, bool raiseEvent, bool byList) override;

    const std::shared_ptr<PadInfo>& pad() const { return pad_; }
    void SetPad(std::shared_ptr<PadInfo> pad) { pad_ = std::move(pad); }
    ui::CheckBox* checkbox() const { return checkbox_select_; }

private:
    std::shared_ptr<PadInfo> pad_;
    ui::CheckBox* checkbox_select_ = nullptr;
};
