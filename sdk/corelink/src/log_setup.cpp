#include <cstring>
#include <mutex>
#include <string>

#include "base/mini_jump.h"
#include "corelink/corelink.h"
#include "skysdk/log.h"
#include "tallybox/tallybox.h"

namespace corelink {

namespace {

template <std::size_t N>
std::string TextOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N - 1));
}

void AnnounceDump(const char* dumpPath) { tallybox::ITallybox::CoreHappen(dumpPath); }

std::mutex& LogSetupMutex() {
    static auto* mu = new std::mutex;
    return *mu;
}

}  // namespace

void ICorelink::SetLogParam(const QvLogParam* param) {
    const QvLogParam defaults;
    const QvLogParam& p = param != nullptr ? *param : defaults;
    const std::string folder = TextOf(p.dir);
    std::lock_guard lock(LogSetupMutex());
    // Every dump written into the log folder is announced to the collector.
    if (base::IMiniJump::GenerateMiniDump(folder, AnnounceDump) != 0) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "crash dump folder [%s] not usable", folder.c_str());
    }
    auto logger = base::IBaseLogInterface::GetLogInstance();
    logger->SetLogLevel(p.level);
    logger->SetLogDir(folder);
    logger->SetLogFileName(TextOf(p.name));
    logger->SetLogFileSize(p.fileSize);
    logger->SetLogFlag(p.flag ? 1 : 0);
    logger->SetLogFileCount(p.fileCount);
    logger->Start();
}

void IQVInternalCorelink::SetSdkType(const char* type) {
    if (type == nullptr) return;
    if (auto collector = tallybox::ITallybox::GetCollectInstance(false)) collector->RegisterSdkType(type);
}

}  // namespace corelink
