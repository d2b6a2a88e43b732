#include "devices/tests/upload_test_env.h"
#include "devices/tests/window_double.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "core/util/digest.h"
#include "devices/upload_item.h"
#include "testsupport/prerequisite.h"
#include "ui/control/progress.h"
#include "ui_ext/error_text_box.h"
#include "ui_ext/msgbox.h"

namespace {

using devices_test::UploadTest;
using devices_test::WindowDouble;

class UploadFormTest : public UploadTest {
protected:
    void SetUp() override {
        UploadTest::SetUp();
        // Badging for names with "Tool" in them only: the rest are not APKs to the tool.
        SetPackagingToolPath(scratch.WriteScript("aapt", R"(case "$3" in *Tool*)
  echo "package: name='com.demo.tool' versionCode='7' versionName='1.7'"
  echo "application: label='My Tool' icon='res/i.png'";;
*) exit 1;;
esac)"));
    }
    UploadForm* Open() {
        ShowUploadForm(nullptr);
        driver->RunUntilIdle();
        return Registered();
    }
    static UploadForm* Registered() {
        return dynamic_cast<UploadForm*>(
            nim_comp::WindowsManager::GetInstance()->GetWindow(L"UploadForm", L"UploadForm"));
    }
    // Runs the UI until every file added so far has been read and applied.
    void WaitReads(UploadForm* form) {
        Drain(kThreadMisc);
        EXPECT_TRUE(driver->RunUntil([&] { return !form->GetLoadingBox() || !form->GetLoadingBox()->IsVisible(); }));
    }
    std::vector<std::wstring> Rows(UploadForm* form, const wchar_t* list, const wchar_t* label = nullptr) {
        std::vector<std::wstring> rows;
        auto* box = dynamic_cast<ui::ListBox*>(driver->Find(form, list));
        for (std::size_t i = 0; box && i < box->GetCount(); ++i) {
            ui::Control* row = box->GetItemAt(i);
            if (label) row = dynamic_cast<ui::Box*>(row)->FindSubControl(label);
            if (auto* text = dynamic_cast<ui::Label*>(row)) {
                rows.push_back(text->GetText());
            } else if (auto* box = dynamic_cast<ui::LabelBox*>(row)) {
                rows.push_back(box->GetText());
            } else {
                rows.push_back(L"?");
            }
        }
        return rows;
    }
    static std::vector<std::string> Names(const std::vector<std::shared_ptr<UploadInfo>>& infos) {
        std::vector<std::string> names;
        for (const auto& info : infos) names.push_back(info->fileName);
        return names;
    }
    std::wstring Wide(const std::filesystem::path& p) { return Utf8ToWide(p.string()); }
};

TEST_F(UploadFormTest, ChosenFilesAreNamedForTheService) {
    UploadForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(driver->Text(form, L"label_total"), L"已选择：0");
    EXPECT_TRUE(driver->IsVisible(form, L"page_tips"));

    const struct {
        std::string file;
        std::string fileName;
        bool isApk;
        std::string package;
    } cases[] = {
        {"My Game.APK", "my_game.apk", true, ""}, {"Game.apk (1)", "game.apk", true, ""},
        {"Notes.TXT", "notes.txt", false, ""},    {"Tool.bin", "tool.bin.apk", true, "com.demo.tool"},
        {"Bundle.XAPK", "bundle.xapk", true, ""}, {"set.apks", "set.apks", true, ""},
        {"split.apkm", "split.apkm", true, ""},
    };
    std::vector<std::filesystem::path> files;
    for (const auto& c : cases) files.push_back(scratch.Write(c.file, "bytes of " + c.file));

    ASSERT_TRUE(driver->Click(form, L"btn_open"));
    ASSERT_EQ(dialog->pending(), 1u);
    const os::OpenFileRequest request = dialog->request();
    EXPECT_EQ(request.title, "选择文件");
    EXPECT_NE(request.owner, 0u);
    EXPECT_TRUE(request.multiple);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].name, "安卓(*.apk)");
    EXPECT_EQ(request.filters[0].patterns, "*.apk");
    EXPECT_EQ(request.filters[1].name, "所以文件(*.*)");
    EXPECT_EQ(request.filters[1].patterns, "*.*");
    dialog->Choose(files);
    driver->RunUntilIdle();
    WaitReads(form);

    ASSERT_EQ(form->chosen().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& info = *form->chosen()[i];
        SCOPED_TRACE(cases[i].file);
        EXPECT_EQ(info.fileName, cases[i].fileName);
        EXPECT_EQ(info.isApk, cases[i].isApk);
        EXPECT_EQ(info.packageName, cases[i].package);
        EXPECT_EQ(info.localPath, Wide(files[i])) << "the path as given";
        EXPECT_EQ(info.fileMd5, GetFileMd5(files[i]));
        EXPECT_EQ(info.fileSize, static_cast<int>(("bytes of " + cases[i].file).size()));
        EXPECT_EQ(info.instanceCode, "");
        EXPECT_EQ(info.taskId, -1);
    }
    EXPECT_EQ(form->chosen()[3]->versionName, "1.7");
    EXPECT_EQ(form->chosen()[3]->label, "MyTool");
    EXPECT_EQ(driver->Text(form, L"label_total"), L"已选择：7");
    EXPECT_EQ(Rows(form, L"file_list").front(), L"my_game.apk");
    EXPECT_TRUE(driver->IsVisible(form, L"page_list"));

    // A cancelled dialog adds nothing.
    ASSERT_TRUE(driver->Click(form, L"btn_open"));
    dialog->Cancel();
    driver->RunUntilIdle();
    EXPECT_EQ(form->chosen().size(), std::size(cases));
}

