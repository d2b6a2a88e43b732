#include "pad/picture_bands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/process_info.h"

namespace ui {

namespace {

// One picture's bands, claimed one at a time by the caller and the helpers.
struct Job {
    const handset::QvPicture* picture = nullptr;
    char* dst = nullptr;
    int size = 0;
    int height = 0;
    int bandRows = 0;
    int bands = 0;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};

    // Writes bands until none is left. The picture is touched only for a band claimed here,
    // and every band is claimed before the caller returns, so a helper that comes late finds
    // nothing to do and never reaches a picture that is gone.
    void Run() {
        for (int band = next.fetch_add(1); band < bands; band = next.fetch_add(1)) {
            const int first = band * bandRows;
            const int rows = band == bands - 1 ? height - first : bandRows;
            if (!picture->WriteRowsTo(dst, size, first, rows)) failed.store(true);
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == bands) done.notify_one();
        }
    }
};

class Pool {
public:
    Pool() {
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        const int helpers = std::clamp(cores - 1, 1, PictureBands::kHelpers);
        for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { Loop(); });
    }

    int Helpers() const { return static_cast<int>(threads_.size()); }

    void Offer(const std::shared_ptr<Job>& job, int helpers) {
        {
            std::lock_guard lock(mutex_);
            for (int i = 0; i < helpers; ++i) queue_.push_back(job);
        }
        if (helpers == 1)
            wake_.notify_one();
        else
            wake_.notify_all();
    }

private:
    void Loop() {
        base::NameThisThread("pad-bands");
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty(); });
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            job->Run();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::vector<std::thread> threads_;
};

// Never destroyed: a decode thread may still write a picture while the process exits, and
// the helpers wait on the pool's queue until the process is gone.
Pool& ThePool() {
    static Pool& pool = *new Pool;
    return pool;
}

}  // namespace

bool PictureBands::Write(const handset::QvPicture& picture, char* dst, int size) {
    const int height = picture.Height();
    if (height <= kBandRows || !picture.WritesRows()) return picture.WriteTo(dst, size);
    auto job = std::make_shared<Job>();
    job->picture = &picture;
    job->dst = dst;
    job->size = size;
    job->height = height;
    job->bandRows = kBandRows;
    job->bands = (height + kBandRows - 1) / kBandRows;
    Pool& pool = ThePool();
    pool.Offer(job, std::min(pool.Helpers(), job->bands - 1));
    job->Run();
    for (int done = job->done.load(std::memory_order_acquire); done < job->bands;
         done = job->done.load(std::memory_order_acquire))
        job->done.wait(done, std::memory_order_acquire);
    // A band that could not be written leaves the picture to be written whole.
    return !job->failed.load() || picture.WriteTo(dst, size);
}

}  // namespace ui
