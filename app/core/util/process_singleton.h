#pragma once

#include <atomic>
#include <memory>
#include <mutex>

// Holder of a process-wide object created on first use. Get is safe from any thread and
// costs one atomic load once the object exists. Reset exists for tests, which point the
// client's folders at temporary ones and need the next Get to build a fresh object; it
// must not run while another thread uses the object.
template <class T>
class ProcessSingleton {
 public:
  template <class Make>
  static T& Get(Make&& make) {
    if (T* existing = instance_.load(std::memory_order_acquire)) return *existing;
    std::lock_guard lock(mutex_);
    if (!holder_) {
      holder_ = make();
      instance_.store(holder_.get(), std::memory_order_release);
    }
    return *holder_;
  }

  static void Reset() {
    std::unique_ptr<T> old;
    {
      std::lock_guard lock(mutex_);
      instance_.store(nullptr, std::memory_order_release);
      old = std::move(holder_);
    }
  }

 private:
  inline static std::mutex mutex_;
  inline static std::atomic<T*> instance_{nullptr};
  inline static std::unique_ptr<T> holder_;
};
