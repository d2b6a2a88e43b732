#pragma once

#include "skysdk/export.h"

namespace handset {

// The SDK's logging set-up, as the program hands it over. Texts are zero-terminated
// within their arrays; the folder is also where the SDK's crash dumps go.
struct QvLogParam {
    int level = 20;              // lowest level written (0 trace ... 80 severe)
    char dir[256] = "./QVLog";   // log folder
    char name[256] = "QV_DATA";  // log file name
    int fileSize = 1024;         // size of one log file, KiB
    bool flag = false;           // handed to the logger unchanged (echo to standard error)
    int fileCount = 5;           // log files kept
};

// The SDK's phone library. Phones are created through its factory (coming with the phone
// sessions); the static members configure the library for the whole process.
class SKYSDK_API IHandset {
public:
    IHandset() = default;
    IHandset(const IHandset&) = default;
    IHandset& operator=(const IHandset&) = default;
    virtual ~IHandset();

    // Sets the SDK's process-wide logger to the record's level, folder, file name, file
    // size, flag and file count, in that order, and starts it. Null stands for the
    // defaults (a default-constructed QvLogParam). Texts that fill their whole array
    // without a terminating zero are cut to 255 characters. May be called before any
    // phone exists, and again to replace the set-up.
    static void SetLogParam(const QvLogParam* param);
};

}  // namespace handset
