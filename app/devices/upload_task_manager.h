#pragma once

#include <atomic>
#include <chrono>
#include <functional>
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
// registered. A failed task keeps its reason in `error` and the log gets a line naming the
// task, its file and the reason. What the user is told (the service client's text, or
// "文件上传失败：..." for a transfer or a change of account) is a box of the open upload
// window for the task's phones (AddFailureViewer); with none open it is raised as
// AppEvent::ErrorMessage.
//
// A stored file whose registration failed is kept, with its registration, in the user's
// data folder ("upload_registrations.json") until it is registered: a later run lists it
// as failed (Restore). A registration that got no answer (no reply, an HTTP failure) is
// sent again, as it was first sent, 15 s later, then at doubling waits up to kRetryMaxDelay,
// while its user is signed in, until the service answers; an answer that refuses it ends the
// trying and the task stays failed. Everything but the transfer and the service calls runs
// on the UI thread.
class UploadTaskManager {
public:
    using Task = std::shared_ptr<UploadInfo>;

    static UploadTaskManager& GetInstance();

    // The waits before the tries of a registration that got no answer: the first, doubled
    // after each try that got none, up to the longest.
    static constexpr std::chrono::milliseconds kRetryFirstDelay{std::chrono::seconds(15)};
    static constexpr std::chrono::milliseconds kRetryMaxDelay{std::chrono::minutes(5)};

    // Once per process, with the user's data folder in place: lists the stored files whose
    // registration failed in an earlier run as failed tasks and tries those that got no
    // answer again.
    void Restore();

    // Shows the failures of the tasks for `instanceCode` (empty: the ticked phones) as
    // boxes of an upload window; the one added last of a target shows them. UI thread.
    using FailureViewer = std::function<void(const std::wstring& text)>;
    int AddFailureViewer(std::string instanceCode, FailureViewer show);
    void RemoveFailureViewer(int id);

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
    // Sends the task's registration; `retry`: a later try of one that got no answer.
    void SendRegistration(const Task& task, bool retry);
    void OnRegistrationFailed(const Task& task, bool retry, const std::wstring& text, bool answered);
    void ScheduleRetry();
    void RetryRegistrations();
    // The failed registrations as the user's data folder keeps them.
    void SaveFailedRegistrations() const;
    // `box`: what the user is told (empty: nothing).
    void Fail(const Task& task, const std::wstring& reason, const std::string& detail, const std::wstring& box);
    void ShowFailure(const Task& task, const std::wstring& text);
    static void Notify(const Task& task);

    struct Viewer {
        int id;
        std::string instanceCode;
        FailureViewer show;
    };

    std::vector<Task> tasks_;
    std::vector<Task> pending_;
    int current_ = -1;
    bool busy_ = false;
    // Failed registrations, oldest first (kept across runs); those that got no answer are
    // tried again.
    std::vector<Task> unregistered_;
    std::vector<Task> awaitingRetry_;
    int retryAttempts_ = 0;
    bool retryScheduled_ = false;
    bool retrying_ = false;
    bool restored_ = false;
    std::vector<Viewer> viewers_;
    int nextViewerId_ = 0;
    nbase::WeakCallbackFlag guard_;  // posted continuations; cancelled only by tests
};

// The object key of an uploaded file: "files/apk/<date>/pc_upload_<label>_<md5>.<ext>",
// or without "<label>_" when the label is empty. In label and ext every character but a
// letter (any script), a digit, "_", "-" and "." becomes "_", so the key stays in its folder.
std::string UploadObjectKey(std::string_view date, std::string_view label, std::string_view md5, std::string_view ext);
