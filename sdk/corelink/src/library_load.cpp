#include "corelink/corelink.h"
#include "skysdk/log.h"
#include "stat_client.h"
#include "status_codes.h"

namespace corelink {

namespace {

// What the library sets up as soon as it is loaded, before any session exists.
__attribute__((constructor)) void OnLibraryLoad() {
    BuildStatusTable();
    ICorelink::SetLogParam(nullptr);
    IQVInternalCorelink::SetSdkType("depotkit");
}

__attribute__((destructor)) void OnLibraryUnload() { StopStatClient(); }

}  // namespace

}  // namespace corelink
