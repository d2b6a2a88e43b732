#include "main/pad_stats.h"

#include "base/text_convert.h"
#include "pad/pad_control.h"

void PadStats::Collect() { CollectFrom(UserData::GetInstance()); }

void PadStats::CollectFrom(const UserData& store) {
    for (const std::string& code : store.orderedCodes) {
        const auto found = store.padInfos.find(code);
        if (found == store.padInfos.end() || !found->second) continue;
        const PadInfo& pad = *found->second;
        if (pad.shown) ++shownCount;
        if (pad.ticked) {
            ++tickedCount;
            const auto session = store.sessions.find(code);
            const bool windowOpen =
                session != store.sessions.end() && session->second && session->second->GetWindowOpenFlag() != 0;
            if (masterCode.empty() && store.syncOn && code == store.syncMasterCode) {
                masterCode = code;
            } else if (openWindowCode.empty() && windowOpen) {
                openWindowCode = code;
            } else if (firstCode.empty()) {
                firstCode = code;
                firstId = pad.id;
            }
            if (faultyName.empty() && pad.overSoldDevice) faultyName = Utf8ToWide(pad.instanceName);
            if (pad.isAuthorized == 0) ++ownTickedCount;
        }
        if (pad.shown && pad.ticked) ++shownTickedCount;
    }
}
