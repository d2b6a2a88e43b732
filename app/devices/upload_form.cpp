#include "devices/upload_form.h"

#include <json/value.h>

#include <mutex>
#include <system_error>

#include "base/text_convert.h"
#include "core/util/apk_badging.h"
#include "core/util/digest.h"
#include "core/model/event_bus.h"
#include "core/net/json_parse.h"
#include "core/threads/thread_id.h"
#include "core/model/user_data.h"
#include "core/net/json_fields.h"
#include "devices/device_request.h"
#include "devices/dialog_form.h"
#include "devices/upload_item.h"
#include "devices/upload_task_manager.h"
#include "os/file_dialog.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/control/option.h"
#include "ui/control/tab_box.h"
#include "ui_ext/msgbox.h"

namespace {

constexpr const wchar_t* kClassName = L"UploadForm";

std::mutex g_dialog_mutex;
std::shared_ptr<os::FileDialog> g_dialog;

std::shared_ptr<os::FileDialog> FileDialog() {
    std::lock_guard lock(g_dialog_mutex);
    if (!g_dialog) g_dialog = os::CreateDesktopFileDialog();
    return g_dialog;
}

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The part after the last "."; empty when there is none.
template <class S>
S AfterLastDot(const S& text) {
    const auto dot = text.rfind('.');
    return dot == S::npos ? S() : text.substr(dot + 1);
}

bool IsApkExtension(const std::string& ext) { return ext == "apk" || ext == "xapk" || ext == "apkm" || ext == "apks"; }

// One file however its path was spelt ("a//b/./c" and "a/b/c" alike).
std::wstring SamePathKey(const std::wstring& path) {
    return Utf8ToWide(std::filesystem::path(WideToUtf8(path)).lexically_normal().string());
}

// The name a refusal shows: the last part of the path, a very long one shortened.
std::wstring ShownName(const std::wstring& path) {
    constexpr std::size_t kLongest = 40;
    std::wstring name = path;
    while (name.size() > 1 && (name.back() == L'/' || name.back() == L'\\')) name.pop_back();
    if (const std::size_t slash = name.find_last_of(L"/\\"); slash != std::wstring::npos) name.erase(0, slash + 1);
    if (name.size() > kLongest) name = name.substr(0, kLongest - 1) + L"…";
    return name;
}

// "<reason>：a、b、c" with at most ten names, then how many more.
std::wstring RefusalLine(const std::wstring& reason, const std::vector<std::wstring>& names) {
    constexpr std::size_t kShown = 10;
    std::wstring line = reason + L"：";
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) line += (i ? L"、" : L"") + names[i];
    if (names.size() > kShown) line += L" 等" + std::to_wstring(names.size()) + L"个文件";
    return line;
}

}  // namespace

UploadForm::UploadForm() = default;

UploadForm::UploadForm(std::string instanceCode) : instanceCode_(std::move(instanceCode)) {}

UploadForm::~UploadForm() {
    EventBus::GetInstance().Unsubscribe(AppEvent::UploadProgress, this);
    StopShowingFailures();
}

std::wstring UploadForm::GetWindowClassName() const { return kClassName; }

std::wstring UploadForm::RegistryId() const { return kClassName; }

void UploadForm::SetFileDialog(std::shared_ptr<os::FileDialog> dialog) {
    std::lock_guard lock(g_dialog_mutex);
    g_dialog = std::move(dialog);
}

