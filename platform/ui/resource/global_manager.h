#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/core/geometry.h"
#include "ui/resource/language.h"
#include "ui/resource/resource_store.h"

namespace ui {

class Control;
class Box;
struct LayoutNode;

// Makes a control for an element name the toolkit does not know; nullptr when the
// program does not know it either. The toolkit owns what it returns.
using CreateControlCallback = std::function<Control*(const std::wstring& element_name)>;

struct FontInfo {
    std::wstring id;
    std::wstring name;  // family
    double size = 12;   // pixels, already scaled for the DPI
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
};

// Measures text for size estimates. The default measures with pango; headless tests
// may install their own for metrics that do not depend on installed fonts.
class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    // width_limit <= 0: no wrapping. A multi-line measure wraps at width_limit.
    virtual UiSize MeasureText(const std::wstring& text, const FontInfo& font, double width_limit, bool single_line) = 0;
};
std::shared_ptr<ITextMeasurer> CreatePangoTextMeasurer();

// Process-wide state of the toolkit: the skin's files, the global styles of the theme
// (global.xml: fonts, colours, classes, per-kind defaults), the language file, the
// program's control factory, the DPI scale and the cache of parsed layout files.
// Used on the UI thread; image sizes and the language table may be read from any.
class GlobalManager {
public:
    static GlobalManager& Instance();

    // The skin archive: opened before Startup, closed after Shutdown.
    bool OpenResZip(const std::filesystem::path& zip_path);
    bool OpenResZipFromMemory(std::string bytes);
    void CloseResZip();

    // resource_root: a folder on disk, or, with an archive open, the folder inside the
    // archive ("" for its top). theme and language are folders below it
    // ("themes\\default", "lang\\zh_CN"). Reads global.xml and gdstrings.ini; false
    // when the root or the theme's global.xml cannot be read (a missing language file
    // only leaves the table empty).
    bool Startup(const std::wstring& resource_root, CreateControlCallback factory,
                 const std::wstring& theme = L"themes/default", const std::wstring& language = L"lang/zh_CN");
    void Shutdown();
    bool IsStarted() const { return started_; }
    bool SwitchLanguage(const std::wstring& language);

    // Files of the theme (paths relative to the theme folder).
    std::optional<std::string> ReadThemeFile(const std::wstring& path) const;
    bool ThemeFileExists(const std::wstring& path) const;
    // Where a picture named in a skin lives: first beside the layout (skin_folder),
    // then at the theme's top; nothing when it is in neither.
    std::optional<std::wstring> ResolveImagePath(const std::wstring& path, const std::wstring& skin_folder) const;
    // Size of a picture of the theme; nothing when it is missing or unreadable.
    std::optional<UiSize> GetImageSize(const std::wstring& path, const std::wstring& skin_folder);

    // global.xml contents; also usable on their own (tests, window-local styles).
    bool LoadGlobalXml(std::string_view xml_bytes);
    void AddClass(const std::wstring& name, const std::wstring& attribute_list);
    // The attribute list of a class; nullptr when there is none.
    const std::wstring* GetClassAttributes(const std::wstring& name) const;
    void AddDefaultAttributes(const std::wstring& control_kind, const std::wstring& attribute_list);
    const std::vector<std::pair<std::wstring, std::wstring>>* GetDefaultAttributes(const std::wstring& control_kind) const;
    void AddTextColor(const std::wstring& name, uint32_t argb);
    // A colour as skins write it: "#AARRGGBB"/"#RRGGBB" or a name from the colour table.
    std::optional<uint32_t> GetColor(const std::wstring& name_or_value) const;
    void AddFont(FontInfo font, bool is_default = false);
    // The font of the id, the default font when the id is unknown or empty.
    const FontInfo& GetFont(const std::wstring& id) const;
    bool HasFont(const std::wstring& id) const { return fonts_.count(id) != 0; }
    // Colour names of the default label text colours.
    const std::wstring& GetDefaultTextColor() const { return default_text_color_; }
    const std::wstring& GetDefaultDisabledTextColor() const { return default_disabled_text_color_; }

    Language& GetLanguage() { return language_; }
    const Language& GetLanguage() const { return language_; }

    CreateControlCallback GetControlFactory() const { return factory_; }
    void SetControlFactory(CreateControlCallback factory) { factory_ = std::move(factory); }

    // 1.0 unless set; lengths from skins are multiplied by it as they are read.
    double GetDpiScale() const { return dpi_scale_; }
    void SetDpiScale(double scale) { dpi_scale_ = scale > 0 ? scale : 1.0; }
    double ScaleLength(double length) const { return length * dpi_scale_; }

    ITextMeasurer& GetTextMeasurer();
    void SetTextMeasurer(std::shared_ptr<ITextMeasurer> measurer) { measurer_ = std::move(measurer); }

    // A layout file of the theme, parsed once and kept; nullptr when it cannot be read.
    std::shared_ptr<const LayoutNode> GetLayoutFile(const std::wstring& path);

    // Builds a box from a layout file: the file's top element gives the box its
    // attributes and its children become the box's children (rows, tiles, overlays).
    // False when the file cannot be read.
    bool FillBox(Box* box, const std::wstring& xml_path, CreateControlCallback callback = {});

private:
    GlobalManager();
    std::wstring ThemePath(const std::wstring& path) const;
    void ResetStyles();

    std::unique_ptr<ResourceStore> zip_;
    std::unique_ptr<ResourceStore> folder_;
    const ResourceStore* store_ = nullptr;
    std::wstring root_;   // prefix inside the store
    std::wstring theme_;  // relative to root_
    bool started_ = false;

    std::map<std::wstring, std::wstring> classes_;
    std::map<std::wstring, std::vector<std::pair<std::wstring, std::wstring>>> defaults_;
    std::map<std::wstring, uint32_t> colors_;
    std::map<std::wstring, FontInfo> fonts_;
    std::wstring default_font_;
    FontInfo fallback_font_;
    std::wstring default_text_color_;
    std::wstring default_disabled_text_color_;
    Language language_;
    CreateControlCallback factory_;
    double dpi_scale_ = 1.0;
    std::shared_ptr<ITextMeasurer> measurer_;

    mutable std::mutex cache_mutex_;
    std::map<std::wstring, std::optional<UiSize>> image_sizes_;
    std::map<std::wstring, std::shared_ptr<const LayoutNode>> layouts_;
};

}  // namespace ui
