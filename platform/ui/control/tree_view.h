#pragma once

#include <vector>

#include "ui/control/list_box.h"

namespace ui {

class TreeView;

// A row of a tree: a list element with child nodes. The tree view keeps every node
// as a row of its list, in display order; a collapsed node hides its descendants.
// Rows are indented by depth times the view's "indent".
class TreeNode : public ListContainerElement {
public:
    ~TreeNode() override;
    std::wstring GetType() const override { return L"TreeNode"; }

    TreeView* GetTreeView() const { return tree_view_; }
    TreeNode* GetParentNode() const { return parent_node_; }
    // 0 for a top-level node.
    int GetDepth() const { return depth_; }
    size_t GetChildNodeCount() const { return child_nodes_.size(); }
    TreeNode* GetChildNode(size_t index) const { return index < child_nodes_.size() ? child_nodes_[index] : nullptr; }
    int GetChildNodeIndex(const TreeNode* node) const;
    // Every node below this one, in display order.
    size_t GetDescendantNodeCount() const;

    bool AddChildNode(TreeNode* node) { return AddChildNodeAt(node, child_nodes_.size()); }
    bool AddChildNodeAt(TreeNode* node, size_t index);
    // Destroys the node and its descendants.
    bool RemoveChildNode(TreeNode* node);
    void RemoveAllChildNode();

    bool IsExpand() const { return expand_; }
    // Shows or hides the descendants; raises "expand" or "collapse" when trigger is set.
    void SetExpand(bool expand, bool trigger = false);

    // Child elements that are nodes become child nodes; others are the row's content.
    bool AddAt(Control* control, size_t index) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;

private:
    friend class TreeView;
    void SetDepth(int depth);
    void ApplyIndent(int indent);
    // The last row of this node's subtree (itself when it has no children).
    TreeNode* LastDescendant();
    bool AncestorsExpanded() const;

    TreeView* tree_view_ = nullptr;
    TreeNode* parent_node_ = nullptr;
    std::vector<TreeNode*> child_nodes_;
    int depth_ = 0;
    bool expand_ = true;
    double applied_indent_ = 0;
};

class TreeView : public ListBox {
public:
    TreeView();
    ~TreeView() override;
    std::wstring GetType() const override { return L"TreeView"; }

    // The invisible root: top-level nodes are its children.
    TreeNode* GetRootNode() const { return root_; }
    int GetIndent() const { return indent_; }
    void SetIndent(int indent);

    // A node added to the view becomes a top-level node.
    bool AddAt(Control* control, size_t index) override;
    bool Remove(Control* control) override;
    void RemoveAll() override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    // A band that touches a node's parent row but not the node leaves the node as it was.
    bool IsNodeInRect(Control* item, const UiRect& band, UiSize scroll) const override;

private:
    friend class TreeNode;
    // Puts the node and its descendants into the list, from row `row` on.
    void InsertNodeRows(TreeNode* node, size_t& row);
    void RemoveNodeRows(TreeNode* node);

    TreeNode* root_;
    int indent_ = 0;
};

}  // namespace ui
