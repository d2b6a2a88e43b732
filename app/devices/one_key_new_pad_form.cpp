#include "devices/one_key_new_pad_form.h"

#include <algorithm>

#include "base/text_convert.h"
#include "devices/device_messages.h"
#include "devices/device_request.h"
#include "devices/dialog_form.h"
#include "ui/comp/windows_manager.h"
#include "ui/core/timer_manager.h"
#include "ui_ext/msgbox.h"
#include "core/net/json_fields.h"

namespace {

constexpr const wchar_t* kClassName = L"oneKeyNewPadForm";
const std::vector<std::wstring> kModes = {L"选择品牌", L"随机型号", L"平板模式"};

}  // namespace

oneKeyNewPadForm::oneKeyNewPadForm(ui::HWND owner) : owner_(owner) {}

oneKeyNewPadForm::~oneKeyNewPadForm() = default;

std::wstring oneKeyNewPadForm::GetWindowClassName() const { return kClassName; }

std::wstring oneKeyNewPadForm::RegistryId() const { return kClassName; }

void oneKeyNewPadForm::SetUpControls() {
    AttachCaptionButtons();
    combo_change_model_ = dynamic_cast<ui::Combo*>(FindControl(L"combo_change_model"));
    combo_phone_brand_ = dynamic_cast<ui::Combo*>(FindControl(L"combo_phone_brand"));
    rich_phone_brand_ = dynamic_cast<ui::RichEdit*>(FindControl(L"rich_phone_brand"));
    combo_phone_model_ = dynamic_cast<ui::Combo*>(FindControl(L"combo_phone_model"));
    rich_phone_model_ = dynamic_cast<ui::RichEdit*>(FindControl(L"rich_phone_model"));
    search_list_ = dynamic_cast<ui::ListBox*>(FindControl(L"search_list"));
    if (!combo_change_model_ || !combo_phone_brand_ || !rich_phone_brand_ || !combo_phone_model_ ||
        !rich_phone_model_ || !search_list_) {
        return;
    }
    search_list_->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
        OnSearchChosen();
        return true;
    }));
    for (int target : {1, 2}) {
        ui::RichEdit* box = target == 1 ? rich_phone_brand_ : rich_phone_model_;
        box->AttachEvent(ui::kEventTextChange, ToWeakCallback([this, target](ui::EventArgs*) {
                             // The user's typing searches; the window's own writes do not.
                             if (!writingBoxes_) Search(target);
                             return true;
                         }));
        box->AttachEvent(ui::kEventSetFocus, ToWeakCallback([this, target](ui::EventArgs*) {
                             ShowSearch(target);
                             return true;
                         }));
        box->AttachEvent(ui::kEventKillFocus, ToWeakCallback([this](ui::EventArgs*) {
                             // Late enough for a click on a result to land first.
                             ui::TimerManager::GetInstance()->AddCancelableTimer(
                                 GetWeakFlag(), ToWeakCallback([this] { search_list_->SetVisible(false); }),
                                 kHideSearchMs, 1);
                             return true;
                         }));
    }
    if (auto* ok = FindControl(L"btn_ok")) {
        ok->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            OnOk();
            return true;
        }));
    }
    combo_phone_brand_->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
        brandIndex_ = combo_phone_brand_->GetCurSel();
        FillModels(combo_phone_brand_->GetText());
        return true;
    }));
    combo_phone_model_->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
        modelIndex_ = combo_phone_model_->GetCurSel();
        SetBoxText(rich_phone_model_, combo_phone_model_->GetText());
        return true;
    }));
    SetComboRows(combo_change_model_, kModes);
    combo_change_model_->SelectItem(mode_, false);
    combo_change_model_->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
        OnModeSelected(combo_change_model_->GetCurSel());
        return true;
    }));
    RequestModelList();
}

ui::ListContainerElement* oneKeyNewPadForm::MakeRow(const std::wstring& text) {
    auto* row = new ui::ListContainerElement();
    row->SetClass(L"listitem");
    row->SetFixedHeight(30);
    row->SetStateTextColor(ui::kControlStateNormal, L"white");
    row->SetTextPadding(ui::UiRect(4, 0, 0, 0));
    row->SetText(text);
    return row;
}

