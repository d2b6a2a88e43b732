#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devices/upload_info.h"
#include "ui/base/weak_callback.h"

// The process-wide queue that pushes files to cloud phones, one task at a time in the
// order queued: it asks the service whether a file with the task's MD5 is stored already,
// uploads it to object storage when not (on the transfer thread), then registers the
// stored file for the task's phones. It outlives every window and sign-out; tasks are
// never removed. Every change of a task is announced as AppEvent::UploadProgress on the
// UI thread with the address of a shared pointer to the task.
//
// A task that cannot go on ends in state UploadInfo::kFailed and the next one is taken
// up: a failed check, transfer or registration, or a registration for another signed-in
// user than the one who queued it (then nothing is sent). A failed transfer is never
// registered. A failed task keeps its reason in `error`, the log gets a line naming the
// task, its file and the reason, and a failure the service client has not already shown
// (a transfer, a change of account) is raised as AppEvent::ErrorMessage. Everything but the transfer and the service
// calls runs on the UI thread.
class UploadTaskManager {
public:
    using Task = std::shared_ptr<UploadInfo>;

    static UploadTaskManager& GetInstance();

    // Queues the tasks in order, each with the next task id and the signed-in user as its
    // owner; starts the first when the queue is idle.
    void AddTasks(const std::vector<Task>& tasks);
    // Every task taken up so far, in order; queued ones join when the queue takes them up.
    const std::vector<Task>& GetTasks() const { return tasks_; }
    bool IsBusy() const { return busy_; }

    // Tests: forget every task (the id counter goes on).
    void ResetForTesting();

private:
    UploadTaskManager() = default;

    void ProcessNext();
    void CheckFileMd5(const Task& task);
    void UploadToOss(const Task& task);
    void RegisterFile(const Task& task, const std::string& url);
    // `shown`: the service client has already told the user (its common error text).
    void Fail(const Task& task, const std::wstring& reason, const std::string& detail, bool shown);
    static void Notify(const Task& task);

    std::vector<Task> tasks_;
    std::vector<Task> pending_;
    int current_ = -1;
    bool busy_ = false;
    nbase::WeakCallbackFlag guard_;  // posted continuations; cancelled only by tests
};

// The object key of an uploaded file: "files/apk/<date>/pc_upload_<label>_<md5>.<ext>",
// or without "<label>_" when the label is empty. In label and ext every character but a
// letter (any script), a digit, "_", "-" and "." becomes "_", so the key stays in its folder.
std::string UploadObjectKey(std::string_view date, std::string_view label, std::string_view md5, std::string_view ext);
