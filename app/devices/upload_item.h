#pragma once

#include <memory>

#include "devices/upload_info.h"
#include "ui/control/list_box.h"

// One row of the upload window's queue page ("formDeck/upload_item1.xml") or history page
// ("formDeck/history_item.xml"). A queue row keeps its task and carries the task id as its
// user data, by which the window finds it when the task changes.
class UploadItem : public ui::ListContainerElement {
public:
    static constexpr const wchar_t* kQueueLayout = L"formDeck/upload_item1.xml";
    static constexpr const wchar_t* kHistoryLayout = L"formDeck/history_item.xml";

    // A row built from its layout; null when the layout cannot be read.
    static UploadItem* Create(const wchar_t* layout);

    // Queue row: name, bar, state text and picture of the task.
    void Fill(const std::shared_ptr<UploadInfo>& task);
    // History row: phone, name and the service's status.
    void FillHistory(const UploadInfo& row);

    int taskId() const { return task_ ? task_->taskId : -1; }

private:
    std::shared_ptr<UploadInfo> task_;
};
