#pragma once

#include <memory>
#include <string>

#include "core/model/group_info.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/control/tree_view.h"

// What both group rows share ("formDeck/group_item.xml"): the group's record, its tick
// box and title, and the fold box that keeps `expanded` in the record across rebuilds.
class GroupRow : public ui::TreeNode {
public:
    static constexpr const wchar_t* kLayout = L"formDeck/group_item.xml";
    static constexpr const wchar_t* kCheckNoImage = L"../public/checkbox/check_no.png";
    static constexpr const wchar_t* kPartCheckImage = L"../public/checkbox/part_check.png";

    explicit GroupRow(std::shared_ptr<GroupInfo> group);
    ~GroupRow() override;

    // Unfolds or folds the row, keeping the choice in the record.
    void SetExpanded(bool on);

    const std::shared_ptr<GroupInfo>& group() const { return group_; }
    ui::CheckBox* checkbox() const { return checkbox_select_; }
    ui::Label* title() const { return label_title_; }
    // "name (ticked/rows)".
    std::wstring TitleText(int ticked, int rows) const;
    // "label_title" and its tooltip.
    void SetTitle(int ticked, int rows);
    // The tick box's unticked picture: partly ticked or empty.
    void SetPartPicture(bool partly);

    // As DeviceItem::Select, over the group's `selected` and `ticked`; a tick raised here
    // ticks the whole group.
    void Select(bool selected, bool notify, bool alsoTick);
    void ApplySelection(bool select, bool raiseEvent, bool byList) override;
    // Ticks (or unticks) every phone of the group, then RefreshChildren and the title.
    virtual void TickAll(bool on) = 0;

protected:
    // Finds the tick box, the title and the fold box; the fold box follows `expanded`.
    // Ticking the box ticks the whole group.
    void FindControls();

    std::shared_ptr<GroupInfo> group_;
    ui::CheckBox* checkbox_select_ = nullptr;
    ui::Label* label_title_ = nullptr;

private:
    void Mirror(bool selected, bool notify, bool alsoTick);
};

// A device group of the main window's device tree, holding the group's DeviceItem rows.
// Selecting it shows the group's phones, ticking it ticks them; its context menu deletes
// the group or renames it. UI thread only.
class GroupItem : public GroupRow {
public:
    static constexpr const wchar_t* kMenuFile = L"group_menu.xml";

    explicit GroupItem(std::shared_ptr<GroupInfo> group);
    ~GroupItem() override;

    // Once, after the skin is loaded and the row is in its tree. The title, description
    // and tick picture are the tree builder's.
    void InitItem();

    // Marks every phone of the group shown (or not), then RefreshChildren.
    void ShowAll(bool on);
    void TickAll(bool on) override;
    // Refreshes each device row from the store, then the host window's recount.
    void RefreshChildren();
    // The context menu at the cursor; none for the default group (id 0) or below.
    void ShowMenu();
    // Deletes the group at the service; success announces that the groups changed.
    void DeleteGroup();
    // Opens the rename window for the group, modal over this row's window.
    void EditGroupName();
};

// A package group of the activation-code page's tree, holding the DeviceVipItem rows of
// the phones of its tier and system version. Its tick box shows none, some or all of its
// phones ticked (`activeTicked`). Usable in any window.
class GroupVipItem : public GroupRow {
public:
    explicit GroupVipItem(std::shared_ptr<GroupInfo> group);
    ~GroupVipItem() override;

    void InitItem();

    // Ticks (or unticks) every phone of the package, then RefreshChildren and the title.
    void TickAll(bool on) override;
    void RefreshChildren();
    // Recounts the ticked child rows into the title and the tick box, without running
    // the group's own tick-all.
    void UpdateTickState();
};
