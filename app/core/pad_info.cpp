#include "core/pad_info.h"

#include "core/util_string.h"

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
