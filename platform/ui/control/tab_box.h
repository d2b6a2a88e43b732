#pragma once

#include "ui/core/box.h"

namespace ui {

// Pages laid over each other; only the selected page is visible.
class TabBox : public Box {
public:
    TabBox() = default;
    std::wstring GetType() const override { return L"TabBox"; }

    int GetCurSel() const { return cur_sel_; }
    // Shows the page at the index and hides the others; raises "select" (wparam the new
    // index, lparam the old one) when the selection changed. False for a bad index.
    bool SelectItem(int index);
    bool SelectItem(Control* page);
    bool SelectItem(const std::wstring& page_name);

    bool AddAt(Control* control, size_t index) override;
    bool RemoveAt(size_t index) override;
    void RemoveAll() override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;

private:
    int cur_sel_ = -1;
    int initial_sel_ = 0;  // "selectedid": the page shown once it is added
};

// A box whose content is another layout file ("xmlfile"), built when the box joins
// its window.
class ChildBox : public Box {
public:
    std::wstring GetType() const override { return L"ChildBox"; }
    const std::wstring& GetChildLayoutXML() const { return xml_file_; }
    void SetChildLayoutXML(const std::wstring& path) { xml_file_ = path; }
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;

protected:
    void DoInit() override;

private:
    std::wstring xml_file_;
};

}  // namespace ui
