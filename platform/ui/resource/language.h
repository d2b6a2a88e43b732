#pragma once

#include <map>
#include <string>
#include <string_view>

namespace ui {

// The language file (gdstrings.ini): one "ID=text" entry per line, UTF-8 with or
// without a byte-order mark. Blank lines, comments (';' or '#' first) and section
// headers are skipped; blanks around the id and the text are trimmed. The two
// characters '\' 'n' in a text stand for a line break. A later entry of the same id
// replaces an earlier one.
class Language {
public:
    void Load(std::string_view file_bytes);
    void Clear() { strings_.clear(); }
    // The text of the id; empty when the id is unknown.
    std::wstring GetStringViaID(const std::wstring& id) const;
    bool Has(const std::wstring& id) const { return strings_.count(id) != 0; }
    size_t Size() const { return strings_.size(); }

private:
    std::map<std::wstring, std::wstring> strings_;
};

// The current language's text for the id (empty when unknown or not started).
std::wstring GetStringViaID(const std::wstring& id);

}  // namespace ui
