#pragma once

#include <memory>

#include "core/model/pad_info.h"
#include "main/server_token.h"
#include "ui/base/weak_callback.h"
#include "ui/control/checkbox.h"
#include "ui/control/list_box.h"

// One phone as a row of the list mode ("listbox_list_mode"): tick box, tier badge, name,
// authorization flag, time left, system and status, with the same tick, open action and
// context menu as a preview tile. While group control is on, ticks are refused and the
// menu does not open. The list's own selection ticks the phone. UI thread only.
class ListItem : public ui::ListContainerElement {
public:
    static constexpr const wchar_t* kLayout = L"formDeck/list_item.xml";

    explicit ListItem(std::shared_ptr<PadInfo> pad);

    // A row built from its layout; null when the layout cannot be read.
    static ListItem* Create(std::shared_ptr<PadInfo> pad);

    // Fills and wires the row; call once it is in its list.
    void InitItem();
    // The open action: a kind-0 phone's control address and session are refreshed first.
    void RequestServerToken();
    void OnServerToken(const ServerTokenReply& reply);
    void OpenPad();

    void ApplySelection(bool select, bool raiseEvent, bool byList) override;

    const std::shared_ptr<PadInfo>& pad() const { return pad_; }

private:
    ui::HWND MainWindow() const;
    void OnTickBox(bool ticked);

    const std::shared_ptr<PadInfo> pad_;
    ui::CheckBox* tickBox_ = nullptr;
    nbase::WeakCallbackFlag alive_;
};
