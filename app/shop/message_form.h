#pragma once

#include <json/value.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/comp/window_ex.h"
#include "ui/control/tab_box.h"

// One message of the message centre.
struct MessageRecord {
    std::string title;
    std::string content;
    std::string createTime;
};

// "消息中心": the service's latest messages to the user (the first page of 10), one tab
// each: the titles on the left, the time and text of the chosen one on the right. Modal
// over the main window; each opening asks the service again.
class MessageForm : public nim_comp::WindowEx {
public:
    static constexpr const wchar_t* kItemLayout = L"formDeck/message/message_item.xml";
    static constexpr const wchar_t* kPageLayout = L"formDeck/message/message_box.xml";

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"message/message_form.xml"; }
    void InitWindow() override;

    void RequestMessages();
    // The answer, read on the net thread; the messages go to `fill` (bound to the window's
    // weak flag) on the UI thread.
    static void OnMessageList(const Json::Value& reply,
                              const std::function<void(const std::vector<MessageRecord>&)>& fill);
    void FillMessages(const std::vector<MessageRecord>& messages);

private:
    ui::Box* tab_item_ = nullptr;
    ui::TabBox* tab_box_ = nullptr;
    std::vector<MessageRecord> messages_;
};

// The message button: a new window, modal over `owner` (enabled again when it closes).
MessageForm* ShowMessageForm(ui::HWND owner);
