#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/geometry.h"
#include "ui/resource/global_manager.h"

namespace ui {

class Box;
class Control;

// The toolkit side of a window: its control tree, its client area, layout and
// repaint requests, and the lookups controls make through their window. A native or
// headless surface drives it: it sets the client size, lays out when asked and
// paints the dirty area.
class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Builds the content from a layout file of the theme (path relative to the theme);
    // the layout's folder becomes the window's skin folder. False when the file cannot
    // be read or holds no control.
    bool BuildFromLayout(const std::wstring& xml_path, CreateControlCallback callback = {});
    // Takes ownership of the root and attaches its tree.
    bool AttachBox(Box* root);
    Box* GetRoot() const { return root_.get(); }
    // Attaches a control (and its subtree) added to this window's tree.
    void InitControls(Control* control, Box* parent);
    // Told before a control of this window is destroyed.
    virtual void ReapObjects(Control* control);

    const std::wstring& GetSkinFolder() const { return skin_folder_; }
    void SetSkinFolder(const std::wstring& folder) { skin_folder_ = folder; }

    // Attributes of the layout's Window element ("size", "caption", "shadowattached", ...).
    virtual void ApplyAttribute(const std::wstring& name, const std::wstring& value);
    std::wstring GetAttribute(const std::wstring& name) const;
    UiSize GetInitSize() const { return init_size_; }
    const UiRect& GetCaptionRect() const { return caption_; }
    bool IsShadowAttached() const { return shadow_attached_; }

    Control* FindControl(const std::wstring& name) const;
    Control* FindSubControlByName(Control* parent, const std::wstring& name) const;
    Control* FindControlAt(UiPoint pt) const;

    // Client area; a new size lays the tree out again.
    void Resize(double width, double height);
    UiRect GetClientRect() const { return UiRect(0, 0, client_size_.cx, client_size_.cy); }
    // A layout is due; it runs on the UI thread after the current work, or at once
    // through LayoutIfNeeded (painting calls it first).
    void NeedUpdate();
    bool IsLayoutPending() const { return layout_pending_; }
    void LayoutIfNeeded();

    // Repaint requests, collected until the painter takes them.
    void Invalidate(const UiRect& rc);
    const UiRect& GetDirtyRect() const { return dirty_; }
    void ClearDirty() { dirty_ = UiRect(); }
    void SetInvalidateHandler(std::function<void(const UiRect&)> handler) { on_invalidate_ = std::move(handler); }

    // Option groups: options that share a group name in this window.
    void AddOptionGroup(const std::wstring& group, Control* control);
    void RemoveOptionGroup(const std::wstring& group, Control* control);
    const std::vector<Control*>* GetOptionGroup(const std::wstring& group) const;

    std::weak_ptr<void> GetWeakFlag() const { return alive_; }

private:
    std::unique_ptr<Box> root_;
    std::wstring skin_folder_;
    std::map<std::wstring, std::wstring> attributes_;
    UiSize init_size_;
    UiRect caption_;
    bool shadow_attached_ = true;
    UiSize client_size_;
    bool layout_pending_ = false;
    bool layout_posted_ = false;
    UiRect dirty_;
    std::function<void(const UiRect&)> on_invalidate_;
    std::map<std::wstring, std::vector<Control*>> option_groups_;
    std::shared_ptr<int> alive_;
};

}  // namespace ui
