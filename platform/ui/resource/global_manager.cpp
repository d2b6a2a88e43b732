#include "ui/resource/global_manager.h"

#include <tinyxml2.h>

#include "ui/core/ui_log.h"
#include "base/text_convert.h"
#include "ui/core/attribute_parse.h"
#include "ui/core/window_builder.h"
#include "ui/resource/image_info.h"

namespace ui {

namespace {

constexpr wchar_t kDefaultTextColorName[] = L"textdefaultcolor";
constexpr wchar_t kDefaultDisabledTextColorName[] = L"textdefaultdisablecolor";

std::wstring JoinPath(const std::wstring& a, const std::wstring& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + L"/" + b;
}

std::wstring Attr(const tinyxml2::XMLElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return v ? Utf8ToWide(v) : std::wstring();
}

}  // namespace

GlobalManager& GlobalManager::Instance() {
    static GlobalManager instance;
    return instance;
}

GlobalManager::GlobalManager() { ResetStyles(); }

void GlobalManager::ResetStyles() {
    classes_.clear();
    defaults_.clear();
    colors_.clear();
    fonts_.clear();
    default_font_.clear();
    fallback_font_ = FontInfo{L"", L"sans-serif", 12};
    colors_[kDefaultTextColorName] = 0xFF000000u;
    colors_[kDefaultDisabledTextColorName] = 0xFFA1A1A1u;
    default_text_color_ = kDefaultTextColorName;
    default_disabled_text_color_ = kDefaultDisabledTextColorName;
    std::lock_guard lock(cache_mutex_);
    image_sizes_.clear();
    layouts_.clear();
}

bool GlobalManager::OpenResZip(const std::filesystem::path& zip_path) {
    zip_ = ResourceStore::OpenZipFile(zip_path);
    return zip_ != nullptr;
}

bool GlobalManager::OpenResZipFromMemory(std::string bytes) {
    zip_ = ResourceStore::OpenZipMemory(std::move(bytes));
    return zip_ != nullptr;
}

void GlobalManager::CloseResZip() {
    if (store_ == zip_.get()) store_ = nullptr;
    zip_.reset();
}

bool GlobalManager::Startup(const std::wstring& resource_root, CreateControlCallback factory, const std::wstring& theme,
                            const std::wstring& language) {
    Shutdown();
    if (zip_) {
        auto prefix = ResourceStore::NormalisePath(resource_root);
        if (!prefix) {
            UiLogError("resource root %s leaves the archive", WideToUtf8(resource_root).c_str());
            return false;
        }
        root_ = Utf8ToWide(*prefix);
        store_ = zip_.get();
    } else {
        folder_ = ResourceStore::OpenFolder(std::filesystem::path(WideToUtf8(resource_root)));
        if (!folder_) {
            UiLogError("resource folder %s cannot be opened", WideToUtf8(resource_root).c_str());
            return false;
        }
        store_ = folder_.get();
        root_.clear();
    }
    auto normal_theme = ResourceStore::NormalisePath(theme);
    theme_ = normal_theme ? Utf8ToWide(*normal_theme) : L"";
    factory_ = std::move(factory);
    auto global = normal_theme ? store_->ReadFile(JoinPath(root_, JoinPath(theme_, L"global.xml"))) : std::nullopt;
    if (!global || !LoadGlobalXml(*global)) {
        UiLogError("global.xml of theme %s cannot be read", WideToUtf8(theme_).c_str());
        store_ = nullptr;
        folder_.reset();
        return false;
    }
    started_ = true;
    SwitchLanguage(language);
    return true;
}

void GlobalManager::Shutdown() {
    started_ = false;
    store_ = nullptr;
    folder_.reset();
    factory_ = nullptr;
    language_.Clear();
    ResetStyles();
}

bool GlobalManager::SwitchLanguage(const std::wstring& language) {
    if (!store_) return false;
    auto bytes = store_->ReadFile(JoinPath(root_, JoinPath(language, L"gdstrings.ini")));
    language_.Clear();
    if (!bytes) {
        UiLogWarning("language file of %s missing", WideToUtf8(language).c_str());
        return false;
    }
    language_.Load(*bytes);
    return true;
}

std::wstring GlobalManager::ThemePath(const std::wstring& path) const { return JoinPath(root_, JoinPath(theme_, path)); }

std::optional<std::string> GlobalManager::ReadThemeFile(const std::wstring& path) const {
    if (!store_) return std::nullopt;
    return store_->ReadFile(ThemePath(path));
}

bool GlobalManager::ThemeFileExists(const std::wstring& path) const { return store_ && store_->Exists(ThemePath(path)); }

std::optional<std::wstring> GlobalManager::ResolveImagePath(const std::wstring& path, const std::wstring& skin_folder) const {
    if (path.empty() || !store_) return std::nullopt;
    if (!skin_folder.empty()) {
        std::wstring beside = JoinPath(skin_folder, path);
        if (ThemeFileExists(beside)) return beside;
    }
    if (ThemeFileExists(path)) return path;
    return std::nullopt;
}

std::optional<UiSize> GlobalManager::GetImageSize(const std::wstring& path, const std::wstring& skin_folder) {
    const std::wstring key = skin_folder + L"|" + path;
    {
        std::lock_guard lock(cache_mutex_);
        auto it = image_sizes_.find(key);
        if (it != image_sizes_.end()) return it->second;
    }
    std::optional<UiSize> size;
    if (auto resolved = ResolveImagePath(path, skin_folder)) {
        if (auto bytes = ReadThemeFile(*resolved)) size = ReadImageSize(*bytes);
    }
    std::lock_guard lock(cache_mutex_);
    image_sizes_[key] = size;
    return size;
}

bool GlobalManager::LoadGlobalXml(std::string_view xml_bytes) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml_bytes.data(), xml_bytes.size()) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root) return false;
    for (auto* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        std::string kind = e->Name();
        if (kind == "Font") {
            FontInfo font;
            font.id = Attr(e, "id");
            if (font.id.empty()) continue;
            font.name = Attr(e, "name");
            font.size = ScaleLength(ParseDouble(Attr(e, "size")).value_or(12));
            font.bold = ParseBool(Attr(e, "bold")).value_or(false);
            font.italic = ParseBool(Attr(e, "italic")).value_or(false);
            font.underline = ParseBool(Attr(e, "underline")).value_or(false);
            font.strikeout = ParseBool(Attr(e, "strikeout")).value_or(false);
            AddFont(std::move(font), ParseBool(Attr(e, "default")).value_or(false));
        } else if (kind == "TextColor" || kind == "Color") {
            std::wstring name = Attr(e, "name");
            auto value = ParseHexColor(Attr(e, "value"));
            if (!name.empty() && value) AddTextColor(name, *value);
        } else if (kind == "Class") {
            std::wstring name = Attr(e, "name");
            if (!name.empty()) AddClass(name, Attr(e, "value"));
        } else if (kind == "Default") {
            std::wstring name = Attr(e, "name");
            if (!name.empty()) AddDefaultAttributes(name, Attr(e, "value"));
        }
    }
    return true;
}

