#include "devices/board_form.h"

#include "base/text_convert.h"
#include "core/model/clipboard_history.h"
#include "core/model/user_data.h"
#include "core/util/util_string.h"
#include "devices/board_item.h"
#include "devices/device_messages.h"
#include "devices/dialog_form.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"

namespace {

constexpr const wchar_t* kClassName = L"BoardForm";
// The box's lines: the edit gives "\n", pasted text may bring "\r".
constexpr const char* kLineBreaks = "\r\n";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    SplitString(text, kLineBreaks, lines);
    return lines;
}

// Pinned rows first, then the newer entry first.
int CompareRows(ui::Control* a, ui::Control* b, void*) {
    auto* left = dynamic_cast<BoardItem*>(a);
    auto* right = dynamic_cast<BoardItem*>(b);
    if (!left || !right) return 0;
    if (left->pinned() != right->pinned()) return left->pinned() ? -1 : 1;
    if (left->entryId() == right->entryId()) return 0;
    return left->entryId() > right->entryId() ? -1 : 1;
}

}  // namespace

BoardForm::BoardForm(ui::HWND mainWindow, ui::HWND, std::string instanceCode, int, BoardPaste paste)
    : mainWindow_(mainWindow), instanceCode_(std::move(instanceCode)), paste_(std::move(paste)) {}

BoardForm::~BoardForm() = default;

std::wstring BoardForm::GetWindowClassName() const { return kClassName; }

std::wstring BoardForm::RegistryId() const { return kClassName; }

void BoardForm::SetUpControls() {
    AttachCaptionButtons();
    richedit_paste_ = dynamic_cast<ui::RichEdit*>(FindControl(L"richedit_paste"));
    history_list_ = dynamic_cast<ui::ListBox*>(FindControl(L"history_list"));

    int devices = 1;
    if (UserData::GetInstance().syncOn && mainWindow_) {
        SyncTargets targets;
        ui::SendMessage(mainWindow_, WM_MAIN_GET_SYNC_TARGETS, reinterpret_cast<ui::WPARAM>(instanceCode_.c_str()),
                        reinterpret_cast<ui::LPARAM>(&targets));
        devices += static_cast<int>(targets.size());
    }
    if (auto* count = dynamic_cast<ui::Label*>(FindControl(L"label_device_count"))) {
        count->SetText(L"设备数量：" + std::to_wstring(devices));
    }
    if (richedit_paste_) {
        richedit_paste_->AttachEvent(ui::kEventTextChange, ToWeakCallback([this](ui::EventArgs*) {
                                         CountLines();
                                         return true;
                                     }));
    }
    auto click = [this](const wchar_t* name, std::function<void()> action) {
        if (ui::Control* button = FindControl(name)) {
            button->AttachClick(ToWeakCallback([action](ui::EventArgs*) {
                action();
                return true;
            }));
        }
    };
    click(L"btn_clear", [this] {
        ClearUnpinnedClipboardEntries(UserData::GetInstance().clipboardHistory);
        current_.clear();
        FillHistory();
    });
    click(L"btn_paste", [this] {
        const std::string text = WideToUtf8(current_);
        if (!text.empty() && paste_.pasteText) paste_.pasteText(text);
    });
    click(L"btn_paste_batch", [this] {
        const std::string text = BoxText();
        if (text.empty()) return;
        if (paste_.pasteText) paste_.pasteText(text);
        ClearSelection();
    });
    click(L"btn_paste_batch_order", [this] {
        const std::string text = BoxText();
        if (text.empty()) return;
        if (paste_.pasteOrdered) paste_.pasteOrdered(Lines(text));
        ClearSelection();
    });
    if (history_list_) {
        history_list_->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
            auto* row = dynamic_cast<BoardItem*>(history_list_->GetItemAt(history_list_->GetCurSel()));
            if (!row) return true;
            if (row->optionFlag()) row->optionFlag()->Selected(true, false);
            current_ = row->entryText();
            return true;
        }));
    }
    FillHistory();
}

std::string BoardForm::BoxText() const {
    return richedit_paste_ ? WideToUtf8(richedit_paste_->GetText()) : std::string();
}

void BoardForm::ClearSelection() {
    if (richedit_paste_ && richedit_paste_->GetSelStart() != richedit_paste_->GetSelEnd())
        richedit_paste_->ReplaceSel(L"");
}

void BoardForm::CountLines() {
    if (auto* count = dynamic_cast<ui::Label*>(FindControl(L"label_paste_count"))) {
        count->SetText(L"当前行数：" + std::to_wstring(Lines(BoxText()).size()));
    }
}

void BoardForm::FillHistory() {
    if (!history_list_) return;
    history_list_->RemoveAll();
    std::vector<ClipboardEntry>& history = UserData::GetInstance().clipboardHistory;
    SortClipboardHistory(history);
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
        BoardItem* row = BoardItem::Create();
        if (!row) break;
        row->InitItem(entry->text);
        row->SetFixedHeight(30);
        row->setEntryId(entry->id);
        row->setPinned(entry->pinned);
        history_list_->Add(row);
        auto* lock = dynamic_cast<ui::CheckBox*>(row->FindSubControl(L"cb_lock"));
        if (!lock) continue;
        lock->Selected(entry->pinned, false);
        lock->AttachSelect(ToWeakCallback([this, row](ui::EventArgs*) {
            OnLockChanged(true, row);
            return true;
        }));
        lock->AttachUnSelect(ToWeakCallback([this, row](ui::EventArgs*) {
            OnLockChanged(false, row);
            return true;
        }));
    }
    if (history_list_->GetCount() > 0) history_list_->SelectItem(0, false, true);
}

void BoardForm::OnLockChanged(bool pinned, BoardItem* row) {
    std::vector<ClipboardEntry>& history = UserData::GetInstance().clipboardHistory;
    // The main window may have dropped the entry meanwhile; the row still moves.
    for (ClipboardEntry& entry : history) {
        if (entry.id == row->entryId()) {
            entry.pinned = pinned;
            break;
        }
    }
    SortClipboardHistory(history);
    row->setPinned(pinned);
    if (auto* selected = dynamic_cast<BoardItem*>(history_list_->GetItemAt(history_list_->GetCurSel()))) {
        if (selected->optionFlag()) selected->optionFlag()->Selected(false, false);
    }
    history_list_->SortByCompare(CompareRows, nullptr);
    history_list_->SelectItem(history_list_->GetItemIndex(row), false, true);
}

BoardForm* ShowBoardForm(ui::HWND mainWindow, ui::HWND padWindow, const std::string& instanceCode, BoardPaste paste) {
    auto* form = new BoardForm(mainWindow, padWindow, instanceCode, 0, std::move(paste));
    if (!form->RegisterAndCreate(padWindow, kClassName, kDialogStyle, 0)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowWindow();
    return form;
}
