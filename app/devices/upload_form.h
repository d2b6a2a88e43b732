#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "devices/device_request.h"
#include "devices/upload_info.h"
#include "ui/comp/window_ex.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/control/option.h"
#include "ui/control/tab_box.h"

namespace os {
class FileDialog;
}

// The upload window: the user adds files by dropping them on it or through the file
// dialog, each file's size, MD5 and badging are read off the UI thread in add order,
// "开始上传" hands the chosen files to the upload queue, the queue page follows the tasks
// and the history page shows the service's record of past uploads. One phone is the
// target of a window opened from its phone window; the phones ticked in the main list
// that of the main window's.
//
// A file is refused when it is missing, unreadable, not a regular file or 2^31 bytes or
// more; the files refused of those added together are named in one box. A file already
// chosen is not added again. localPath keeps the path as given; only the file name sent to the
// service is lower-cased. A failure of the queue's work for the window's phones is the
// window's own box.
class UploadForm : public nim_comp::WindowEx {
public:
    static constexpr std::int64_t kMaxFileSize = std::int64_t{1} << 31;

    UploadForm();  // for the ticked phones
    explicit UploadForm(std::string instanceCode);
    ~UploadForm() override;

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"upload_form.xml"; }
    void InitWindow() override { SetUpControls(); }
    ui::LRESULT ProcessWindowMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;
    ui::LRESULT OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;

    void SetUpControls();
    // ok 1: the file at `path` is read (off the UI thread) and joins the chosen files;
    // anything else only refreshes the file list.
    void AddFile(int ok, std::wstring path);
    void RefreshFileList();
    void RefreshUploadList();
    void RequestHistory();
    // Net thread: reads the history rows of the reply and posts them to the window, which
    // takes them as its history and fills the history page.
    static void OnHistoryReply(const Json::Value& reply, const PostToForm<UploadForm>& post);
    void FillHistoryList();
    void StartUpload();

    const std::vector<std::shared_ptr<UploadInfo>>& chosen() const { return chosen_; }
    const std::string& instanceCode() const { return instanceCode_; }

    // The file dialog every upload window uses (the desktop's unless replaced).
    static void SetFileDialog(std::shared_ptr<os::FileDialog> dialog);

    // What is read of a file off the UI thread, in add order.
    struct FileFacts {
        std::wstring path;
        bool regular = false;
        std::int64_t size = -1;
        std::string md5;
        std::string badging;
    };
    static FileFacts ReadFileFacts(const std::wstring& path);
    // The chosen-file record of a read file (the naming steps), without the window's target.
    static std::shared_ptr<UploadInfo> MakeRecord(const FileFacts& facts);

private:
    void OpenFileDialog();
    void OnFileRead(const FileFacts& facts);
    void OnTaskChanged(const std::shared_ptr<UploadInfo>& task);
    // A failed upload of this window's phones, as this window's own box (one at a time).
    void ShowFailureBox(const std::wstring& text);
    void StopShowingFailures();
    void ShowPage(int index);

    std::string instanceCode_;
    std::vector<std::shared_ptr<UploadInfo>> chosen_;
    std::vector<UploadInfo> history_;
    // Every chosen file and every one being read, by SamePathKey.
    std::set<std::wstring> adding_;
    // The names refused since the last box, shown together once every read has ended.
    std::vector<std::wstring> unreadable_;
    std::vector<std::wstring> tooLarge_;
    int readsPending_ = 0;
    bool startWhenRead_ = false;
    // The window's file chooser is open: the chooser is not modal to the window, so 选择文件
    // (clicked, or Enter on the focused button) must not open another over it.
    bool choosing_ = false;
    int failureViewer_ = 0;  // 0: none
    bool failureBoxOpen_ = false;

    ui::TabBox* tabbox_ = nullptr;
    ui::TabBox* tabbox_sub_file_ = nullptr;
    ui::Label* label_total_ = nullptr;
    ui::ListBox* file_list_ = nullptr;
    ui::ListBox* upload_list_ = nullptr;
    ui::ListBox* history_list_ = nullptr;
    ui::Option* tabs_[3] = {};
};

// The main window's opener: brings the registered upload window to the front, else opens
// one for the ticked phones, owned by the main window (so it stays above it) but not
// holding it.
void ShowUploadForm(ui::HWND mainWindow);
// A phone window's opener: a new window for its phone each time, owned by the phone window,
// which stays disabled until it closes. The window opened, or null.
ui::HWND ShowPadUploadForm(ui::HWND padWindow, const std::string& instanceCode);
