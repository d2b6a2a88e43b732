#include "ui/core/window_builder.h"

#include <tinyxml2.h>

#include "base/text_convert.h"
#include "ui/core/box.h"
#include "ui/core/ui_log.h"
#include "ui/core/window.h"
#include "ui/control/all_controls.h"

namespace ui {

namespace {

constexpr int kMaxDepth = 64;  // nesting and include chains deeper than this are cut off

void ConvertElement(const tinyxml2::XMLElement* e, LayoutNode& out) {
    out.name = Utf8ToWide(e->Name());
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
        out.attributes.emplace_back(Utf8ToWide(a->Name()), Utf8ToWide(a->Value()));
    }
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        out.children.emplace_back();
        ConvertElement(c, out.children.back());
    }
}

bool IsStyleElement(const std::wstring& name) {
    return name == L"Class" || name == L"Font" || name == L"TextColor" || name == L"Color" || name == L"Default";
}

std::wstring FindAttr(const LayoutNode& node, const wchar_t* name) {
    for (const auto& [n, v] : node.attributes) {
        if (n == name) return v;
    }
    return {};
}

std::map<std::wstring, ControlCreator>& Registry() {
    static std::map<std::wstring, ControlCreator> registry = [] {
        std::map<std::wstring, ControlCreator> r;
        r[L"Control"] = [] { return new Control; };
        r[L"Box"] = [] { return new Box; };
        r[L"VBox"] = [] { return new VBox; };
        r[L"HBox"] = [] { return new HBox; };
        r[L"TileBox"] = [] { return new TileBox; };
        r[L"TabBox"] = [] { return new TabBox; };
        r[L"ChildBox"] = [] { return new ChildBox; };
        r[L"ScrollableBox"] = [] { return new ScrollableBox; };
        r[L"VScrollableBox"] = [] { return new VScrollableBox; };
        r[L"HScrollableBox"] = [] { return new HScrollableBox; };
        r[L"Label"] = [] { return new Label; };
        r[L"LabelBox"] = [] { return new LabelBox; };
        r[L"Button"] = [] { return new Button; };
        r[L"ButtonBox"] = [] { return new ButtonBox; };
        r[L"CheckBox"] = [] { return new CheckBox; };
        r[L"CheckBoxBox"] = [] { return new CheckBoxBox; };
        r[L"Option"] = [] { return new Option; };
        r[L"OptionBox"] = [] { return new OptionBox; };
        r[L"RichEdit"] = [] { return new RichEdit; };
        r[L"Combo"] = [] { return new Combo; };
        r[L"Progress"] = [] { return new Progress; };
        r[L"Slider"] = [] { return new Slider; };
        r[L"ScrollBar"] = [] { return new ScrollBar; };
        r[L"ListBox"] = [] { return new ListBox; };
        r[L"VListBox"] = [] { return new VListBox; };
        r[L"HListBox"] = [] { return new HListBox; };
        r[L"TileListBox"] = [] { return new TileListBox; };
        r[L"ListContainerElement"] = [] { return new ListContainerElement; };
        r[L"TreeView"] = [] { return new TreeView; };
        r[L"TreeNode"] = [] { return new TreeNode; };
        r[L"VirtualListBox"] = [] { return new VirtualListBox; };
        return r;
    }();
    return registry;
}

}  // namespace

std::shared_ptr<LayoutNode> ParseLayoutXml(std::string_view xml_bytes) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml_bytes.data(), xml_bytes.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) return nullptr;
    auto root = std::make_shared<LayoutNode>();
    ConvertElement(doc.RootElement(), *root);
    return root;
}

void WindowBuilder::RegisterControl(const std::wstring& element_name, ControlCreator creator) {
    Registry()[element_name] = std::move(creator);
}

Control* WindowBuilder::CreateKnownControl(const std::wstring& element_name) {
    auto& registry = Registry();
    auto it = registry.find(element_name);
    return it == registry.end() ? nullptr : it->second();
}

Control* WindowBuilder::CreateControl(const std::wstring& element_name) {
    if (Control* c = CreateKnownControl(element_name)) return c;
    if (callback_) {
        if (Control* c = callback_(element_name)) return c;
    }
    if (auto factory = GlobalManager::Instance().GetControlFactory()) {
        if (Control* c = factory(element_name)) return c;
    }
    return nullptr;
}

const LayoutNode* WindowBuilder::TopControlNode(const LayoutNode& root) {
    if (root.name != L"Window") return &root;
    for (const LayoutNode& child : root.children) {
        if (!IsStyleElement(child.name) && child.name != L"Include") return &child;
    }
    return nullptr;
}