void oneKeyNewPadForm::SetComboRows(ui::Combo* combo, const std::vector<std::wstring>& texts) {
    combo->RemoveAll();
    for (const std::wstring& text : texts) combo->Add(MakeRow(text));
}

int oneKeyNewPadForm::IndexOf(ui::Combo* combo, const std::wstring& text) {
    for (std::size_t i = 0; i < combo->GetRowCount(); ++i) {
        auto* row = dynamic_cast<ui::ListContainerElement*>(combo->GetRowAt(i));
        if (row && row->GetText() == text) return static_cast<int>(i);
    }
    return -1;
}

void oneKeyNewPadForm::RequestModelList() {
    RequestForForm<oneKeyNewPadForm>(*this, "/admin/app/instance/phoneModelList", "GET", "", &OnModelListReply);
}

void oneKeyNewPadForm::OnModelListReply(const Json::Value& reply, const PostToForm<oneKeyNewPadForm>& post) {
    post([table = ParseModelList(reply)](oneKeyNewPadForm& form) {
        form.table_ = table;
        form.FillBrands();
    });
}

oneKeyNewPadForm::ModelTable oneKeyNewPadForm::ParseModelList(const Json::Value& reply) {
    ModelTable table;
    const Json::Value& data = JsonMember(reply, "data");
    const Json::Value& list = data.isObject() ? data["modelList"] : Json::Value::nullSingleton();
    if (!list.isArray()) return table;
    for (const Json::Value& item : list) {
        if (!item.isObject()) continue;
        const std::wstring brand = Utf8ToWide(JsonText(item["brand"]));
        const std::wstring model = Utf8ToWide(JsonText(item["model"]));
        if (brand.empty()) continue;
        auto entry = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == brand; });
        if (entry == table.end()) entry = table.insert(table.end(), {brand, {}});
        if (!model.empty() && std::find(entry->second.begin(), entry->second.end(), model) == entry->second.end()) {
            entry->second.push_back(model);
        }
    }
    return table;
}

const std::vector<std::wstring>* oneKeyNewPadForm::ModelsOf(const std::wstring& brand) const {
    auto entry = std::find_if(table_.begin(), table_.end(), [&](const auto& e) { return e.first == brand; });
    return entry == table_.end() ? nullptr : &entry->second;
}

void oneKeyNewPadForm::SetBoxText(ui::RichEdit* box, const std::wstring& text) {
    const bool outer = writingBoxes_;
    writingBoxes_ = true;
    box->SetText(text);
    writingBoxes_ = outer;
}

void oneKeyNewPadForm::FillBrands() {
    SetBoxText(rich_phone_brand_, L"");
    std::vector<std::wstring> brands;
    for (const auto& entry : table_) brands.push_back(entry.first);
    SetComboRows(combo_phone_brand_, brands);
    if (brandIndex_ < static_cast<int>(brands.size())) combo_phone_brand_->SelectItem(brandIndex_, false);
    FillModels(combo_phone_brand_->GetText());
}

void oneKeyNewPadForm::FillModels(const std::wstring& brand) {
    SetBoxText(rich_phone_brand_, brand);
    SetBoxText(rich_phone_model_, L"");
    combo_phone_model_->RemoveAll();
    const std::vector<std::wstring>* models = ModelsOf(brand);
    if (!models) return;
    SetComboRows(combo_phone_model_, *models);
    if (modelIndex_ < static_cast<int>(models->size())) combo_phone_model_->SelectItem(modelIndex_, false);
    SetBoxText(rich_phone_model_, combo_phone_model_->GetText());
}

void oneKeyNewPadForm::OnModeSelected(int mode) {
    mode_ = mode;
    const bool choose = mode == 0;
    if (!choose) {
        SetBoxText(rich_phone_brand_, L"");
        SetBoxText(rich_phone_model_, L"");
    }
    for (ui::Control* control : std::initializer_list<ui::Control*>{rich_phone_brand_, rich_phone_model_,
                                                                    combo_phone_brand_, combo_phone_model_}) {
        control->SetEnabled(choose);
    }
    if (choose) FillBrands();
}

