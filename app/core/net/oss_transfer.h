#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "objstore/oss_client.h"

// One upload or download between a local file and object storage.
struct OssTransferTask {
    // Called once at the end of every transfer: whether it succeeded, and the object's
    // address (upload) or the local path as UTF-8 (download). Callers act only on success.
    using Completion = std::function<void(bool success, const std::string& result)>;
    // The share done as a whole percentage; never goes down within one attempt, and only a
    // successful transfer reaches 100 (a failed one stops below it, where it stopped). The
    // same value may come several times.
    using Progress = std::function<void(int percent)>;
    // Called before the completion of a failed transfer with the store's or the
    // transport's reason, for the log and the user.
    using Failure = std::function<void(const objstore::Error& error)>;

    std::string objectKey;  // UTF-8, the key inside the bucket
    std::filesystem::path localPath;
    Completion onComplete;  // may be empty
    Progress onProgress;    // may be empty
    Failure onFailure;      // may be empty
};

// Turns the kit's byte counts into percentages for a task's progress callback.
class TransferProgress {
public:
    explicit TransferProgress(const OssTransferTask::Progress& onProgress) : onProgress_(onProgress) {}

    // The integer part of transferred / total x 100, clamped to 0..99 (a transfer reads
    // 100 only once it has succeeded); 0 while the total is unknown (0). A value below one
    // reported before is raised to it.
    void Report(std::int64_t transferred, std::int64_t total);
    // A successful end: 100, unless that was the last value reported.
    void Finish();

private:
    void Emit(int percent);

    const OssTransferTask::Progress& onProgress_;
    int last_ = -1;
};

// Uploads the task's file under its key, streaming it from disk. Blocks until the store
// has answered; succeeds when the object was stored, else says why ("FileUnreadable" for
// a file that cannot be opened).
objstore::Outcome UploadObject(const objstore::OssClient& client, const std::string& bucket,
                               const OssTransferTask& task);

// Downloads the object into the task's file, streaming it to disk. The bytes go to a
// temporary file beside the target that replaces it only once the whole object has
// arrived, so a failed or cancelled download leaves an existing file as it was.
objstore::Outcome DownloadObject(const objstore::OssClient& client, const std::string& bucket,
                                 const OssTransferTask& task);
