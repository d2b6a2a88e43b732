#include "corelink/corelink.h"
#include "key_codes.h"
#include "media_status.h"

namespace handset {

namespace {

// What the library sets up as soon as it is loaded, before any phone exists: the tables
// it reads without locks, and logging, so that a program that never sets it up still gets
// the library's lines. Then it names itself to the statistics collector.
__attribute__((constructor)) void OnLibraryLoad() {
    BuildMediaStatusTable();
    corelink::ICorelink::SetLogParam(nullptr);
    BuildKeyTable();
    corelink::IQVInternalCorelink::SetSdkType("palmkit");
}

}  // namespace

}  // namespace handset
