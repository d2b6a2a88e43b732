#include "main/device_tree.h"

#include <charconv>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "main/device_item.h"
#include "main/group_item.h"
#include "ui/control/label.h"
#include "ui/resource/global_manager.h"

namespace {

constexpr std::int64_t kExpiringBelowSeconds = 259200;  // under three days left

// The counts a group row shows: ticked phones for the title (`titleTicked`) and for the
// tick box (`boxTicked`), rows, and phones about to expire.
struct GroupCounts {
    int titleTicked = 0;
    int boxTicked = 0;
    int rows = 0;
    int expiring = 0;
};

void ShowCounts(GroupItem* row, const GroupCounts& counts) {
    row->SetTitle(counts.titleTicked, counts.rows);
    if (auto* desc = dynamic_cast<ui::Label*>(row->FindSubControl(L"label_desc"))) {
        desc->SetText(counts.expiring > 0 ? L"即将过期 (" + std::to_wstring(counts.expiring) + L")" : L"");
        desc->SetTextColor(L"red");
    }
    row->SetPartPicture(counts.boxTicked > 0);
    if (ui::CheckBox* box = row->checkbox())
        box->Selected(counts.boxTicked > 0 && counts.boxTicked == counts.rows, false);
}

template <class Row>
Row* LoadRow(Row* row, const wchar_t* layout) {
    if (ui::GlobalManager::Instance().FillBox(row, layout)) return row;
    delete row;
    return nullptr;
}

}  // namespace

void BuildDeviceTreeRows(ui::TreeView* tree, UserData& store) {
    if (!tree) return;
    tree->RemoveAll();
    for (std::int64_t id : store.groupOrder) {
        std::shared_ptr<GroupInfo>& group = store.groups[id];
        if (!group) {
            group = std::make_shared<GroupInfo>();
            group->id = id;
        }
        GroupItem* group_row = LoadRow(new GroupItem(group), GroupRow::kLayout);
        if (!group_row) continue;
        if (!tree->GetRootNode()->AddChildNode(group_row)) {
            delete group_row;
            continue;
        }
        group_row->InitItem();
        group_row->SetExpand(group->expanded);
        group_row->SetName(std::to_wstring(id));
        GroupCounts counts;
        for (const std::string& code : store.orderedCodes) {
            auto it = store.padInfos.find(code);
            if (it == store.padInfos.end() || !it->second || it->second->groupId != id) continue;
            DeviceItem* row = LoadRow(new DeviceItem(), DeviceItem::kLayout);
            if (!row) continue;
            if (!group_row->AddChildNode(row)) {
                delete row;
                continue;
            }
            row->InitItem(it->second);
            // A group that comes back selected shows its phones, as its selection did: also
            // phones its record outlived, such as the new, unshown records of an account
            // switched away from and back to. Their rows keep their own selection, as after
            // the group's ShowAll.
            if (group->selected) {
                it->second->shown = true;
            } else if (it->second->shown && row->GetOwner()) {
                // The row that comes back selected is the tree's current one, the one the
                // next selection unselects (the group row holds it when it is selected).
                row->GetOwner()->SetCurrentIndex(row->GetListIndex());
            }
            row->SetName(Utf8ToWide(code));
            ++counts.rows;
            if (it->second->ticked) ++counts.titleTicked;
            if (it->second->expireSeconds < kExpiringBelowSeconds) ++counts.expiring;
        }
        counts.boxTicked = counts.titleTicked;
        ShowCounts(group_row, counts);
    }
}

void RefreshDeviceTreeRows(ui::TreeView* tree, UserData& store) {
    if (!tree) return;
    ui::TreeNode* root = tree->GetRootNode();
    for (std::size_t g = 0; g < root->GetChildNodeCount(); ++g) {
        auto* group_row = dynamic_cast<GroupItem*>(root->GetChildNode(g));
        if (!group_row) continue;
        const std::string name = WideToUtf8(group_row->GetName());
        std::int64_t id = 0;
        if (std::from_chars(name.data(), name.data() + name.size(), id).ec != std::errc()) continue;
        GroupCounts counts;
        for (std::size_t i = 0; i < group_row->GetChildNodeCount(); ++i) {
            auto* row = dynamic_cast<DeviceItem*>(group_row->GetChildNode(i));
            if (!row || !row->pad()) continue;
            ++counts.rows;
            auto it = store.padInfos.find(row->pad()->instanceCode);
            if (it == store.padInfos.end() || !it->second) continue;
            const PadInfo& pad = *it->second;
            if (pad.ticked && pad.groupId == id) ++counts.titleTicked;
            if (pad.ticked) ++counts.boxTicked;
            if (pad.expireSeconds < kExpiringBelowSeconds) ++counts.expiring;
            row->Refresh(it->second);
        }
        ShowCounts(group_row, counts);
    }
}