void UploadForm::SetUpControls() {
    AttachCaptionButtons();
    DragAcceptFiles(true);
    tabbox_ = dynamic_cast<ui::TabBox*>(FindControl(L"tabbox"));
    tabbox_sub_file_ = dynamic_cast<ui::TabBox*>(FindControl(L"tabbox_sub_file"));
    label_total_ = dynamic_cast<ui::Label*>(FindControl(L"label_total"));
    file_list_ = dynamic_cast<ui::ListBox*>(FindControl(L"file_list"));
    upload_list_ = dynamic_cast<ui::ListBox*>(FindControl(L"upload_list"));
    history_list_ = dynamic_cast<ui::ListBox*>(FindControl(L"history_list"));
    for (int i = 0; i < 3; ++i) {
        tabs_[i] = dynamic_cast<ui::Option*>(FindControl(L"tabitem_" + std::to_wstring(i)));
        if (!tabs_[i]) continue;
        tabs_[i]->AttachSelect(ToWeakCallback([this, i](ui::EventArgs*) {
            ShowPage(i);
            if (i == 0) RefreshFileList();
            if (i == 1) RefreshUploadList();
            if (i == 2) RequestHistory();
            return true;
        }));
    }
    if (auto* open = FindControl(L"btn_open")) {
        open->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            OpenFileDialog();
            return true;
        }));
    }
    if (auto* upload = FindControl(L"btn_upload")) {
        upload->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            StartUpload();
            return true;
        }));
    }
    if (tabs_[0]) tabs_[0]->Selected(true, false);
    ShowPage(0);
    RefreshFileList();

    auto event = std::make_shared<Event>();
    event->owner = this;
    auto changed = ToWeakCallback([this](const std::shared_ptr<UploadInfo>& task) { OnTaskChanged(task); });
    event->callback = [changed](void* param) {
        std::shared_ptr<UploadInfo> task = *EventBus::ParamPointer<std::shared_ptr<UploadInfo>>(param);
        nbase::TaskThreads::Post(kThreadUI, [changed, task] { changed(task); });
    };
    EventBus::GetInstance().Subscribe(AppEvent::UploadProgress, event);
    failureViewer_ = UploadTaskManager::GetInstance().AddFailureViewer(
        instanceCode_, ToWeakCallback([this](const std::wstring& text) { ShowFailureBox(text); }));
}

void UploadForm::ShowFailureBox(const std::wstring& text) {
    if (failureBoxOpen_ || IsDestroyed()) return;
    failureBoxOpen_ = true;
    auto closed = ToWeakCallback([this](MsgBoxResult) { failureBoxOpen_ = false; });
    if (!OpenMsgBox(GetHWND(), closed, text, L"提示", L"STRING_OK", true, L"", false)) failureBoxOpen_ = false;
}

void UploadForm::StopShowingFailures() {
    if (failureViewer_ == 0) return;
    UploadTaskManager::GetInstance().RemoveFailureViewer(failureViewer_);
    failureViewer_ = 0;
}

ui::LRESULT UploadForm::ProcessWindowMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) {
    if (msg == ui::WM_DROPFILES && wparam) {
        for (const std::wstring& path : *reinterpret_cast<const std::vector<std::wstring>*>(wparam)) {
            // Shortcuts are not files to push.
            if (AfterLastDot(path) == L"lnk") continue;
            AddFile(1, path);
        }
    }
    return WindowEx::ProcessWindowMessage(msg, wparam, lparam, handled);
}

ui::LRESULT UploadForm::OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) {
    EventBus::GetInstance().Unsubscribe(AppEvent::UploadProgress, this);
    StopShowingFailures();
    return WindowEx::OnClose(msg, wparam, lparam, handled);
}

void UploadForm::ShowPage(int index) {
    if (tabbox_) tabbox_->SelectItem(index);
}

void UploadForm::OpenFileDialog() {
    if (choosing_) return;
    os::OpenFileRequest request;
    request.owner = reinterpret_cast<os::WindowId>(GetHWND());
    request.title = "选择文件";  // what the window's button says
    request.multiple = true;
    request.filters.push_back(os::FileFilter{"安卓(*.apk)", "*.apk"});
    request.filters.push_back(os::FileFilter{"所以文件(*.*)", "*.*"});
    auto chosen = ToWeakCallback([this](std::vector<std::wstring> paths) {
        choosing_ = false;
        if (paths.empty()) {
            AddFile(0, {});
            return;
        }
        for (std::wstring& path : paths) AddFile(1, std::move(path));
    });
    choosing_ = true;
    FileDialog()->ShowOpen(request, [chosen](os::DesktopError, std::vector<std::filesystem::path> paths) {
        std::vector<std::wstring> wide;
        for (const auto& path : paths) wide.push_back(Utf8ToWide(path.string()));
        nbase::TaskThreads::Post(kThreadUI, [chosen, wide] { chosen(wide); });
    });
}

UploadForm::FileFacts UploadForm::ReadFileFacts(const std::wstring& path) {
    FileFacts facts;
    facts.path = path;
    const std::filesystem::path file(WideToUtf8(path));
    std::error_code error;
    facts.regular = std::filesystem::is_regular_file(file, error);
    if (!facts.regular) return facts;
    const auto size = std::filesystem::file_size(file, error);
    if (error) return facts;
    facts.size = static_cast<std::int64_t>(size);
    if (facts.size >= kMaxFileSize) return facts;  // refused; not worth reading
    facts.md5 = GetFileMd5(file);
    facts.badging = ReadApkBadging(file);
    return facts;
}

