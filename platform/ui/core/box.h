#pragma once

#include <memory>
#include <vector>

#include "ui/core/control.h"
#include "ui/core/layout.h"

namespace ui {

// A control with children, placed by its layout. The box owns its children: removing
// one destroys it.
class Box : public Control {
public:
    explicit Box(std::unique_ptr<Layout> layout = std::make_unique<Layout>());
    ~Box() override;

    std::wstring GetType() const override { return L"Box"; }

    virtual bool Add(Control* control);
    virtual bool AddAt(Control* control, size_t index);
    virtual bool Remove(Control* control);
    virtual bool RemoveAt(size_t index);
    virtual void RemoveAll();
    size_t GetCount() const { return items_.size(); }
    Control* GetItemAt(size_t index) const { return index < items_.size() ? items_[index] : nullptr; }
    int GetItemIndex(const Control* control) const;
    // Moves a child to another index.
    bool SetItemIndex(Control* control, size_t index);
    // Takes a child out without destroying it.
    bool Detach(Control* control);

    // First descendant of that name (depth first, in child order).
    Control* FindSubControl(const std::wstring& name) override;

    Layout* GetLayout() const { return layout_.get(); }
    void ReSetLayout(std::unique_ptr<Layout> layout);
    const UiRect& GetPadding() const { return layout_->GetPadding(); }
    void SetPadding(const UiRect& padding, bool need_dpi_scale = true) { layout_->SetPadding(padding, need_dpi_scale); }
    int GetChildMargin() const { return layout_->GetChildMargin(); }
    void SetChildMargin(int margin) { layout_->SetChildMargin(margin); }
    bool IsMouseChildEnabled() const { return mouse_child_; }
    void SetMouseChildEnabled(bool e) { mouse_child_ = e; }

    void SetWindow(Window* window, Box* parent, bool init = true) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    void SetPlacement(UiRect rc) override;
    UiSize EstimateContent(UiSize available) override;
    Control* FindControlAt(UiPoint pt) override;
    void Paint(IRenderContext& render, const UiRect& paint_rect) override;

protected:
    // Lays the children out in rc; scrolling boxes add their offset.
    virtual UiSize ArrangeItems(UiRect rc);
    // Hit test among the children only.
    Control* FindChildAt(UiPoint pt);

    std::vector<Control*> items_;
    std::unique_ptr<Layout> layout_;

private:
    void PaintItems(IRenderContext& render, const UiRect& paint_rect);

    bool mouse_child_ = true;
};

class VBox : public Box {
public:
    VBox() : Box(std::make_unique<VLayout>()) {}
    std::wstring GetType() const override { return L"VBox"; }
};

class HBox : public Box {
public:
    HBox() : Box(std::make_unique<HLayout>()) {}
    std::wstring GetType() const override { return L"HBox"; }
};

class TileBox : public Box {
public:
    TileBox() : Box(std::make_unique<TileLayout>()) {}
    std::wstring GetType() const override { return L"TileBox"; }
};

}  // namespace ui
