#pragma once

#include "corelink/corelink.h"
#include "skysdk/export.h"

namespace handset {

// The SDK's logging set-up is the session layer's record.
using corelink::QvLogParam;

// The SDK's phone library. Phones are created through its factory (coming with the phone
// sessions); the static members configure the library for the whole process.
class SKYSDK_API IHandset {
public:
    IHandset() = default;
    IHandset(const IHandset&) = default;
    IHandset& operator=(const IHandset&) = default;
    virtual ~IHandset();

    // Sets the SDK's process-wide logger and crash dump (ICorelink::SetLogParam): the
    // record's level, folder, file name, file size, flag and file count, in that order.
    // Null stands for the defaults (a default-constructed QvLogParam). Texts that fill
    // their whole array without a terminating zero are cut to 255 characters. May be
    // called before any phone exists, and again to replace the set-up.
    static void SetLogParam(const QvLogParam* param);
};

}  // namespace handset