// The chooser is the window's own: while it is open, 选择文件 (clicked again, or pressed
// with the keyboard) opens no second one; once it is answered, the button opens a new one.
TEST_F(UploadFormTest, OneFileChooserAtATime) {
    UploadForm* form = Open();
    ASSERT_NE(form, nullptr);
    const auto a = scratch.Write("a.txt", "a");
    ASSERT_TRUE(driver->Click(form, L"btn_open"));
    ASSERT_TRUE(driver->Click(form, L"btn_open"));
    ASSERT_TRUE(driver->Click(form, L"btn_open"));
    EXPECT_EQ(dialog->pending(), 1u) << "a second chooser over the first";
    dialog->Choose({a});
    driver->RunUntilIdle();
    WaitReads(form);
    EXPECT_EQ(form->chosen().size(), 1u);

    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "after a choice" : "after a cancel");
        ASSERT_TRUE(driver->Click(form, L"btn_open"));
        ASSERT_EQ(dialog->pending(), 1u) << "the button opens a chooser again";
        if (choose) {
            dialog->Choose({});
        } else {
            dialog->Cancel();
        }
        driver->RunUntilIdle();
        EXPECT_EQ(dialog->pending(), 0u);
    }
    ASSERT_TRUE(driver->Click(form, L"btn_open"));
    EXPECT_EQ(dialog->pending(), 1u);
    dialog->Cancel();
    driver->RunUntilIdle();
}

TEST_F(UploadFormTest, DropsAddInOrderAndRefuseWhatCannotGo) {
    UploadForm* form = Open();
    ASSERT_NE(form, nullptr);
    const auto a = scratch.Write("a.txt", "a");
    const auto shortcut = scratch.Write("link.lnk", "shortcut");
    const auto upperShortcut = scratch.Write("Link.LNK", "not a shortcut to us");
    const auto folder = scratch / "folder";
    std::filesystem::create_directory(folder);
    const auto big = scratch / "big.bin";
    { std::ofstream out(big, std::ios::binary); }
    std::filesystem::resize_file(big, std::uintmax_t{1} << 31);  // sparse: takes no room
    const auto c = scratch.Write("c.apk", "c");
    const std::wstring longName = std::wstring(300, L'x') + L".txt";

    // The queue page is shown: drops join the chosen files without a change of page.
    ASSERT_TRUE(driver->Click(form, L"tabitem_1"));
    ASSERT_TRUE(driver->DropFiles(
        form, {Wide(a), Wide(shortcut), Wide(folder), Wide(upperShortcut), Wide(scratch / "missing.txt"), Wide(big),
               Wide(c), Wide(scratch.path()) + L"/" + longName}));
    WaitReads(form);
    EXPECT_EQ(Names(form->chosen()), (std::vector<std::string>{"a.txt", "link.lnk", "c.apk"}));
    EXPECT_TRUE(driver->IsVisible(form, L"page_2"));
    // One box for the whole drop, naming every refused file under its reason.
    const auto boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->GetContent()->GetText(), L"文件不存在或无法读取：folder、missing.txt、" +
                                                     std::wstring(39, L'x') + L"…\n上传文件大小最大支持2GB：big.bin");
    boxes[0]->GetYesButton()->Activate();
    driver->RunUntilIdle();
    ASSERT_TRUE(driver->Click(form, L"tabitem_0"));
    EXPECT_EQ(driver->Text(form, L"label_total"), L"已选择：3");
    EXPECT_EQ(Rows(form, L"file_list"), (std::vector<std::wstring>{L"a.txt", L"link.lnk", L"c.apk"}));

    // The same file again, spelt otherwise or twice in one drop, is listed once; a missing
    // one dropped twice is named once per drop.
    const auto d = scratch.Write("d.txt", "d");
    ASSERT_TRUE(driver->DropFiles(form, {Wide(a), Wide(scratch.path()) + L"/./c.apk", Wide(d), Wide(d),
                                         Wide(scratch / "gone.txt"), Wide(scratch / "gone.txt")}));
    WaitReads(form);
    EXPECT_EQ(Names(form->chosen()), (std::vector<std::string>{"a.txt", "link.lnk", "c.apk", "d.txt"}));
    ASSERT_EQ(OpenBoxes().size(), 1u);
    EXPECT_EQ(OpenBoxes()[0]->GetContent()->GetText(), L"文件不存在或无法读取：gone.txt");
    OpenBoxes()[0]->GetYesButton()->Activate();
    driver->RunUntilIdle();
}

