#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/control/button.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/control/richedit.h"
#include "ui/core/window_impl_base.h"

// What closed a message box, as handed to its result callback: the button, plus
// MB_NOPROMPT when the tick box "不再提示" was shown and ticked. MB_NONE: closed by other
// means (the system close command).
enum MsgBoxResult : uint32_t {
    MB_NONE = 0,
    MB_YES = 2,
    MB_NO = 4,
    MB_CLOSE = 8,
    MB_NOPROMPT = 0x10,
};

// Runs on the UI thread once the box is gone.
using MsgboxCallback = std::function<void(MsgBoxResult)>;

namespace nim_comp {

// The client's message box: a small skinned window over its owner ("msgbox/msgbox.xml")
// with a title, a read-only content, a yes and a no button, a close button and the tick
// box "ck_no_prompt". While it is open its owner is disabled; the owner is enabled again
// only when nothing holds it any more: neither another box over it nor a modal child
// (each holds it through the toolkit's count). UI thread only; the window deletes itself
// once destroyed.
//
// A box ends only by its own answer: a button, Esc, or the system close command aimed at the
// box itself (the window system's close of it). A close request from anywhere else is refused
// and the box stays up, so that nothing but the user decides what its callback hears; only
// the owner's going takes the box along unanswered (result MB_NONE).
class MsgBox : public ui::WindowImplBase {
public:
    static constexpr const wchar_t* kClassName = L"MsgBox";

    MsgBox();
    ~MsgBox() override;

    // Creates the (hidden) box owned by `parent`. Null when the window cannot be
    // created; the object then still belongs to the caller.
    ui::HWND Create(ui::HWND parent);
    using ui::WindowImplBase::Create;

    std::wstring GetWindowClassName() const override { return kClassName; }
    ui::UINT GetClassStyle() const override { return ui::CS_HREDRAW | ui::CS_VREDRAW | ui::CS_DBLCLKS; }
    std::wstring GetSkinFolder() override { return L"msgbox"; }
    std::wstring GetSkinFile() override { return L"msgbox.xml"; }
    void InitWindow() override;
    ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override;
    ui::LRESULT OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;
    ui::LRESULT OnDestroy(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;
    void OnFinalMessage(ui::HWND hwnd) override;

    // The controls of the layout (null when the layout lacks one).
    ui::Label* GetTitleLabel() const { return title_; }
    ui::RichEdit* GetContent() const { return content_; }
    ui::Button* GetYesButton() const { return btn_yes_; }
    ui::Button* GetNoButton() const { return btn_no_; }
    ui::Button* GetCloseButton() const { return btn_close_; }
    ui::CheckBox* GetNoPromptBox() const { return ck_no_prompt_; }

    void SetTitle(const std::wstring& title);
    // The content as plain text (nothing in it is read as markup); its height follows
    // the text.
    void SetContent(const std::wstring& content);
    // Adds a run of text at the end of the content, drawn in `color`: a name of the skin's
    // colour table ("delay_green", "red", "dark_gray", "blue", "black", ...); a name the
    // table lacks draws in the content's own colour. Call FitContentHeight when done.
    void AppendContent(const std::wstring& text, const std::wstring& color);
    // Gives the content the height its text needs at its fixed width, and the box the
    // height its content needs.
    void FitContentHeight();
    // A button with a text is shown, one without is hidden; the yes button takes the
    // focus, or the no button when it is the only one.
    void SetButtons(const std::wstring& yes, const std::wstring& no);
    void ShowNoPromptBox(bool show);

    // Stores the callback, disables the parent, centres the box over it and shows it
    // with the focus. The callback gets the result after the box has closed.
    void ShowBox(ui::HWND parent, MsgboxCallback callback);

    // The result so far (MB_NONE until a button closes the box).
    MsgBoxResult GetResult() const { return result_; }

private:
    // A button (or Esc) answers: the result, the tick, then the close.
    void Answer(MsgBoxResult button);
    // The window's height to what its content needs (buttons shown or not).
    void FitWindowHeight();
    // Gives the owner back: enabled and active when nothing else holds it, else what
    // still holds it comes to the front.
    void ReleaseOwner();

    ui::Label* title_ = nullptr;
    ui::RichEdit* content_ = nullptr;
    ui::Button* btn_yes_ = nullptr;
    ui::Button* btn_no_ = nullptr;
    ui::Button* btn_close_ = nullptr;
    ui::CheckBox* ck_no_prompt_ = nullptr;
    MsgBoxResult result_ = MB_NONE;
    // Set by the box's own ways out (its buttons, Esc, the system close command): only then
    // does a close request close it.
    bool answered_ = false;
    MsgboxCallback callback_;
    ui::HWND owner_ = nullptr;  // the window this box disabled, until it is given back
};

}  // namespace nim_comp

// Opens the message box over `parent` and returns at once; `callback` (may be empty)
// runs later on the UI thread with the result, after the box has closed. `yes` is a
// literal text, or the id of a language entry when `yes_is_id`; an empty `yes` or `no`
// hides that button. `show_no_prompt` shows the tick box "不再提示". When the box cannot
// be created nothing is shown, the callback is dropped without a call and the answer is
// false. UI thread only.
bool OpenMsgBox(ui::HWND parent, MsgboxCallback callback, const std::wstring& content, const std::wstring& title,
                const std::wstring& yes, bool yes_is_id, const std::wstring& no, bool show_no_prompt);
