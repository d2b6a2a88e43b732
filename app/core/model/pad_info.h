#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "ui/base/waitable_event.h"
#include "ui/core/window_types.h"

// How a phone is served, from its supplier code ("channelCode").
enum SupplierKind : int {
  kSupplierBaidu = 0,        // "baidu", and any code not listed here
  kSupplierIntelligent = 1,  // "intelligent": the in-house SDK
  kSupplierHuoshan = 2,      // "huoshan"
  kSupplierHuawei = 3,       // "huawei"
};

// Status of a phone for the status sort and the tiles.
enum DisplayState : int {
  kDisplayExpiring = 0,     // under three days of service left
  kDisplayOwn = 1,
  kDisplayAuthorizedOut = 2,  // an own phone this user authorized to others
  kDisplayAuthorizedIn = 3,   // a phone another account authorized to this user
  kDisplayMaintenance = 4,
};

// What a session connects with, copied out of a phone record in one piece.
struct PadConnection {
    std::int64_t userId = 0;
    std::string uuid;
    std::string ak;
    std::string sk;
    std::string instanceCode;
    std::string sessionId;
    std::string controlIp;
    int controlPort = 0;
    std::string ctLine;
    std::string cuLine;
    std::string cmccLine;
    int supplierKind = kSupplierBaidu;
};

// One cloud-phone instance as the service lists it, plus the client's own state. Shared
// between threads as a shared pointer; one record per instance code, reused across
// refreshes of the phone list. Texts are UTF-8 unless wide.
//
// Threads: the UI thread owns the record. The sessions read their connection fields on
// other threads (the misc thread restarts previews, the replay thread sends input), so the
// UI thread rewrites those fields only under PadServiceMutex() and the sessions read them
// only through Connection() / SupplierKind(). windowEvent is swapped with the atomic
// shared-pointer operations; a refresh leaves it alone.
struct PadInfo {
  std::int64_t id = 0;
  std::int64_t userId = 0;
  std::int64_t groupId = 0;
  std::int64_t skuId = 0;
  std::string uuid;  // user id given to the in-house SDK for this phone
  std::string ak;    // access key for the in-house SDK
  std::string sk;    // secret access key for the in-house SDK
  std::string token;
  int isAuthorized = 0;  // 0 own, 1 authorized to this user, 2 own and authorized to others
  int customize = 0;     // 2: renewed only with activation codes
  int isTransferable = 0;
  std::string instanceName;
  std::string instanceId;    // the device number shown to the user
  std::string instanceCode;  // the key of the record everywhere
  std::string startTime;
  std::string endTime;
  std::string expireTime;
  std::string sessionId;  // login session of the outside streaming library
  std::string controlIp;
  int controlPort = 0;
  std::string ctLine;    // per-carrier control addresses, from the control-address refresh
  std::string cuLine;
  std::string cmccLine;
  std::wstring statusText;  // while not empty the preview tile shows it instead of video
  std::string vipCode;
  std::string vipName;
  std::string deviceVersionCode;
  std::string deviceVersionName;
  std::int64_t expireSeconds = 0;  // seconds of service left at the time of the list
  int maintenanceStatus = 0;       // 1: in maintenance
  std::string maintenanceStartTime;
  std::string maintenanceEndTime;
  std::string maintenanceText;
  bool shown = false;           // selected in the device tree or matched by the search
  bool ticked = false;          // ticked for batch commands and group control
  bool renewSelected = false;   // the selected row of the renewal list
  bool renewTicked = false;     // ticked in the renewal list
  bool activeSelected = false;  // selected in the activation-code tree
  bool activeTicked = false;    // ticked in the activation-code tree
  bool transferTicked = false;  // ticked in the transfer picker
  bool overSoldDevice = false;  // faulty: must be exchanged
  bool isGroupRenew = false;
  int groupRenewActivityTime = 0;
  int isDisplay = 0;
  std::string channelCode;  // supplier code
  int supplierKind = kSupplierBaidu;
  std::uint64_t nameNumber = 0;      // sort key: every digit of instanceName read as one number
  std::int32_t namePrefixNumber = 0;  // sort key: the first run of digits, signed
  int displayState = kDisplayExpiring;
  std::string strSort;
  // Auto-reset event that exists while the phone's window is open (the window creates
  // and drops it); the window counts as open while it exists and is not signalled.
  std::shared_ptr<nbase::WaitableEvent> windowEvent;
  ui::HWND windowHandle = nullptr;  // the open phone window, or none

  // Sets supplierKind, nameNumber, namePrefixNumber and displayState from the service fields.
  void UpdateDerivedState();
  // A list refresh: takes the service fields of a fresh list entry, keeps the client's own
  // state (lines, status text, ticks, the window) and updates the derived state, under
  // PadServiceMutex().
  void ApplyServiceFields(const PadInfo& entry);
  // A copy of the connection fields, under PadServiceMutex().
  PadConnection Connection() const;
  int SupplierKind() const;
};

// Guards the fields of every phone record that sessions read off the UI thread (those of
// PadConnection): held by the UI thread while it writes them, and by a session while it
// copies them.
std::mutex& PadServiceMutex();

// The supplier kind of a supplier code, compared exactly; any other code is baidu's.
int SupplierKindOf(std::string_view channelCode);

// Maintenance first; then under three days (259199 s or less) left; then the
// authorization; else an own phone.
int DisplayStateOf(const PadInfo& pad);