TEST_F(UploadFormTest, StartHandsTheFilesToTheQueueWhoseRowsFollowTheTasks) {
    UploadForm* form = Open();
    ASSERT_NE(form, nullptr);
    // Nothing chosen: only the queue page.
    ASSERT_TRUE(driver->Click(form, L"btn_upload"));
    EXPECT_TRUE(driver->IsSelected(form, L"tabitem_1"));
    EXPECT_TRUE(driver->IsVisible(form, L"page_2"));
    EXPECT_TRUE(Rows(form, L"upload_list").empty());

    Tick({"CPH-DEV-0001"});
    service.InjectFailure(devservice::kStoragePut, devservice::Failure::Delay(300));
    ASSERT_TRUE(driver->Click(form, L"tabitem_0"));
    ASSERT_TRUE(driver->DropFiles(form, {Wide(scratch.Write("One.txt", "1")), Wide(scratch.Write("two.txt", "2"))}));
    // Started from the keyboard while the files are still being read (the overlay keeps the
    // mouse off): both go.
    ASSERT_TRUE(driver->Find(form, L"btn_upload")->Activate());
    WaitReads(form);
    EXPECT_TRUE(form->chosen().empty());
    EXPECT_TRUE(driver->IsVisible(form, L"page_2"));
    EXPECT_EQ(Rows(form, L"upload_list", L"label_name"), (std::vector<std::wstring>{L"one.txt", L"two.txt"}));
    EXPECT_EQ(Rows(form, L"upload_list", L"label_progress"), (std::vector<std::wstring>{L"上传中", L"等待中"}));
    WaitIdle();
    EXPECT_EQ(Rows(form, L"upload_list", L"label_progress"), (std::vector<std::wstring>{L"已完成", L"已完成"}));
    EXPECT_EQ(Rows(form, L"upload_list", L"btn_again"), (std::vector<std::wstring>{L"上传完成", L"上传完成"}));
    auto* first =
        dynamic_cast<UploadItem*>(dynamic_cast<ui::ListBox*>(driver->Find(form, L"upload_list"))->GetItemAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(dynamic_cast<ui::Progress*>(first->FindSubControl(L"progress"))->GetValue(), 100);
    EXPECT_EQ(first->FindSubControl(L"ctl_img")->GetBkImage().file, L"upload/success.png");
    EXPECT_EQ(Bodies("/app/instance/file").front()["instanceCodes"], J(R"(["CPH-DEV-0001"])"));

    // A failed one reads as failed.
    service.InjectFailure("/app/instance/file", devservice::Failure::HttpStatus(500));
    ASSERT_TRUE(driver->Click(form, L"tabitem_0"));
    ASSERT_TRUE(driver->DropFiles(form, {Wide(scratch.Write("three.txt", "3"))}));
    WaitReads(form);
    ASSERT_TRUE(driver->Click(form, L"btn_upload"));
    WaitIdle();
    EXPECT_EQ(Rows(form, L"upload_list", L"label_progress").back(), L"上传失败");
    EXPECT_EQ(Rows(form, L"upload_list", L"btn_again").back(), L"登记失败") << "says which step failed";
}

TEST_F(UploadFormTest, HistoryAsksForTheWindowsPhonesAndShowsTheStatus) {
    WindowDouble* pad = WindowDouble::Open(L"PadDouble");
    ASSERT_NE(pad, nullptr);
    ShowPadUploadForm(pad->GetHWND(), "CPH-DEV-0001");
    driver->RunUntilIdle();
    UploadForm* padForm = Registered();
    ASSERT_NE(padForm, nullptr);
    EXPECT_FALSE(pad->IsWindowEnabled()) << "the phone window waits for its upload window";
    // The main window's upload command brings that window forward.
    ShowUploadForm(nullptr);
    driver->RunUntilIdle();
    EXPECT_EQ(Registered(), padForm);

    // Push a file for the history to list.
    ASSERT_TRUE(driver->DropFiles(padForm,
                                  {Wide(scratch.Write("Report.pdf", "pdf")), Wide(scratch.Write("Tool.bin", "tool"))}));
    WaitReads(padForm);
    ASSERT_TRUE(driver->Click(padForm, L"btn_upload"));
    WaitIdle();
    ASSERT_TRUE(driver->Click(padForm, L"tabitem_2"));
    DrainNet();
    EXPECT_EQ(Bodies("/app/instance/file/list").back(),
              J(R"({"instanceCodes":["CPH-DEV-0001"],"pageNum":1,"pageSize":100})"));
    // Newest first, still being handled; the next request finds them done.
    EXPECT_EQ(Rows(padForm, L"history_list", L"label_name"),
              (std::vector<std::wstring>{L"tool.bin.apk", L"report.pdf"}));
    EXPECT_EQ(Rows(padForm, L"history_list", L"btn_again"),
              (std::vector<std::wstring>{L"正在解析中...", L"上传中..."}));
    ASSERT_TRUE(driver->Click(padForm, L"tabitem_1"));
    ASSERT_TRUE(driver->Click(padForm, L"tabitem_2"));
    DrainNet();
    EXPECT_EQ(Rows(padForm, L"history_list", L"btn_again"), (std::vector<std::wstring>{L"安装成功", L"上传成功"}));
    EXPECT_EQ(Rows(padForm, L"history_list", L"label_device"), (std::vector<std::wstring>{L"云手机1", L"云手机1"}));
    EXPECT_EQ(service.apps().Apps("CPH-DEV-0001").back().packageName, "com.demo.tool") << "the APK joined the phone";
    padForm->Close();
    driver->RunUntilIdle();
    EXPECT_TRUE(pad->IsWindowEnabled());

    // The main window's: the ticked phones in list order, or null.
    UploadForm* form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Click(form, L"tabitem_2"));
    DrainNet();
    EXPECT_EQ(Bodies("/app/instance/file/list").back(), J(R"({"instanceCodes":null,"pageNum":1,"pageSize":100})"));
    Tick({"HS-DEV-0009", "CPH-DEV-0001"});
    ASSERT_TRUE(driver->Click(form, L"tabitem_1"));
    ASSERT_TRUE(driver->Click(form, L"tabitem_2"));
    DrainNet();
    EXPECT_EQ(Bodies("/app/instance/file/list").back(),
              J(R"({"instanceCodes":["CPH-DEV-0001","HS-DEV-0009"],"pageNum":1,"pageSize":100})"));

    // Every status the service may give.
    const char* rows = R"({"code":200,"msg":"ok","data":{"rows":[
        {"instanceName":"p","fileName":"a.apk","status":2},{"instanceName":"p","fileName":"a.txt","status":2},
        {"instanceName":"p","fileName":"a.xapk","status":3},{"instanceName":"p","fileName":"a.txt","status":3},
        {"instanceName":"p","fileName":"a.apks","status":0},{"instanceName":"p","fileName":"a.txt","status":0},
        {"instanceName":"p","fileName":"a.txt","status":1},{"instanceName":"p","fileName":"a.txt","status":7},
        {"instanceName":"p","fileName":"a.apkm","status":9}]}})";
    service.InjectFailure("/app/instance/file/list", devservice::Failure::RawBody(rows));
    ASSERT_TRUE(driver->Click(form, L"tabitem_1"));
    ASSERT_TRUE(driver->Click(form, L"tabitem_2"));
    DrainNet();
    EXPECT_EQ(Rows(form, L"history_list", L"btn_again"),
              (std::vector<std::wstring>{L"安装成功", L"上传成功", L"安装失败", L"安装失败", L"正在解析中...",
                                         L"上传中...", L"上传成功", L"", L"正在解析中..."}));
    EXPECT_EQ(Rows(form, L"history_list", L"ctl_img_1").size(), 9u);
    auto* list = dynamic_cast<ui::ListBox*>(driver->Find(form, L"history_list"));
    const wchar_t* pictures[] = {L"upload/success.png",
                                 L"upload/success.png",
                                 L"upload/pause.png",
                                 L"upload/pause.png",
                                 L"",
                                 L"upload/pause.png",
                                 L"upload/success.png",
                                 L"",
                                 L""};
    for (std::size_t i = 0; i < 9; ++i) {
        auto* row = dynamic_cast<ui::Box*>(list->GetItemAt(i));
        EXPECT_EQ(row->FindSubControl(L"ctl_img_1")->GetBkImage().file, pictures[i]) << i;
    }

    // A failed request: the service client's text, and the page keeps the rows it had.
    const struct {
        const char* what;
        devservice::Failure failure;
    } failures[] = {
        {"no answer", devservice::Failure::HttpStatus(502)},
        {"refused", devservice::Failure::ServiceCode(500, "查询失败")},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        const int errors = raised.at(static_cast<int>(AppEvent::ErrorMessage)).load();
        service.InjectFailure("/app/instance/file/list", f.failure);
        ASSERT_TRUE(driver->Click(form, L"tabitem_1"));
        ASSERT_TRUE(driver->Click(form, L"tabitem_2"));
        DrainNet();
        EXPECT_EQ(raised.at(static_cast<int>(AppEvent::ErrorMessage)).load(), errors + 1);
        EXPECT_EQ(Rows(form, L"history_list", L"btn_again").size(), 9u);
        EXPECT_EQ(Rows(form, L"history_list", L"btn_again").front(), L"安装成功");
    }
}

