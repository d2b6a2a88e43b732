#pragma once

#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "devices/device_request.h"
#include "ui/comp/window_ex.h"
#include "ui/control/combo.h"
#include "ui/control/list_box.h"
#include "ui/control/richedit.h"

// The one-key new phone window ("批量一键新机"): the user picks a brand and model from the
// service's phone-model list (with a search box over each list), a random model or tablet
// mode; after a confirmation the choice goes to the main window (message 3072), which
// sends the command for the ticked phones. Brands, and each brand's models, are listed
// once each, in the order the service first names them; rows without a brand are skipped.
class oneKeyNewPadForm : public nim_comp::WindowEx {
public:
    // Brand -> its models, both in order of first appearance.
    using ModelTable = std::vector<std::pair<std::wstring, std::vector<std::wstring>>>;

    static constexpr int kHideSearchMs = 150;

    explicit oneKeyNewPadForm(ui::HWND owner);
    ~oneKeyNewPadForm() override;

    std::wstring GetWindowClassName() const override;
    void InitWindow() override { SetUpControls(); }
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"oneKeyNewPad_form.xml"; }
    std::wstring RegistryId() const override;

    void SetUpControls();
    void RequestModelList();
    // Net thread: builds the brand and model table from the reply and posts it to the
    // window, which takes it and fills the brands.
    static void OnModelListReply(const Json::Value& reply, const PostToForm<oneKeyNewPadForm>& post);
    static ModelTable ParseModelList(const Json::Value& reply);
    void FillBrands();
    void FillModels(const std::wstring& brand);
    void OnModeSelected(int mode);
    void OnOk();

    int mode() const { return mode_; }

private:
    const std::vector<std::wstring>* ModelsOf(const std::wstring& brand) const;
    void ShowSearch(int target);
    void Search(int target);
    void OnSearchChosen();
    // Writes a box's text without searching: a search follows only what the user types.
    void SetBoxText(ui::RichEdit* box, const std::wstring& text);
    void SetComboRows(ui::Combo* combo, const std::vector<std::wstring>& texts);
    static ui::ListContainerElement* MakeRow(const std::wstring& text);
    static int IndexOf(ui::Combo* combo, const std::wstring& text);

    const ui::HWND owner_;
    int mode_ = 0;
    int brandIndex_ = 0;
    int modelIndex_ = 0;
    int searchTarget_ = 0;
    bool writingBoxes_ = false;
    ModelTable table_;

    ui::Combo* combo_change_model_ = nullptr;
    ui::Combo* combo_phone_brand_ = nullptr;
    ui::RichEdit* rich_phone_brand_ = nullptr;
    ui::Combo* combo_phone_model_ = nullptr;
    ui::RichEdit* rich_phone_model_ = nullptr;
    ui::ListBox* search_list_ = nullptr;
};

// The main window's opener: brings an open window to the front, else creates one for
// `mainWindow` without a parent, centred, shown and activated.
void ShowOneKeyNewPadForm(ui::HWND mainWindow);