std::shared_ptr<UploadInfo> UploadForm::MakeRecord(const FileFacts& facts) {
    auto info = std::make_shared<UploadInfo>();
    info->localPath = facts.path;
    const std::string utf8 = WideToUtf8(facts.path);
    const std::size_t slash = utf8.find_last_of("/\\");
    info->fileName = LowerAscii(slash == std::string::npos ? utf8 : utf8.substr(slash + 1));
    info->fileSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(facts.size));
    info->fileMd5 = facts.md5;
    info->badging = facts.badging;
    info->packageName = GetBadgingValue(facts.badging, "package", "name");
    info->versionName = GetBadgingValue(facts.badging, "package", "versionName");
    info->label = GetBadgingValue(facts.badging, "application:", "label=");
    std::replace(info->fileName.begin(), info->fileName.end(), ' ', '_');
    std::erase(info->label, ' ');
    for (const char* ext : {".apks", ".apkm", ".xapk", ".apk"}) {
        const std::size_t at = info->fileName.rfind(ext);
        if (at == std::string::npos) continue;
        // Anything behind the extension (a numbered copy's suffix) goes.
        info->fileName.resize(at + std::char_traits<char>::length(ext));
        info->isApk = true;
        return info;
    }
    if (!info->packageName.empty()) {
        info->fileName += ".apk";
        info->isApk = true;
    }
    return info;
}

void UploadForm::AddFile(int ok, std::wstring path) {
    if (ok != 1) {
        RefreshFileList();
        return;
    }
    // A file already chosen, or being read, is listed once however often it is added.
    const std::wstring key = SamePathKey(path);
    if (!adding_.insert(key).second) return;
    if (tabbox_sub_file_) tabbox_sub_file_->SelectItem(0);
    // Reading a large file takes seconds: the misc thread reads in add order, and the
    // window applies each result in that order under its loading overlay.
    ++readsPending_;
    ShowLoading(true);
    auto read = ToWeakCallback([this](const FileFacts& facts) { OnFileRead(facts); });
    auto work = [read, path] {
        FileFacts facts = ReadFileFacts(path);
        nbase::TaskThreads::Post(kThreadUI, [read, facts] { read(facts); });
    };
    if (!nbase::TaskThreads::Post(kThreadMisc, work)) work();
}

void UploadForm::OnFileRead(const FileFacts& facts) {
    if (--readsPending_ == 0) ShowLoading(false);
    if (!facts.regular || facts.size < 0 || (facts.md5.empty() && facts.size < kMaxFileSize)) {
        unreadable_.push_back(ShownName(facts.path));
        adding_.erase(SamePathKey(facts.path));  // may be mended and added again
    } else if (facts.size >= kMaxFileSize) {
        tooLarge_.push_back(ShownName(facts.path));
        adding_.erase(SamePathKey(facts.path));
    } else {
        std::shared_ptr<UploadInfo> info = MakeRecord(facts);
        info->instanceCode = instanceCode_;
        chosen_.push_back(std::move(info));
    }
    // Files added together are refused together: one box names them all.
    if (readsPending_ == 0 && (!unreadable_.empty() || !tooLarge_.empty())) {
        std::wstring text;
        if (!unreadable_.empty()) text = RefusalLine(L"文件不存在或无法读取", unreadable_);
        if (!tooLarge_.empty())
            text += (text.empty() ? L"" : L"\n") + RefusalLine(L"上传文件大小最大支持2GB", tooLarge_);
        unreadable_.clear();
        tooLarge_.clear();
        OpenMsgBox(GetHWND(), nullptr, text, L"系统提示", L"STRING_OK", true, L"", false);
    }
    RefreshFileList();
    if (readsPending_ == 0 && startWhenRead_) {
        startWhenRead_ = false;
        StartUpload();
    }
}

void UploadForm::RefreshFileList() {
    if (label_total_) label_total_->SetText(L"已选择：" + std::to_wstring(chosen_.size()));
    if (!file_list_) return;
    file_list_->RemoveAll();
    for (const auto& info : chosen_) {
        auto* row = new ui::ListContainerElement();
        row->SetClass(L"listitem");
        row->SetFixedHeight(30);
        row->SetTextPadding(ui::UiRect(6, 0, 6, 0));
        row->SetText(Utf8ToWide(info->fileName));
        file_list_->Add(row);
    }
}