TEST_F(UploadFormTest, ARealApkIsReadByThePackagingTool) {
    if (!std::filesystem::exists("/usr/bin/aapt")) MISSING_PREREQUISITE("Debian's aapt");
    SetPackagingToolPath("/usr/bin/aapt");
    std::filesystem::create_directory(scratch / "src");
    scratch.Write("src/AndroidManifest.xml", R"(<manifest package="com.skylet.real"/>)");
    const auto apk = scratch / "Real Copy.bin";
    ASSERT_EQ(std::system(("/usr/bin/aapt package -f -M '" + (scratch / "src/AndroidManifest.xml").string() + "' -F '" +
                           apk.string() + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    const auto info = UploadForm::MakeRecord(UploadForm::ReadFileFacts(Wide(apk)));
    EXPECT_EQ(info->packageName, "com.skylet.real");
    EXPECT_EQ(info->fileName, "real_copy.bin.apk");
    EXPECT_TRUE(info->isApk);
    EXPECT_EQ(info->label, "") << "no application line, no label";
}

// The main window as far as failures go: it shows the service client's error texts as its
// own boxes, as the real one does.
class MainDouble : public WindowDouble {
public:
    MainDouble() : WindowDouble(L"MainDouble") {}
    ~MainDouble() override { EventBus::GetInstance().Unsubscribe(AppEvent::ErrorMessage, this); }
    void InitWindow() override { errors_.Subscribe(this); }
    static MainDouble* Open() {
        auto* window = new MainDouble();
        if (!window->RegisterAndCreate(nullptr, L"MainDouble", ui::WS_CAPTION, 0)) {
            delete window;
            return nullptr;
        }
        window->ShowWindow();
        return window;
    }

private:
    ErrorTextBox errors_;
};

// A failed upload's box is the upload window's own: over it (not over the main window,
// which it would hide behind), and once answered the upload window is in front of the
// window that owns it. For the main window's upload window and a phone window's alike.
TEST_F(UploadFormTest, AnUploadFailureIsABoxOfTheUploadWindow) {
    MainDouble* main = MainDouble::Open();
    ASSERT_NE(main, nullptr);
    WindowDouble* pad = WindowDouble::Open(L"PadDouble");
    ASSERT_NE(pad, nullptr);
    driver->RunUntilIdle();
    const struct {
        const char* what;
        std::function<void()> open;
        ui::HWND owner;
    } cases[] = {
        {"main window's", [&] { ShowUploadForm(main->GetHWND()); }, main->GetHWND()},
        {"phone window's", [&] { ShowPadUploadForm(pad->GetHWND(), "CPH-DEV-0001"); }, pad->GetHWND()},
    };
    Tick({"CPH-DEV-0001"});
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        driver->RunUntilIdle();
        UploadForm* form = Registered();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetParentHWND(), c.owner) << "the upload window has no owner";
        service.InjectFailure("/app/instance/file", devservice::Failure::HttpStatus(500));
        ASSERT_TRUE(driver->DropFiles(form, {Wide(scratch.Write("fail" + std::to_string(n++) + ".txt", "f"))}));
        WaitReads(form);
        ASSERT_TRUE(driver->Click(form, L"btn_upload"));
        WaitIdle();
        ASSERT_TRUE(driver->RunUntil([] { return !OpenBoxes().empty(); }));
        driver->RunUntilIdle();
        ASSERT_EQ(OpenBoxes().size(), 1u) << "one box for one failure";
        nim_comp::MsgBox* box = OpenBoxes()[0];
        EXPECT_EQ(box->GetContent()->GetText(), L"网络错误，请检查网络重试");
        EXPECT_EQ(box->GetParentHWND(), form->GetHWND()) << "the box is not the upload window's";
        box->GetYesButton()->Activate();
        driver->RunUntilIdle();
        EXPECT_TRUE(OpenBoxes().empty());
        EXPECT_EQ(ui::GetActiveWindow(), form->GetHWND()) << "the upload window fell behind";
        const std::vector<ui::Window*> stack = ui::GetAllWindows();  // top first
        const auto at = [&](ui::HWND hwnd) {
            return std::find_if(stack.begin(), stack.end(), [&](ui::Window* w) { return w->GetHWND() == hwnd; });
        };
        EXPECT_LT(at(form->GetHWND()), at(c.owner)) << "the upload window is under its owner";
        form->Close();
        driver->RunUntilIdle();
    }
}

// An empty file is done with a full bar like any other; a failed one shows a failure's
// picture, not the waiting one's (a pause sign).
TEST_F(UploadFormTest, QueueRowsShowAFullBarWhenDoneAndAFailureMarkWhenFailed) {
    UploadForm* form = Open();
    ASSERT_NE(form, nullptr);
    Tick({"CPH-DEV-0001"});
    ASSERT_TRUE(driver->DropFiles(form, {Wide(scratch.Write("empty.txt", ""))}));
    WaitReads(form);
    ASSERT_EQ(form->chosen().size(), 1u);
    ASSERT_TRUE(driver->Click(form, L"btn_upload"));
    WaitIdle();
    driver->RunUntilIdle();
    service.InjectFailure("/app/instance/file", devservice::Failure::HttpStatus(500));
    ASSERT_TRUE(driver->Click(form, L"tabitem_0"));
    ASSERT_TRUE(driver->DropFiles(form, {Wide(scratch.Write("failing.txt", "x"))}));
    WaitReads(form);
    ASSERT_TRUE(driver->Click(form, L"btn_upload"));
    WaitIdle();
    driver->RunUntilIdle();
    ui_ext_test::AnswerOpenMsgBoxes(*driver);

    auto* list = dynamic_cast<ui::ListBox*>(driver->Find(form, L"upload_list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2u);
    const struct {
        const wchar_t* state;
        const wchar_t* status;
        int bar;
        const wchar_t* picture;
    } rows[] = {
        {L"已完成", L"上传完成", 100, L"upload/success.png"},
        {L"上传失败", L"登记失败", 100, L"upload/failed.png"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        auto* row = dynamic_cast<UploadItem*>(list->GetItemAt(i));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(dynamic_cast<ui::Label*>(row->FindSubControl(L"label_progress"))->GetText(), rows[i].state);
        EXPECT_EQ(dynamic_cast<ui::Label*>(row->FindSubControl(L"btn_again"))->GetText(), rows[i].status);
        auto* bar = dynamic_cast<ui::Progress*>(row->FindSubControl(L"progress"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetValue(), rows[i].bar);
        EXPECT_EQ(row->FindSubControl(L"ctl_img")->GetBkImage().file, rows[i].picture);
    }
    // The failure's picture is in the skin, drawn as an icon that is not the pause sign.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(SKYLET_RES_DIR) / "themes/default/upload/failed.png"));
}

}  // namespace
