#include "ui/control/tree_view.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace ui {

TreeNode::~TreeNode() {
    // Until a node joins a tree view its child nodes belong to it alone.
    if (!tree_view_) {
        for (TreeNode* child : child_nodes_) delete child;
    }
}

int TreeNode::GetChildNodeIndex(const TreeNode* node) const {
    auto it = std::find(child_nodes_.begin(), child_nodes_.end(), node);
    return it == child_nodes_.end() ? -1 : static_cast<int>(it - child_nodes_.begin());
}

size_t TreeNode::GetDescendantNodeCount() const {
    size_t n = child_nodes_.size();
    for (const TreeNode* c : child_nodes_) n += c->GetDescendantNodeCount();
    return n;
}

TreeNode* TreeNode::LastDescendant() {
    TreeNode* node = this;
    while (!node->child_nodes_.empty()) node = node->child_nodes_.back();
    return node;
}

bool TreeNode::AncestorsExpanded() const {
    for (const TreeNode* p = parent_node_; p; p = p->parent_node_) {
        if (!p->expand_) return false;
    }
    return true;
}

void TreeNode::SetDepth(int depth) {
    depth_ = depth;
    for (TreeNode* c : child_nodes_) c->SetDepth(depth + 1);
}

void TreeNode::ApplyIndent(int indent) {
    double want = static_cast<double>(indent) * std::max(0, depth_);
    if (want == applied_indent_) return;
    UiRect padding = GetPadding();
    padding.left += want - applied_indent_;
    applied_indent_ = want;
    SetPadding(padding, false);
}

bool TreeNode::AddChildNodeAt(TreeNode* node, size_t index) {
    if (!node || node == this || node->parent_node_ || index > child_nodes_.size()) return false;
    // The row that precedes the new node: this node, or the end of the previous sibling's subtree.
    TreeNode* before = index == 0 ? this : child_nodes_[index - 1]->LastDescendant();
    node->parent_node_ = this;
    node->SetDepth(tree_view_ && this == tree_view_->GetRootNode() ? 0 : depth_ + 1);
    child_nodes_.insert(child_nodes_.begin() + static_cast<std::ptrdiff_t>(index), node);
    if (tree_view_) {
        size_t row = before == tree_view_->GetRootNode() ? 0 : static_cast<size_t>(tree_view_->GetItemIndex(before) + 1);
        tree_view_->InsertNodeRows(node, row);
    }
    return true;
}

bool TreeNode::RemoveChildNode(TreeNode* node) {
    int index = GetChildNodeIndex(node);
    if (index < 0) return false;
    child_nodes_.erase(child_nodes_.begin() + index);
    if (tree_view_) {
        tree_view_->RemoveNodeRows(node);
    } else {
        delete node;
    }
    return true;
}

void TreeNode::RemoveAllChildNode() {
    while (!child_nodes_.empty()) RemoveChildNode(child_nodes_.back());
}

void TreeNode::SetExpand(bool expand, bool trigger) {
    if (expand_ == expand) return;
    expand_ = expand;
    // Show or hide every descendant by whether all of its ancestors are open. Hiding the
    // selected node tells the list, whose handlers may remove nodes, this one included.
    auto alive = GetWeakFlag();
    std::vector<std::pair<TreeNode*, std::weak_ptr<void>>> stack;
    auto push_children = [&stack](TreeNode* node) {
        for (auto it = node->child_nodes_.rbegin(); it != node->child_nodes_.rend(); ++it)
            stack.emplace_back(*it, (*it)->GetWeakFlag());
    };
    push_children(this);
    while (!stack.empty()) {
        auto [n, n_alive] = stack.back();
        stack.pop_back();
        if (n_alive.expired()) continue;
        n->SetVisible(n->AncestorsExpanded());
        if (alive.expired()) return;
        if (!n_alive.expired()) push_children(n);
    }
    if (trigger) SendEvent(expand ? kEventExpand : kEventCollapse);
}

bool TreeNode::AddAt(Control* control, size_t index) {
    if (auto* node = dynamic_cast<TreeNode*>(control)) return AddChildNode(node);
    return ListContainerElement::AddAt(control, index);
}

void TreeNode::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"expand") {
        if (auto b = ParseBool(value)) SetExpand(*b);
    } else {
        ListContainerElement::ApplyAttribute(name, value);
    }
}

TreeView::TreeView() : ListBox(std::make_unique<VLayout>()), root_(new TreeNode) {
    root_->tree_view_ = this;
    root_->depth_ = -1;
}

TreeView::~TreeView() {
    // The rows go with the list; the root is not a row.
    root_->child_nodes_.clear();
    delete root_;
}

void TreeView::SetIndent(int indent) {
    indent_ = static_cast<int>(std::lround(GlobalManager::Instance().ScaleLength(indent)));
    for (Control* c : items_) {
        if (auto* n = dynamic_cast<TreeNode*>(c)) n->ApplyIndent(indent_);
    }
}

void TreeView::InsertNodeRows(TreeNode* node, size_t& row) {
    node->tree_view_ = this;
    node->ApplyIndent(indent_);
    if (!node->AncestorsExpanded()) node->SetVisible(false);
    ListBox::AddAt(node, std::min(row, items_.size()));
    ++row;
    for (TreeNode* child : node->child_nodes_) InsertNodeRows(child, row);
}

void TreeView::RemoveNodeRows(TreeNode* node) {
    // Children first, so the node's rows leave from the bottom of its subtree up.
    while (!node->child_nodes_.empty()) {
        TreeNode* child = node->child_nodes_.back();
        node->child_nodes_.pop_back();
        RemoveNodeRows(child);
    }
    int row = GetItemIndex(node);
    if (row >= 0) ListBox::RemoveAt(static_cast<size_t>(row));
}

bool TreeView::AddAt(Control* control, size_t index) {
    auto* node = dynamic_cast<TreeNode*>(control);
    if (!node) return ListBox::AddAt(control, index);
    (void)index;  // top-level nodes keep their order among the root's children
    return root_->AddChildNode(node);
}

bool TreeView::Remove(Control* control) {
    auto* node = dynamic_cast<TreeNode*>(control);
    if (node && node->GetTreeView() == this && node->GetParentNode()) return node->GetParentNode()->RemoveChildNode(node);
    return ListBox::Remove(control);
}

void TreeView::RemoveAll() {
    root_->child_nodes_.clear();
    ListBox::RemoveAll();
}

void TreeView::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"indent") {
        if (auto v = ParseInt(value); v && *v >= 0) SetIndent(*v);
    } else {
        ListBox::ApplyAttribute(name, value);
    }
}

bool TreeView::IsNodeInRect(Control* item, const UiRect& band, UiSize scroll) const {
    (void)scroll;  // node rectangles are already where the scrolled content shows them
    auto* node = dynamic_cast<TreeNode*>(item);
    if (!node) return false;
    TreeNode* parent = node->GetParentNode();
    if (!parent || parent == root_ || !parent->IsVisible()) return false;
    return parent->GetPos().Intersects(band);
}

}  // namespace ui