Control* WindowBuilder::Create(const std::wstring& xml_path, CreateControlCallback callback, Window* window) {
    auto root = GlobalManager::Instance().GetLayoutFile(xml_path);
    if (!root) return nullptr;
    size_t slash = xml_path.find_last_of(L"/\\");
    std::wstring folder = slash == std::wstring::npos ? L"" : xml_path.substr(0, slash);
    layout_folder_ = folder;
    // Inside a window the controls find their pictures through the window's folder.
    Control* control = CreateFromNode(*root, std::move(callback), window ? std::wstring() : folder);
    return control;
}

Control* WindowBuilder::CreateFromNode(const LayoutNode& root, CreateControlCallback callback, const std::wstring& skin_folder) {
    callback_ = std::move(callback);
    skin_folder_ = skin_folder;
    if (layout_folder_.empty()) layout_folder_ = skin_folder;
    window_attributes_.clear();
    if (root.name == L"Window") {
        window_attributes_ = root.attributes;
        for (const LayoutNode& child : root.children) {
            if (IsStyleElement(child.name)) {
                auto& g = GlobalManager::Instance();
                std::wstring name = FindAttr(child, L"name");
                if (child.name == L"Class" && !name.empty()) g.AddClass(name, FindAttr(child, L"value"));
            }
        }
    }
    const LayoutNode* top = TopControlNode(root);
    if (!top) {
        UiLogError("layout holds no control");
        return nullptr;
    }
    return BuildElement(*top, 0);
}

bool WindowBuilder::FillBox(Box* box, const std::wstring& xml_path, CreateControlCallback callback) {
    if (!box) return false;
    auto root = GlobalManager::Instance().GetLayoutFile(xml_path);
    if (!root) return false;
    callback_ = std::move(callback);
    size_t slash = xml_path.find_last_of(L"/\\");
    skin_folder_ = slash == std::wstring::npos ? L"" : xml_path.substr(0, slash);
    layout_folder_ = skin_folder_;
    const LayoutNode* top = TopControlNode(*root);
    if (!top) return false;
    if (!skin_folder_.empty()) box->SetSkinFolder(skin_folder_);
    ApplyAttributes(box, *top, false);
    BuildChildren(*top, box, 1);
    return true;
}

void WindowBuilder::ApplyAttributes(Control* control, const LayoutNode& node, bool with_defaults) {
    auto& g = GlobalManager::Instance();
    if (with_defaults) {
        if (const auto* defaults = g.GetDefaultAttributes(node.name)) {
            for (const auto& [name, value] : *defaults) control->ApplyAttribute(name, value);
        }
    }
    // Classes first, so that what the element says itself wins over them.
    for (const auto& [name, value] : node.attributes) {
        if (name == L"class") control->SetClass(value);
    }
    for (const auto& [name, value] : node.attributes) {
        if (name != L"class") control->ApplyAttribute(name, value);
    }
}

Control* WindowBuilder::BuildElement(const LayoutNode& node, int depth) {
    if (depth > kMaxDepth) {
        UiLogError("layout nested too deeply at <%s>", WideToUtf8(node.name).c_str());
        return nullptr;
    }
    Control* control = CreateControl(node.name);
    if (!control) {
        UiLogWarning("unknown layout element <%s> skipped", WideToUtf8(node.name).c_str());
        return nullptr;
    }
    if (!skin_folder_.empty()) control->SetSkinFolder(skin_folder_);
    ApplyAttributes(control, node, true);
    if (Box* box = dynamic_cast<Box*>(control)) BuildChildren(node, box, depth + 1);
    return control;
}

void WindowBuilder::BuildChildren(const LayoutNode& node, Box* into, int depth) {
    for (const LayoutNode& child : node.children) {
        if (IsStyleElement(child.name)) continue;
        if (child.name == L"Include") {
            BuildInclude(child, into, depth);
            continue;
        }
        if (Control* c = BuildElement(child, depth)) {
            if (!into->Add(c)) delete c;
        }
    }
}

void WindowBuilder::BuildInclude(const LayoutNode& node, Box* into, int depth) {
    std::wstring source = FindAttr(node, L"source");
    if (source.empty() || depth > kMaxDepth) return;
    auto& g = GlobalManager::Instance();
    std::wstring path = source;
    if (!layout_folder_.empty() && g.ThemeFileExists(layout_folder_ + L"/" + source)) path = layout_folder_ + L"/" + source;
    auto root = g.GetLayoutFile(path);
    if (!root) return;
    if (root->name == L"Window") {
        BuildChildren(*root, into, depth + 1);
    } else if (Control* c = BuildElement(*root, depth + 1)) {
        if (!into->Add(c)) delete c;
    }
}

}  // namespace ui
