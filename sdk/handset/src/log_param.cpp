#include <cstring>
#include <string>

#include "handset/handset.h"
#include "handset_log.h"

namespace handset {

namespace {

template <std::size_t N>
std::string TextOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N - 1));
}

}  // namespace

IHandset::~IHandset() = default;

void IHandset::SetLogParam(const QvLogParam* param) {
    const QvLogParam defaults;
    const QvLogParam& p = param != nullptr ? *param : defaults;
    corelink::ICorelink::SetLogParam(&p);
    HANDSET_LOG(skysdk::kLogInfo, "log set up: level[%d] file[%s]", p.level, TextOf(p.name).c_str());
}

}  // namespace handset
