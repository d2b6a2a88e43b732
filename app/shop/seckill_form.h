#pragma once

#include <json/value.h>

#include <cstdint>
#include <map>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shop/second_ticker.h"
#include "ui/comp/window_ex.h"
#include "ui/control/button.h"
#include "ui/control/list_box.h"

// One flash-sale session as the service lists it.
struct SeckillSession {
    std::int64_t id = 0;
    std::string sessionName;
    int flashPromotionId = 0;
    std::string startTime;
    std::string endTime;
    int totalCount = 0;
    int remainingCount = 0;
    int status = 0;   // 0 not started, 1 running, other ended
    int seconds = 0;  // until a not-started session opens
    int stockStatus = 0;
};

SeckillSession ParseSeckillSession(const Json::Value& object);

// The session selected when none was chosen yet (`selected` -1): the running session when
// the first session met that is not over is running, the first row when it is not started,
// and the last session when every one is over; -1 for no session. A chosen one stays.
int DefaultSeckillSelection(int selected, const std::vector<SeckillSession>& sessions);

// "限时秒杀": the day's flash-sale sessions, the selected one's state on a big button that
// counts down to its start, offers the phone while it runs and says when it ended; a grab
// that the service grants adds a phone to the user's list (AppEvent 0). Modal over the main
// window, a new one per click.
class SeckillForm : public nim_comp::WindowEx {
public:
    static constexpr const wchar_t* kRowLayout = L"formDeck/seckill_item.xml";

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"seckill_form.xml"; }
    void InitWindow() override;

    // The session ids in the service's order and the sessions by id.
    using SessionTables = std::pair<std::vector<std::int64_t>, std::map<std::int64_t, SeckillSession>>;

    void RequestSessionList();
    void BuildSessionList();
    void RequestSessionDetail(std::int64_t sessionId);
    void ShowSelectedSession();
    void OnCountdownTick();
    void RequestSeckill(std::int64_t sessionId);

    // The answers, read on the net thread; their results go to the UI step given, which is
    // bound to the window's weak flag.
    static void OnSessionList(const Json::Value& reply, const std::function<void(const SessionTables&)>& apply);
    static void OnSessionDetail(const Json::Value& reply, const std::function<void(const SeckillSession&)>& apply);
    // A grab that succeeded: the phone list reloads and the session is asked for again.
    static void OnSeckillReply(const Json::Value& reply, const std::function<void()>& granted);

    int selected() const { return selected_; }

private:
    bool SelectedInList() const { return selected_ >= 0 && selected_ < static_cast<int>(session_ids_.size()); }
    void OnSessionSelected(int row);
    bool OnSeckillClick();

    SecondTicker countdown_;
    ui::ListBox* list_ = nullptr;
    std::vector<std::int64_t> session_ids_;
    std::map<std::int64_t, SeckillSession> sessions_;
    int selected_ = -1;
    int seconds_left_ = 0;
};

// The flash-sale page's button: a new window, modal over `owner`.
SeckillForm* ShowSeckillForm(ui::HWND owner);
