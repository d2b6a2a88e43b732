#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/resource/global_manager.h"

namespace ui {

class Box;
class Control;
class Window;

// One element of a layout file, with its texts already in wide form; parsed files are
// kept and built from again (rows and tiles are built many times from one file).
struct LayoutNode {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    std::vector<LayoutNode> children;
};

// Nothing when the bytes are not a well-formed XML document.
std::shared_ptr<LayoutNode> ParseLayoutXml(std::string_view xml_bytes);

using ControlCreator = std::function<Control*()>;

// The layout builder: layout file -> control tree. Element names map to control kinds;
// a name the toolkit does not know goes to the builder's callback, then to the
// program's factory (GlobalManager); what none of them knows is skipped with its
// subtree. Per element, the kind's default attributes apply first, then its classes,
// then its own attributes in the order written.
class WindowBuilder {
public:
    // Builds a layout file of the theme. With a Window root element its attributes are
    // kept (GetWindowAttributes) and its first control element is the root. The caller
    // owns the result; nullptr when the file cannot be read or holds no control.
    Control* Create(const std::wstring& xml_path, CreateControlCallback callback = {}, Window* window = nullptr);
    Control* CreateFromNode(const LayoutNode& root, CreateControlCallback callback = {}, const std::wstring& skin_folder = {});
    // The top element of the file gives `box` its attributes; its children become the
    // box's children. False when the file cannot be read.
    bool FillBox(Box* box, const std::wstring& xml_path, CreateControlCallback callback = {});

    const std::vector<std::pair<std::wstring, std::wstring>>& GetWindowAttributes() const { return window_attributes_; }

    // Element names of control kinds added to the toolkit by other modules.
    static void RegisterControl(const std::wstring& element_name, ControlCreator creator);
    // A control of a kind the toolkit knows; nullptr for other names.
    static Control* CreateKnownControl(const std::wstring& element_name);

private:
    Control* CreateControl(const std::wstring& element_name);
    Control* BuildElement(const LayoutNode& node, int depth);
    void BuildChildren(const LayoutNode& node, Box* into, int depth);
    void BuildInclude(const LayoutNode& node, Box* into, int depth);
    void ApplyAttributes(Control* control, const LayoutNode& node, bool with_defaults);
    static const LayoutNode* TopControlNode(const LayoutNode& root);

    CreateControlCallback callback_;
    std::wstring layout_folder_;  // folder of the file being built; includes are looked up there
    std::wstring skin_folder_;    // given to each control; empty inside a window, which has its own
    std::vector<std::pair<std::wstring, std::wstring>> window_attributes_;
};

}  // namespace ui