void GlobalManager::AddClass(const std::wstring& name, const std::wstring& attribute_list) { classes_[name] = attribute_list; }

const std::wstring* GlobalManager::GetClassAttributes(const std::wstring& name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : &it->second;
}

void GlobalManager::AddDefaultAttributes(const std::wstring& control_kind, const std::wstring& attribute_list) {
    defaults_[control_kind] = ParseAttributeList(attribute_list);
}

const std::vector<std::pair<std::wstring, std::wstring>>* GlobalManager::GetDefaultAttributes(const std::wstring& control_kind) const {
    auto it = defaults_.find(control_kind);
    return it == defaults_.end() ? nullptr : &it->second;
}

void GlobalManager::AddTextColor(const std::wstring& name, uint32_t argb) { colors_[name] = argb; }

std::optional<uint32_t> GlobalManager::GetColor(const std::wstring& name_or_value) const {
    if (name_or_value.empty()) return std::nullopt;
    if (name_or_value[0] == L'#') return ParseHexColor(name_or_value);
    auto it = colors_.find(name_or_value);
    if (it == colors_.end()) return std::nullopt;
    return it->second;
}

void GlobalManager::AddFont(FontInfo font, bool is_default) {
    if (is_default || default_font_.empty()) default_font_ = font.id;
    fonts_[font.id] = std::move(font);
}

const FontInfo& GlobalManager::GetFont(const std::wstring& id) const {
    auto it = fonts_.find(id);
    if (it != fonts_.end()) return it->second;
    it = fonts_.find(default_font_);
    return it != fonts_.end() ? it->second : fallback_font_;
}

ITextMeasurer& GlobalManager::GetTextMeasurer() {
    if (!measurer_) measurer_ = CreatePangoTextMeasurer();
    return *measurer_;
}

std::shared_ptr<const LayoutNode> GlobalManager::GetLayoutFile(const std::wstring& file) {
    // One entry per file however its path is spelled ("a\\b.xml", "a/./b.xml").
    auto normal = ResourceStore::NormalisePath(file);
    if (!normal) return nullptr;
    const std::wstring path = Utf8ToWide(*normal);
    {
        std::lock_guard lock(cache_mutex_);
        auto it = layouts_.find(path);
        if (it != layouts_.end()) return it->second;
    }
    auto bytes = ReadThemeFile(path);
    if (!bytes) {
        UiLogError("layout file %s missing", WideToUtf8(path).c_str());
        return nullptr;
    }
    std::shared_ptr<const LayoutNode> node = ParseLayoutXml(*bytes);
    if (!node) {
        UiLogError("layout file %s is not valid XML", WideToUtf8(path).c_str());
        return nullptr;
    }
    std::lock_guard lock(cache_mutex_);
    layouts_[path] = node;
    return node;
}

bool GlobalManager::FillBox(Box* box, const std::wstring& xml_path, CreateControlCallback callback) {
    WindowBuilder builder;
    return builder.FillBox(box, xml_path, std::move(callback));
}

}  // namespace ui
