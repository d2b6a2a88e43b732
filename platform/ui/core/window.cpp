#include "ui/core/window.h"

#include <algorithm>

#include "ui/core/attribute_parse.h"
#include "ui/core/box.h"
#include "ui/core/ui_thread.h"
#include "ui/core/window_builder.h"

namespace ui {

Window::Window() : alive_(std::make_shared<int>(0)) {}

Window::~Window() {
    alive_.reset();
    root_.reset();
}

bool Window::BuildFromLayout(const std::wstring& xml_path, CreateControlCallback callback) {
    size_t slash = xml_path.find_last_of(L"/\\");
    skin_folder_ = slash == std::wstring::npos ? L"" : xml_path.substr(0, slash);
    WindowBuilder builder;
    Control* root = builder.Create(xml_path, std::move(callback), this);
    for (const auto& [name, value] : builder.GetWindowAttributes()) ApplyAttribute(name, value);
    Box* box = dynamic_cast<Box*>(root);
    if (!box) {
        delete root;
        return false;
    }
    return AttachBox(box);
}

bool Window::AttachBox(Box* root) {
    if (!root) return false;
    root_.reset(root);
    root->SetWindow(this, nullptr, true);
    NeedUpdate();
    return true;
}

void Window::InitControls(Control* control, Box* parent) {
    if (control) control->SetWindow(this, parent, true);
}

void Window::ReapObjects(Control* control) {
    for (auto& [group, members] : option_groups_) {
        members.erase(std::remove(members.begin(), members.end(), control), members.end());
    }
}

void Window::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    attributes_[name] = value;
    auto& g = GlobalManager::Instance();
    if (name == L"size") {
        if (auto s = ParseSize(value)) {
            init_size_ = UiSize{g.ScaleLength(s->cx), g.ScaleLength(s->cy)};
            if (client_size_.cx == 0 && client_size_.cy == 0) Resize(init_size_.cx, init_size_.cy);
        }
    } else if (name == L"caption") {
        if (auto r = ParseRect(value)) {
            caption_ = UiRect(g.ScaleLength(r->left), g.ScaleLength(r->top), g.ScaleLength(r->right), g.ScaleLength(r->bottom));
        }
    } else if (name == L"shadowattached") {
        if (auto b = ParseBool(value)) shadow_attached_ = *b;
    }
}

std::wstring Window::GetAttribute(const std::wstring& name) const {
    auto it = attributes_.find(name);
    return it == attributes_.end() ? std::wstring() : it->second;
}

Control* Window::FindControl(const std::wstring& name) const {
    if (!root_) return nullptr;
    if (root_->GetName() == name) return root_.get();
    return root_->FindSubControl(name);
}

Control* Window::FindSubControlByName(Control* parent, const std::wstring& name) const {
    if (!parent) return nullptr;
    return parent->FindSubControl(name);
}

Control* Window::FindControlAt(UiPoint pt) const { return root_ ? root_->FindControlAt(pt) : nullptr; }

void Window::Resize(double width, double height) {
    if (client_size_.cx == width && client_size_.cy == height) return;
    client_size_ = UiSize{std::max(0.0, width), std::max(0.0, height)};
    NeedUpdate();
}

void Window::NeedUpdate() {
    layout_pending_ = true;
    if (layout_posted_) return;
    layout_posted_ = true;
    std::weak_ptr<void> alive = alive_;
    PostToUiThread([alive, this] {
        if (alive.expired()) return;
        layout_posted_ = false;
        LayoutIfNeeded();
    });
}

void Window::LayoutIfNeeded() {
    if (!layout_pending_) return;
    layout_pending_ = false;
    if (!root_) return;
    root_->SetPlacement(GetClientRect());
    // Laying out may ask for another layout (a control resizing itself); that one
    // waits for the next pass instead of recursing.
    Invalidate(GetClientRect());
}

void Window::Invalidate(const UiRect& rc) {
    UiRect clipped = rc.Intersect(GetClientRect());
    if (clipped.IsEmpty()) return;
    dirty_ = dirty_.Union(clipped);
    if (on_invalidate_) on_invalidate_(clipped);
}

void Window::AddOptionGroup(const std::wstring& group, Control* control) {
    auto& members = option_groups_[group];
    if (std::find(members.begin(), members.end(), control) == members.end()) members.push_back(control);
}

void Window::RemoveOptionGroup(const std::wstring& group, Control* control) {
    auto it = option_groups_.find(group);
    if (it == option_groups_.end()) return;
    auto& members = it->second;
    members.erase(std::remove(members.begin(), members.end(), control), members.end());
    if (members.empty()) option_groups_.erase(it);
}

const std::vector<Control*>* Window::GetOptionGroup(const std::wstring& group) const {
    auto it = option_groups_.find(group);
    return it == option_groups_.end() ? nullptr : &it->second;
}

}  // namespace ui
