#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/model/window_messages.h"
#include "ui/core/window_types.h"

class PadControl;
struct TickAction;

// Typed senders, one per receiver and meaning, so a number with two receivers is never
// sent to the wrong one with the wrong parameters.
namespace main_msg {

// To the main window.
void SendRefreshTree(ui::HWND main);
void SendTickChanged(ui::HWND main, bool noRebuild, const TickAction* action);
void SendSetSync(ui::HWND main, bool on);
void SendOpenPad(ui::HWND main, const std::string& instanceCode);
int SendGetIntSetting(ui::HWND main, const std::string& key, int fallback);
void SendSetIntSetting(ui::HWND main, const std::string& key, int value);
void SendMessageRedDot(ui::HWND main, bool on);
void SendSignRedDot(ui::HWND main, bool on);
void SendRefreshList(ui::HWND main);
// The sessions that take group-control input besides `masterCode`'s; their count.
int SendGetSyncTargets(ui::HWND main, const std::string& masterCode, std::vector<std::shared_ptr<PadControl>>& targets);
void SendSyncStateChanged(ui::HWND main, bool on);
void SendRebootPad(ui::HWND main, const std::string& instanceCode);

// To a phone window.
void SendPadCloseRemoved(ui::HWND padWindow);

}  // namespace main_msg
