#pragma once

#include <cstdint>
#include <string>

// One file pushed to phones (a task of the upload queue), or one row of the upload
// history. Tasks are shared by pointer between the window that made them, the queue and
// the rows that show them; history rows are plain values.
struct UploadInfo {
    // Task states; a history row holds the service's status in `state` instead.
    static constexpr int kWaiting = 0;
    static constexpr int kUploading = 1;
    static constexpr int kDone = 4;
    static constexpr int kFailed = 5;  // the check, the transfer or the registration failed

    std::int64_t id = 0;      // history: the record's id
    std::int64_t userId = 0;  // history: the record's user
    // The target phone of a task made for one phone; empty: the phones ticked in the main
    // list when the file is registered.
    std::string instanceCode;
    std::string instanceName;       // history
    std::int64_t serverTaskId = 0;  // history: the service's task id
    std::string fileUrl;            // the stored file's address; empty until known
    std::int32_t fileSize = -1;     // bytes; -1 when unknown
    std::wstring localPath;         // as the user gave it
    std::string fileName;           // UTF-8, as sent to the service
    std::string iconUrl;            // history
    std::string label;              // an APK's application label, spaces removed
    std::string packageName;        // an APK's package name
    std::string versionName;        // an APK's version name
    std::string fileMd5;            // 32 lower-case hex digits
    bool isApk = false;             // the service installs it on the phones
    int state = kWaiting;
    int progress = 0;              // 0 to 100
    int taskId = -1;               // the queue's id, from 1; -1 until queued
    std::string msg;               // history
    std::string createTime;        // history
    std::string updateTime;        // history
    std::string badging;           // the packaging tool's badging output; empty when none
    std::int64_t ownerUserId = 0;  // the signed-in user who queued the task
    std::wstring error;            // a failed task: why, in a few words for its row
    // The registration as it was sent (compact JSON), to the phones it named then; one that
    // got no answer is sent again as it is.
    std::string registration;
};