void oneKeyNewPadForm::ShowSearch(int target) {
    if (searchTarget_ != target) search_list_->RemoveAll();
    ui::Combo* under = target == 1 ? combo_phone_brand_ : combo_phone_model_;
    search_list_->SetFixedWidth(static_cast<int>(under->GetPos().GetWidth()), true, false);
    search_list_->SetFixedHeight(200);
    search_list_->SetMargin(ui::UiRect(100, target == 1 ? 80 : 128, 0, 0));
    searchTarget_ = target;
    search_list_->SetVisible(true);
}

void oneKeyNewPadForm::Search(int target) {
    search_list_->RemoveAll();
    if (target == 1) {
        const std::wstring typed = rich_phone_brand_->GetText();
        for (const auto& entry : table_) {
            if (entry.first.find(typed) != std::wstring::npos) search_list_->Add(MakeRow(entry.first));
        }
        return;
    }
    const std::vector<std::wstring>* models = ModelsOf(rich_phone_brand_->GetText());
    if (!models) return;
    const std::wstring typed = rich_phone_model_->GetText();
    for (const std::wstring& model : *models) {
        if (model.find(typed) != std::wstring::npos) search_list_->Add(MakeRow(model));
    }
}

void oneKeyNewPadForm::OnSearchChosen() {
    auto* row = dynamic_cast<ui::ListContainerElement*>(search_list_->GetItemAt(search_list_->GetCurSel()));
    if (!row) return;
    const std::wstring text = row->GetText();
    if (searchTarget_ == 1) {
        const int index = IndexOf(combo_phone_brand_, text);
        if (index >= 0) combo_phone_brand_->SelectItem(index, false);
        brandIndex_ = std::max(index, 0);
        FillModels(text);
    } else if (searchTarget_ == 2) {
        SetBoxText(rich_phone_model_, text);
        const int index = IndexOf(combo_phone_model_, text);
        if (index >= 0) {
            combo_phone_model_->SelectItem(index, false);
            modelIndex_ = index;
        }
    }
}

void oneKeyNewPadForm::OnOk() {
    std::wstring brand;
    std::wstring model;
    if (mode_ == 0) {
        brand = combo_phone_brand_->GetText();
        model = combo_phone_model_->GetText();
        const std::vector<std::wstring>* models = ModelsOf(brand);
        const wchar_t* refusal = brand.empty()   ? L"请先选择手机品牌"
                                 : model.empty() ? L"请先选择手机型号"
                                 : !models       ? L"请选择正确的手机品牌"
                                 : std::find(models->begin(), models->end(), model) == models->end()
                                     ? L"请选择正确的手机型号"
                                     : nullptr;
        if (refusal) {
            OpenMsgBox(GetHWND(), nullptr, refusal, L"系统提示", L"STRING_OK", true, L"", false);
            return;
        }
    }
    auto confirmed = ToWeakCallback([this, brand, model](MsgBoxResult result) {
        if (result != MB_YES) return;
        NewPadRequest request{mode_, WideToUtf8(brand), WideToUtf8(model)};
        if (owner_) ui::SendMessage(owner_, WM_MAIN_NEW_PAD, reinterpret_cast<ui::WPARAM>(&request), 0);
        Close();
    });
    OpenMsgBox(GetHWND(), confirmed, L"确定更换云手机品牌型号，期间云手机需要重启无法操作", L"系统提示", L"确定", false,
               L"取消", false);
}

void ShowOneKeyNewPadForm(ui::HWND mainWindow) {
    auto* manager = nim_comp::WindowsManager::GetInstance();
    if (auto* open = manager->GetWindow(kClassName, kClassName)) {
        open->ActivateWindow();
        return;
    }
    auto* form = new oneKeyNewPadForm(mainWindow);
    if (!ShowDialogForm(form, nullptr)) return;
    form->ActivateWindow();
}
