#include "devices/upload_item.h"

#include "base/text_convert.h"
#include "ui/control/label.h"
#include "ui/control/progress.h"
#include "ui/resource/global_manager.h"

namespace {

constexpr const wchar_t* kSuccessPicture = L"upload/success.png";
constexpr const wchar_t* kPausePicture = L"upload/pause.png";
constexpr const wchar_t* kFailedPicture = L"upload/failed.png";

const wchar_t* QueueStateText(int state) {
    switch (state) {
        case UploadInfo::kWaiting:
            return L"等待中";
        case UploadInfo::kUploading:
            return L"上传中";
        case UploadInfo::kDone:
            return L"已完成";
        case UploadInfo::kFailed:
            return L"上传失败";
        default:
            return L"";
    }
}

}  // namespace

UploadItem* UploadItem::Create(const wchar_t* layout) {
    auto* row = new UploadItem();
    if (!ui::GlobalManager::Instance().FillBox(row, layout)) {
        delete row;
        return nullptr;
    }
    return row;
}

void UploadItem::Fill(const std::shared_ptr<UploadInfo>& task) {
    task_ = task;
    SetUserDataText(std::to_wstring(task->taskId));
    if (auto* name = dynamic_cast<ui::Label*>(FindSubControl(L"label_name"))) name->SetText(Utf8ToWide(task->fileName));
    if (auto* bar = dynamic_cast<ui::Progress*>(FindSubControl(L"progress"))) bar->SetValue(task->progress);
    if (auto* state = dynamic_cast<ui::Label*>(FindSubControl(L"label_progress"))) {
        state->SetText(QueueStateText(task->state));
    }
    const bool done = task->state == UploadInfo::kDone;
    const bool failed = task->state == UploadInfo::kFailed;
    if (ui::Control* picture = FindSubControl(L"ctl_img")) {
        picture->SetBkImage(done ? kSuccessPicture : failed ? kFailedPicture : kPausePicture);
    }
    if (auto* status = dynamic_cast<ui::Label*>(FindSubControl(L"btn_again"))) {
        // A failed task says why where the others say how far they got.
        const bool said = failed && !task->error.empty();
        status->SetText(done ? L"上传完成" : said ? task->error : L"未完成");
        status->SetToolTipText(said ? task->error : L"");
    }
}

void UploadItem::FillHistory(const UploadInfo& row) {
    if (auto* device = dynamic_cast<ui::Label*>(FindSubControl(L"label_device"))) {
        device->SetText(Utf8ToWide(row.instanceName));
    }
    if (auto* name = dynamic_cast<ui::Label*>(FindSubControl(L"label_name"))) name->SetText(Utf8ToWide(row.fileName));
    const wchar_t* picture = nullptr;  // null: the skin's own
    const wchar_t* text = L"";
    if (row.state == 2) {
        picture = kSuccessPicture;
        text = row.isApk ? L"安装成功" : L"上传成功";
    } else if (row.state == 3) {
        picture = kPausePicture;
        text = L"安装失败";
    } else if (row.isApk) {
        text = L"正在解析中...";
    } else if (row.state == 0) {
        picture = kPausePicture;
        text = L"上传中...";
    } else if (row.state == 1) {
        picture = kSuccessPicture;
        text = L"上传成功";
    }
    if (ui::Control* img = FindSubControl(L"ctl_img_1"); img && picture) img->SetBkImage(picture);
    if (auto* status = dynamic_cast<ui::Label*>(FindSubControl(L"btn_again"))) status->SetText(text);
}
