#include "core/model/pad_info.h"

#include "core/util/util_string.h"

int SupplierKindOf(std::string_view channelCode) {
  if (channelCode == "intelligent") return kSupplierIntelligent;
  if (channelCode == "huoshan") return kSupplierHuoshan;
  if (channelCode == "huawei") return kSupplierHuawei;
  return kSupplierBaidu;
}

int DisplayStateOf(const PadInfo& pad) {
  if (pad.maintenanceStatus == 1) return kDisplayMaintenance;
  if (pad.expireSeconds <= 259199) return kDisplayExpiring;
  if (pad.isAuthorized == 2) return kDisplayAuthorizedOut;
  if (pad.isAuthorized == 1) return kDisplayAuthorizedIn;
  return kDisplayOwn;
}

void PadInfo::UpdateDerivedState() {
  supplierKind = SupplierKindOf(channelCode);
  nameNumber = DigitsToUInt64(instanceName);
  namePrefixNumber = ParseFirstInt(instanceName);
  displayState = DisplayStateOf(*this);
}

std::mutex& PadServiceMutex() {
    static std::mutex mutex;
    return mutex;
}

void PadInfo::ApplyServiceFields(const PadInfo& entry) {
    // Field by field: the client's own state (the lines, the status text, the ticks, the
    // window and its event) stays as it is, and nothing a session holds is freed under it.
    std::lock_guard lock(PadServiceMutex());
    id = entry.id;
    userId = entry.userId;
    groupId = entry.groupId;
    skuId = entry.skuId;
    uuid = entry.uuid;
    ak = entry.ak;
    sk = entry.sk;
    token = entry.token;
    isAuthorized = entry.isAuthorized;
    customize = entry.customize;
    isTransferable = entry.isTransferable;
    instanceName = entry.instanceName;
    instanceId = entry.instanceId;
    instanceCode = entry.instanceCode;
    startTime = entry.startTime;
    endTime = entry.endTime;
    expireTime = entry.expireTime;
    sessionId = entry.sessionId;
    controlIp = entry.controlIp;
    controlPort = entry.controlPort;
    vipCode = entry.vipCode;
    vipName = entry.vipName;
    deviceVersionCode = entry.deviceVersionCode;
    deviceVersionName = entry.deviceVersionName;
    expireSeconds = entry.expireSeconds;
    maintenanceStatus = entry.maintenanceStatus;
    maintenanceStartTime = entry.maintenanceStartTime;
    maintenanceEndTime = entry.maintenanceEndTime;
    maintenanceText = entry.maintenanceText;
    overSoldDevice = entry.overSoldDevice;
    isGroupRenew = entry.isGroupRenew;
    groupRenewActivityTime = entry.groupRenewActivityTime;
    isDisplay = entry.isDisplay;
    channelCode = entry.channelCode;
    strSort = entry.strSort;
    UpdateDerivedState();
}

PadConnection PadInfo::Connection() const {
    std::lock_guard lock(PadServiceMutex());
    return PadConnection{userId,    uuid,        ak,     sk,     instanceCode, sessionId,
                         controlIp, controlPort, ctLine, cuLine, cmccLine,     supplierKind};
}

int PadInfo::SupplierKind() const {
    std::lock_guard lock(PadServiceMutex());
    return supplierKind;
}
