#include "ui/resource/language.h"

#include "base/text_convert.h"
#include "ui/core/attribute_parse.h"
#include "ui/resource/global_manager.h"

namespace ui {

void Language::Load(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::wstring text = Utf8ToWide(bytes);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = TrimBlanks(std::wstring_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == L';' || line[0] == L'#' || line[0] == L'[') continue;
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) continue;
        std::wstring id = TrimBlanks(std::wstring_view(line).substr(0, eq));
        if (id.empty()) continue;
        std::wstring value = TrimBlanks(std::wstring_view(line).substr(eq + 1));
        std::wstring unescaped;
        unescaped.reserve(value.size());
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == L'\\' && i + 1 < value.size() && value[i + 1] == L'n') {
                unescaped += L'\n';
                ++i;
            } else {
                unescaped += value[i];
            }
        }
        strings_[id] = std::move(unescaped);
    }
}

std::wstring Language::GetStringViaID(const std::wstring& id) const {
    auto it = strings_.find(id);
    return it == strings_.end() ? std::wstring() : it->second;
}

std::wstring GetStringViaID(const std::wstring& id) { return GlobalManager::Instance().GetLanguage().GetStringViaID(id); }

}  // namespace ui
