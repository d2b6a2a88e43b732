#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/comp/window_ex.h"
#include "ui/control/list_box.h"
#include "ui/control/richedit.h"

class BoardItem;

// What a paste board hands to its phone window: the text for the phone's clipboard (and,
// under group control, the other ticked phones'), or lines one per phone in order. The
// phone window binds both to itself, so a call after it has gone does nothing.
struct BoardPaste {
    std::function<void(const std::string& text)> pasteText;                   // UTF-8
    std::function<void(const std::vector<std::string>& lines)> pasteOrdered;  // UTF-8
};

// The paste board of one phone window: pastes the chosen clipboard-history entry, the text
// of its box, or the box's lines one per phone; shows the clipboard history the main window
// collects (pinned entries first, each group newest first), pins and unpins entries and
// clears the unpinned ones. It is owned by its phone window and goes with it; it reaches
// the main window only through messages.
class BoardForm : public nim_comp::WindowEx {
public:
    // The board is created owned by `padWindow` (ShowBoardForm), which is all it needs of it.
    BoardForm(ui::HWND mainWindow, ui::HWND padWindow, std::string instanceCode, int unused, BoardPaste paste);
    ~BoardForm() override;

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"board_form.xml"; }
    void InitWindow() override { SetUpControls(); }

    void SetUpControls();
    void FillHistory();
    void OnLockChanged(bool pinned, BoardItem* row);

    const std::wstring& currentText() const { return current_; }

private:
    void CountLines();
    std::string BoxText() const;
    // Deletes the box's selected text, as the edit's clear command does.
    void ClearSelection();

    ui::RichEdit* richedit_paste_ = nullptr;
    const ui::HWND mainWindow_;
    std::wstring current_;
    const std::string instanceCode_;
    ui::ListBox* history_list_ = nullptr;
    BoardPaste paste_;
};

// The phone window's opener: a new board each time, owned by the phone window, centred and
// shown. Null when no window could be made.
BoardForm* ShowBoardForm(ui::HWND mainWindow, ui::HWND padWindow, const std::string& instanceCode, BoardPaste paste);
