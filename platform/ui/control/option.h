#pragma once

#include <memory>
#include <utility>
#include <vector>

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
        auto alive = this->GetWeakFlag();
        Control::Selected(selected, trigger);
        if (selected && !alive.expired()) UnselectOthers(trigger);
    }

    bool Activate() override {
        if (!this->IsVisible() || !this->IsEnabled()) return false;
        // The option's select handler, or an unselect handler of another option of its
        // group, may remove it.
        auto alive = this->GetWeakFlag();
        if (!this->IsSelected()) Selected(true, true);
        if (alive.expired()) return true;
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
        // Handlers may change the group or remove any of its members.
        std::vector<std::pair<Control*, std::weak_ptr<void>>> others;
        for (Control* c : *members) {
            if (c != this) others.emplace_back(c, c->GetWeakFlag());
        }
        for (auto& [c, alive] : others) {
            if (!alive.expired() && c->IsSelected()) c->Selected(false, trigger);
        }
    }

    std::wstring group_;
};

using Option = OptionTemplate<Control>;
using OptionBox = OptionTemplate<Box>;

}  // namespace ui
