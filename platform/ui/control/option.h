#pragma once

#include "ui/control/checkbox.h"
#include "ui/core/window.h"

namespace ui {

// A check box in a named group of its window: selecting one unselects the others.
// Activating a selected option leaves it selected.
template <typename InheritType = Control>
class OptionTemplate : public CheckBoxTemplate<InheritType> {
public:
    ~OptionTemplate() override {
        if (this->window_ && !group_.empty()) this->window_->RemoveOptionGroup(group_, this);
    }
    std::wstring GetType() const override { return std::is_base_of_v<Box, InheritType> ? L"OptionBox" : L"Option"; }

    const std::wstring& GetGroup() const { return group_; }
    void SetGroup(const std::wstring& group) {
        if (group == group_) return;
        if (this->window_ && !group_.empty()) this->window_->RemoveOptionGroup(group_, this);
        group_ = group;
        if (this->window_ && !group_.empty()) this->window_->AddOptionGroup(group_, this);
    }

    void SetWindow(Window* window, Box* parent, bool init = true) override {
        if (this->window_ != window && !group_.empty()) {
            if (this->window_) this->window_->RemoveOptionGroup(group_, this);
            if (window) window->AddOptionGroup(group_, this);
        }
        CheckBoxTemplate<InheritType>::SetWindow(window, parent, init);
        if (window && this->IsSelected()) UnselectOthers(false);
    }

    void Selected(bool selected, bool trigger) override {
        if (this->IsSelected() == selected) return;
        Control::Selected(selected, trigger);
        if (selected) UnselectOthers(trigger);
    }

    bool Activate() override {
        if (!this->IsVisible() || !this->IsEnabled()) return false;
        if (!this->IsSelected()) Selected(true, true);
        return ButtonTemplate<InheritType>::Activate();
    }

    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override {
        if (name == L"group") SetGroup(value);
        else CheckBoxTemplate<InheritType>::ApplyAttribute(name, value);
    }

protected:
    // Options of a group are tabs, side entries and cards: a drawn box would cover their text.
    bool DrawsBareMark() const override { return group_.empty(); }

private:
    void UnselectOthers(bool trigger) {
        if (!this->window_ || group_.empty()) return;
        const std::vector<Control*>* members = this->window_->GetOptionGroup(group_);
        if (!members) return;
        std::vector<Control*> copy = *members;  // handlers may change the group
        for (Control* c : copy) {
            if (c != this && c->IsSelected()) c->Selected(false, trigger);
        }
    }

    std::wstring group_;
};

using Option = OptionTemplate<Control>;
using OptionBox = OptionTemplate<Box>;

}  // namespace ui