void UploadForm::StartUpload() {
    if (readsPending_ > 0) {
        // Every file added before the click goes with it.
        startWhenRead_ = true;
        return;
    }
    if (!chosen_.empty()) UploadTaskManager::GetInstance().AddTasks(chosen_);
    chosen_.clear();
    adding_.clear();
    if (tabbox_sub_file_) tabbox_sub_file_->SelectItem(1);
    for (int i = 0; i < 3; ++i) {
        if (tabs_[i]) tabs_[i]->Selected(i == 1, false);
    }
    ShowPage(1);
    RefreshUploadList();
}

void UploadForm::RefreshUploadList() {
    if (!upload_list_) return;
    upload_list_->RemoveAll();
    for (const auto& task : UploadTaskManager::GetInstance().GetTasks()) {
        UploadItem* row = UploadItem::Create(UploadItem::kQueueLayout);
        if (!row) return;
        upload_list_->Add(row);
        row->Fill(task);
        row->SetFixedHeight(30);
    }
}

void UploadForm::OnTaskChanged(const std::shared_ptr<UploadInfo>& task) {
    if (!upload_list_) return;
    const std::wstring id = std::to_wstring(task->taskId);
    for (std::size_t i = 0; i < upload_list_->GetCount(); ++i) {
        auto* row = dynamic_cast<UploadItem*>(upload_list_->GetItemAt(i));
        if (row && row->GetUserDataText() == id) {
            row->Fill(task);
            return;
        }
    }
}

void UploadForm::RequestHistory() {
    Json::Value codes(Json::arrayValue);
    if (!instanceCode_.empty()) {
        codes.append(instanceCode_);
    } else {
        const UserData& data = UserData::GetInstance();
        for (const std::string& code : data.orderedCodes) {
            auto pad = data.padInfos.find(code);
            if (pad != data.padInfos.end() && pad->second && pad->second->ticked) codes.append(code);
        }
    }
    Json::Value body(Json::objectValue);
    body["instanceCodes"] = codes.empty() ? Json::Value() : codes;
    body["pageNum"] = 1;
    body["pageSize"] = 100;
    RequestForForm<UploadForm>(*this, "/app/instance/file/list", "POST", CompactJson(body), &OnHistoryReply);
}

void UploadForm::OnHistoryReply(const Json::Value& reply, const PostToForm<UploadForm>& post) {
    std::vector<UploadInfo> rows;
    const Json::Value& list = JsonMember(JsonMember(reply, "data"), "rows");
    if (list.isArray()) {
        for (const Json::Value& r : list) {
            if (!r.isObject()) continue;
            UploadInfo row;
            row.id = JsonInt64(r["id"]);
            row.userId = JsonInt64(r["userId"]);
            row.instanceCode = JsonText(r["instanceCode"]);
            row.instanceName = JsonText(r["instanceName"]);
            row.serverTaskId = JsonInt64(r["taskId"]);
            row.fileName = JsonText(r["fileName"]);
            row.iconUrl = JsonText(r["iconUrl"]);
            row.state = static_cast<int>(JsonInt64(r["status"]));
            row.msg = JsonText(r["msg"]);
            row.createTime = JsonText(r["createTime"]);
            row.updateTime = JsonText(r["updateTime"]);
            row.isApk = IsApkExtension(AfterLastDot(row.fileName));
            rows.push_back(std::move(row));
        }
    }
    post([rows = std::move(rows)](UploadForm& form) {
        form.history_ = rows;
        form.FillHistoryList();
    });
}

void UploadForm::FillHistoryList() {
    if (!history_list_) return;
    history_list_->RemoveAll();
    for (const UploadInfo& info : history_) {
        UploadItem* row = UploadItem::Create(UploadItem::kHistoryLayout);
        if (!row) return;
        history_list_->Add(row);
        row->FillHistory(info);
        row->SetFixedHeight(30);
    }
}

void ShowUploadForm(ui::HWND mainWindow) {
    auto* manager = nim_comp::WindowsManager::GetInstance();
    if (auto* open = manager->GetWindow(kClassName, kClassName)) {
        open->ActivateWindow();
        return;
    }
    // Owned, so the window system keeps it above the main window (after a box over either
    // too); not modal, so the main window stays usable.
    auto* form = new UploadForm();
    if (!form->RegisterAndCreate(mainWindow, form->GetWindowClassName(), kDialogStyle, 0)) {
        delete form;
        return;
    }
    form->CenterWindow();
    form->ShowWindow();
    form->ActivateWindow();
}

ui::HWND ShowPadUploadForm(ui::HWND padWindow, const std::string& instanceCode) {
    auto* form = new UploadForm(instanceCode);
    return ShowDialogForm(form, padWindow) ? form->GetHWND() : nullptr;
}
