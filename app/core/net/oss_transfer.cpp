#include "core/net/oss_transfer.h"

#include <algorithm>
#include <fstream>
#include <memory>

#include "objstore/oss_client.h"
#include "os/temp_file.h"

void TransferProgress::Report(std::int64_t transferred, std::int64_t total) {
    int percent = 0;
    if (total > 0) {
        // Whole numbers: a float ratio would already read 100 a few bytes before the end
        // of a large file.
        const std::int64_t done = std::clamp<std::int64_t>(transferred, 0, total);
        percent = static_cast<int>(done * 100 / total);
    }
    // Every byte sent is not yet the object stored: the store may still refuse it, or go
    // away before it answers. 100 waits for its answer (Finish).
    percent = std::min(percent, 99);
    Emit(std::max(percent, last_));
}

void TransferProgress::Finish() {
    if (last_ != 100) Emit(100);
}

void TransferProgress::Emit(int percent) {
    last_ = percent;
    if (onProgress_) onProgress_(percent);
}

objstore::Outcome UploadObject(const objstore::OssClient& client, const std::string& bucket,
                               const OssTransferTask& task) {
    auto file = std::make_shared<std::ifstream>(task.localPath, std::ios::binary);
    if (!*file) return objstore::Outcome(objstore::Error{"FileUnreadable", "the file cannot be opened", 0});
    TransferProgress progress(task.onProgress);
    objstore::PutObjectRequest request(bucket, task.objectKey, file);
    request.progress = [&progress](std::uint64_t, std::int64_t transferred, std::int64_t total) {
        progress.Report(transferred, total);
    };
    objstore::Outcome outcome = client.PutObject(request);
    if (outcome.isSuccess()) progress.Finish();
    return outcome;
}

namespace {

// The temporary file a download is written to, beside its target. Created only when the
// store has answered with the object; removed unless it was moved into place.
class DownloadTarget {
public:
    explicit DownloadTarget(std::filesystem::path target) : target_(std::move(target)) {}
    ~DownloadTarget() { Discard(); }
    DownloadTarget(const DownloadTarget&) = delete;
    DownloadTarget& operator=(const DownloadTarget&) = delete;

    std::shared_ptr<std::ostream> Open() {
        temp_ = os::CreateTempFileBeside(target_);
        if (temp_.empty()) return nullptr;
        stream_ = std::make_shared<std::ofstream>(temp_, std::ios::binary | std::ios::trunc);
        if (!*stream_) return nullptr;
        return stream_;
    }

    // Closes the temporary file and renames it over the target; false when any write failed.
    bool Commit() {
        if (!stream_) return false;
        stream_->close();
        const bool written = !stream_->fail();
        stream_.reset();
        if (!written) return false;
        std::error_code ec;
        std::filesystem::rename(temp_, target_, ec);
        if (ec) return false;
        temp_.clear();
        return true;
    }

private:
    void Discard() {
        stream_.reset();
        if (!temp_.empty()) {
            std::error_code ec;
            std::filesystem::remove(temp_, ec);
            temp_.clear();
        }
    }

    const std::filesystem::path target_;
    std::filesystem::path temp_;
    std::shared_ptr<std::ofstream> stream_;
};

}  // namespace

objstore::Outcome DownloadObject(const objstore::OssClient& client, const std::string& bucket,
                                 const OssTransferTask& task) {
    DownloadTarget target(task.localPath);
    TransferProgress progress(task.onProgress);
    objstore::GetObjectRequest request(bucket, task.objectKey);
    request.responseStreamFactory = [&target] { return target.Open(); };
    request.progress = [&progress](std::uint64_t, std::int64_t transferred, std::int64_t total) {
        progress.Report(transferred, total);
    };
    // The kit holds its reference to the stream only while the request runs.
    objstore::Outcome outcome = client.GetObject(request);
    if (!outcome.isSuccess()) return outcome;
    if (!target.Commit()) return objstore::Outcome(objstore::Error{"WriteFailed", "the file could not be written", 0});
    progress.Finish();
    return outcome;
}
