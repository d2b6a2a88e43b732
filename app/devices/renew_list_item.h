#pragma once

#include <memory>

#include "core/model/pad_info.h"
#include "ui/control/list_box.h"
#include "ui/control/checkbox.h"

// One phone of the purchase page's renewal list: tick box, tier logo, name and time
// left. The row's selection and the phone's tick for renewal live in the phone's record,
// so a rebuilt list shows them again. A click on the tick box announces the change
// (AppEvent 13); selecting rows through the list (clicks, bands, select-all) ticks and
// unticks them together with the selection, without that announcement.
class RenewListItem : public ui::ListContainerElement {
public:
    static constexpr const wchar_t* kLayout = L"formDeck/renew_list_item.xml";

    RenewListItem();
    ~RenewListItem() override;

    // A row built from its layout; null when the layout cannot be read.
    static RenewListItem* Create();

    // Fills the row from `pad` and wires it; call once the row is in its list.
    void Init(std::shared_ptr<PadInfo> pad);
    void ApplySelection(bool select, bool raiseEvent, bool byList) override;

    const std::shared_ptr<PadInfo>& pad() const { return pad_; }

private:
    std::shared_ptr<PadInfo> pad_;
    ui::CheckBox* chk_device_name_ = nullptr;
};
