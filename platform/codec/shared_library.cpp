#include "codec/shared_library.h"

#include <dlfcn.h>

#include "base/log.h"
#include "codec/log_tag.h"

namespace codec_interface {

void* OpenSharedLibrary(const char* soname, const char* consequence) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        BASE_LOG(kLogTag, 60, "%s cannot be loaded (%s): %s", soname, error ? error : "unknown error", consequence);
    }
    return handle;
}

void* SymbolLookup::Find(const char* name) const {
    void* symbol = dlsym(handle_, name);
    if (symbol == nullptr) BASE_LOG(kLogTag, 60, "%s has no %s: %s", soname_, name, consequence_);
    return symbol;
}

}  // namespace codec_interface
