#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "account/info_form.h"
#include "account/tests/account_test_env.h"
#include "core/util/digest.h"
#include "core/net/curl_request.h"
#include "core/net/http_client.h"
#include "devservice/static_pictures.h"
#include "core/util/util_time.h"
#include "os/file_dialog.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/test_pki.h"
#include "core/store/user_settings.h"
#include "ui/control/combo.h"
#include "ui/control/tab_box.h"
#include "ui/core/clipboard.h"

namespace {

using namespace account_test;

TEST(AvatarObjectKey, TakesAPlainExtensionFromTheFileNameOnly) {
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {
        {"/home/u/me.png", "files/image/20261217/abc.png"},   {"/home/u/me.PNG", "files/image/20261217/abc.PNG"},
        {"/home/u/pics.v2/me", "files/image/20261217/abc."},  {"/home/u/me", "files/image/20261217/abc."},
        {"/home/u/me.tar.gz", "files/image/20261217/abc.gz"}, {"/home/u/me.p-g", "files/image/20261217/abc."},
        {"/home/u/me.", "files/image/20261217/abc."},
    };
    for (const Case& c : cases) EXPECT_EQ(AvatarObjectKey(c.path, "abc", "20261217"), c.key) << c.path;
}

class InfoFormTest : public AccountWindowTest {
protected:
    void SetUp() override {
        AccountWindowTest::SetUp();
        user = SignIn(kDemo, kDemoPassword);
        main = OpenMain();
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override {
        InfoForm::SetFileDialog(nullptr);
        AccountWindowTest::TearDown();
    }

    InfoForm* OpenInfo() {
        EXPECT_TRUE(driver->Click(main, L"box_avatar"));
        InfoForm* info = Form<InfoForm>(L"InfoForm");
        EXPECT_NE(info, nullptr);
        return info;
    }
    // The number-change page, whose option the skin ships hidden.
    void ShowPhoneOption(InfoForm* info) {
        driver->Find(info, L"option_phone")->SetVisible(true);
        driver->RunUntilIdle();
        ASSERT_TRUE(driver->Click(info, L"option_phone"));
    }
    static int Page(InfoForm* info, const wchar_t* name) {
        return dynamic_cast<ui::TabBox*>(info->FindControl(name))->GetCurSel();
    }
    // Signed out: the sign-in window in place of the main window and this one.
    bool SignedOut() {
        return driver->RunUntil([&] { return Login() != nullptr && Main() == nullptr; }) &&
               Form<InfoForm>(L"InfoForm") == nullptr;
    }

    UserRecord user;
    MainForm* main = nullptr;
};

TEST_F(InfoFormTest, ShowsTheUserAndSavesAChangedNicknameOnly) {
    EXPECT_EQ(driver->Text(main, L"label_nickname"), L"演示账号");
    InfoForm* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(main->IsWindowEnabled());
    EXPECT_EQ(Page(info, L"tabbox"), 0);
    EXPECT_EQ(driver->Text(info, L"rich_nickname"), L"演示账号");
    EXPECT_EQ(driver->Text(info, L"btn_userID"), L"10001");
    EXPECT_EQ(driver->Text(info, L"rich_old_phone"), L"13800138000");
    EXPECT_EQ(dynamic_cast<ui::HttpImage*>(info->FindControl(L"ctl_avatar"))->GetImageUrl(),
              Utf8ToWide(service.base_url() + "/static/avatar-demo.png"));
    EXPECT_FALSE(driver->IsVisible(info, L"option_phone"));

    ASSERT_TRUE(driver->Click(info, L"btn_save"));  // unchanged: closes, sends nothing
    EXPECT_EQ(Form<InfoForm>(L"InfoForm"), nullptr);
    EXPECT_TRUE(main->IsWindowEnabled());
    DrainNet();
    EXPECT_EQ(Sent("/app/user/update"), 0u);

    // A refused name is sent again on the next save.
    info = OpenInfo();
    SetText(info, L"rich_nickname", L"");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(driver->Click(info, L"btn_save"));
        DrainNet();
        EXPECT_EQ(Sent("/app/user/update"), static_cast<std::size_t>(attempt));
        EXPECT_EQ(TakeBox().first, L"昵称不能为空");
        ASSERT_EQ(Form<InfoForm>(L"InfoForm"), info);
        // The account window still holds the main window after the box over it closed.
        EXPECT_FALSE(main->IsWindowEnabled());
    }
    ASSERT_TRUE(driver->Click(main, L"box_avatar"));
    int infos = 0;
    for (ui::Window* w : ui::GetAllWindows()) infos += dynamic_cast<InfoForm*>(w) && !w->IsDestroyed() ? 1 : 0;
    EXPECT_EQ(infos, 1);
    const std::string avatar = service.base_url() + "/static/avatar-demo.png";
    EXPECT_EQ(Bodies("/app/user/update")[0],
              R"({"avatar":")" + avatar + R"(","isCamera":0,"isFull":0,"isMic":0,"isVoice":1,"nickName":"","sex":0})");

    for (const wchar_t* name : {L"新昵称", L"又一个"}) {
        SetText(info, L"rich_nickname", name);
        ASSERT_TRUE(driver->Click(info, L"btn_save"));
        DrainNet();
        EXPECT_EQ(driver->Text(main, L"label_nickname"), name);
        EXPECT_EQ(ConfigManager::GetInstance().GetUserRecord().nickName, WideToUtf8(name));
        UserRecord row;
        ASSERT_TRUE(UserDB::GetInstance().GetUser(kDemo, row));
        EXPECT_EQ(row.nickName, WideToUtf8(name));
        EXPECT_EQ(row.md5pwd, user.md5pwd);
        ASSERT_EQ(Form<InfoForm>(L"InfoForm"), info);
    }
    ASSERT_TRUE(driver->Click(info, L"btn_save"));  // the accepted name is the unchanged one now
    EXPECT_EQ(Form<InfoForm>(L"InfoForm"), nullptr);

    // The id is copied once per click however often the page was shown again.
    info = OpenInfo();
    ui::GetClipboard().SetText(L"");
    ASSERT_TRUE(driver->Click(info, L"btn_userID"));
    EXPECT_EQ(ui::GetClipboard().GetText(), L"10001");
    EXPECT_EQ(TakeBox(), std::make_pair(std::wstring(L"用户ID已复制到剪切板"), std::wstring(L"系统提示")));
    EXPECT_TRUE(OpenBoxes().empty());
}

// The service's refusal of a save is the account window's own box: over it, holding it, so
// a click on the window cannot hide the box nor send another save while it is open; once
// it closes the window is in front again.
TEST_F(InfoFormTest, TheRefusalOfAnEmptyNicknameIsABoxOfTheAccountWindow) {
    InfoForm* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    SetText(info, L"rich_nickname", L"");
    ASSERT_TRUE(driver->Click(info, L"btn_save"));
    DrainNet();
    ASSERT_TRUE(driver->RunUntil([] { return OpenBoxes().size() == 1; }));
    nim_comp::MsgBox* box = OpenBoxes()[0];
    EXPECT_EQ(box->GetContent()->GetText(), L"昵称不能为空");
    EXPECT_EQ(box->GetParentHWND(), info->GetHWND()) << "owned by the main window instead";
    EXPECT_FALSE(info->IsWindowEnabled());

    SetText(info, L"rich_nickname", L"新昵称");
    driver->Click(info, L"btn_save");
    DrainNet();
    EXPECT_EQ(Sent("/app/user/update"), 1u) << "a save was sent while the box was open";

    EXPECT_EQ(TakeBox().first, L"昵称不能为空");
    EXPECT_TRUE(info->IsWindowEnabled());
    EXPECT_EQ(ui::GetActiveWindow(), info->GetHWND());
    EXPECT_FALSE(main->IsWindowEnabled()) << "the account window still holds the main window";
    ASSERT_TRUE(driver->Click(info, L"btn_save"));
    DrainNet();
    EXPECT_EQ(Sent("/app/user/update"), 2u);
    EXPECT_EQ(driver->Text(main, L"label_nickname"), L"新昵称");
}

class InfoFormStorageTest : public InfoFormTest {
protected:
    void SetUp() override {
        InfoFormTest::SetUp();
        devservice::Options options;
        options.cert_file = testsupport::TestPki::Get().cert_file;
        options.key_file = testsupport::TestPki::Get().key_file;
        // Its buckets under "localhost:<port>", so that the pictures' addresses reach it by
        // name, as a picture control loads them.
        options.storage_port = 0;
        storage = std::make_unique<devservice::Service>(options);
        ASSERT_TRUE(storage->Start());
        const std::string host = storage->storage_host();
        ASSERT_EQ(host.rfind("localhost:", 0), 0u) << host;
        objstore::ClientConfiguration config;
        config.caFile = testsupport::TestPki::Get().ca_file.string();
        config.connectTo = "127.0.0.1:" + host.substr(std::strlen("localhost:"));
        HttpClient::GetInstance().SetStorageConfiguration(config);
        old_curl = CurlRequest::GetSettings();
        CurlRequest::Settings curl = old_curl;
        curl.ca_file = testsupport::TestPki::Get().ca_file;
        CurlRequest::SetSettings(curl);
        for (ThreadId id : {kThreadHttp, kThreadHttpImage1, kThreadHttpImage2}) {
            auto worker = std::make_unique<MiscThread>(id, std::string(ThreadName(id)));
            ASSERT_TRUE(worker->Start());
            workers.push_back(std::move(worker));
        }
        dialog = std::make_shared<os::RecordingFileDialog>();
        InfoForm::SetFileDialog(dialog);
    }
    void TearDown() override {
        InfoFormTest::TearDown();
        CurlRequest::SetSettings(old_curl);
        HttpClient::GetInstance().SetStorageConfiguration({});
        HttpClient::GetInstance().ParseStsToken(Json::Value());
        storage->Stop();
    }
    void Credentials(const std::string& securityToken) {
        const devservice::StorageCredentials c = storage->IssueCredentials();
        Json::Value reply(Json::objectValue);
        reply["code"] = 200;
        reply["data"]["accessKeyId"] = c.access_key_id;
        reply["data"]["accessKeySecret"] = c.access_key_secret;
        reply["data"]["securityToken"] = securityToken.empty() ? c.security_token : securityToken;
        reply["data"]["host"] = c.host;
        reply["data"]["bucket"] = c.bucket;
        HttpClient::GetInstance().ParseStsToken(reply);
    }
    // Chooses the file in the avatar's dialog and waits for the transfer thread to finish.
    void Choose(InfoForm* info, const std::filesystem::path& file) {
        ASSERT_TRUE(driver->Click(info, L"ctl_avatar"));
        ASSERT_EQ(dialog->pending(), 1u);
        EXPECT_EQ(dialog->request().title, "选择头像");
        EXPECT_NE(dialog->request().owner, 0u);
        EXPECT_FALSE(dialog->request().multiple);
        EXPECT_EQ(dialog->request().filters.size(), 1u);
        EXPECT_EQ(dialog->request().filters[0].name, "图像文件(*.png)");
        EXPECT_EQ(dialog->request().filters[0].patterns, "*.png");
        dialog->Choose({file});
        driver->RunUntilIdle();
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ready = done->get_future();
        ASSERT_TRUE(nbase::TaskThreads::Post(kThreadHttp, [done] { done->set_value(); }));
        ASSERT_TRUE(
            driver->RunUntil([&] { return ready.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                             std::chrono::seconds(20)));
        driver->RunUntilIdle();
        DrainNet();
    }

    // The picture an avatar control shows: the skin's, or the cached copy of its address.
    static std::wstring Shown(ui::Window* window) {
        return dynamic_cast<ui::HttpImage*>(window->FindControl(L"ctl_avatar"))->GetBkImage().file;
    }
    bool Shows(ui::Window* window, const std::string& url) {
        const std::wstring cached = ui::HttpImage::CacheFileFor(Utf8ToWide(url)).wstring();
        return driver->RunUntil([&] { return Shown(window) == cached; }, std::chrono::seconds(10));
    }

    std::unique_ptr<devservice::Service> storage;
    CurlRequest::Settings old_curl;
    std::shared_ptr<os::RecordingFileDialog> dialog;
    testsupport::ScratchDir scratch;
};

TEST_F(InfoFormStorageTest, AChosenPictureIsUploadedAndBecomesTheAvatar) {
    const std::filesystem::path file = scratch.path() / "pics.v1" / "me.png";
    std::filesystem::create_directories(file.parent_path());
    const std::string png = devservice::MakeSolidPng(4, 4, 0xFF2080C0u);
    std::ofstream(file, std::ios::binary) << png;
    const std::string key = "files/image/" + GetDateString() + "/" + GetFileMd5(file) + ".png";
    InfoForm* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(Shows(info, service.base_url() + "/static/avatar-demo.png")) << WideToUtf8(Shown(info));

    // Refused credentials: nothing stored, no profile update, and the user is told.
    Credentials("not-a-token");
    Choose(info, file);
    EXPECT_EQ(Sent("/app/user/update"), 0u);
    EXPECT_FALSE(storage->GetObject(key));
    EXPECT_EQ(TakeBox().first.rfind(L"头像上传失败：", 0), 0u);

    // A file that cannot be read starts no upload.
    Credentials("");
    Choose(info, scratch.path() / "missing.png");
    EXPECT_EQ(Sent("/app/user/update"), 0u);
    EXPECT_EQ(TakeBox().first, L"头像上传失败：文件无法读取");
    EXPECT_EQ(AvatarFailureText({"NoCredentials", "", 0}), L"头像上传失败：存储凭证无效");
    EXPECT_EQ(AvatarFailureText({"CredentialsUnavailable", "", 0}), L"头像上传失败：存储凭证获取失败");

    Choose(info, file);
    EXPECT_EQ(storage->GetObject(key), png);
    EXPECT_TRUE(OpenBoxes().empty());
    const std::string url = "https://" + storage->bucket() + "." + storage->storage_host() + "/" + key;
    ASSERT_EQ(Sent("/app/user/update"), 1u);
    EXPECT_NE(Bodies("/app/user/update")[0].find(R"("avatar":")" + url + "\""), std::string::npos);
    EXPECT_EQ(ConfigManager::GetInstance().GetUserRecord().avatar, url);
    UserRecord row;
    ASSERT_TRUE(UserDB::GetInstance().GetUser(kDemo, row));
    EXPECT_EQ(row.avatar, url);
    // The picture itself is shown, in the window and in the main window's header, and again
    // in the window opened anew.
    EXPECT_TRUE(Shows(info, url)) << WideToUtf8(Shown(info));
    EXPECT_TRUE(Shows(main, url)) << WideToUtf8(Shown(main));
    ASSERT_TRUE(driver->Click(info, L"btn_save"));
    ASSERT_EQ(Form<InfoForm>(L"InfoForm"), nullptr);
    info = OpenInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(Shows(info, url)) << WideToUtf8(Shown(info));

    // A choice that arrives after the window closed is dropped.
    ASSERT_TRUE(driver->Click(info, L"ctl_avatar"));
    ASSERT_TRUE(driver->Click(info, L"btn_cancel"));
    dialog->Choose({file});
    driver->RunUntilIdle();
    DrainNet();
    EXPECT_EQ(Sent("/app/user/update"), 1u);
}

TEST_F(InfoFormStorageTest, SavingWhileTheAvatarUploadsClosesTheWindowOnceItIsSaved) {
    const std::filesystem::path file = scratch.path() / "me.png";
    const std::string png = devservice::MakeSolidPng(4, 4, 0xFFC02080u);
    std::ofstream(file, std::ios::binary) << png;
    const std::string url = "https://" + storage->bucket() + "." + storage->storage_host() + "/files/image/" +
                            GetDateString() + "/" + GetFileMd5(file) + ".png";
    InfoForm* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    // "保存" with the nickname unchanged, while the transfer thread has not sent the picture yet.
    auto saveDuringUpload = [&] {
        std::promise<void> release;
        std::shared_future<void> gate = release.get_future().share();
        EXPECT_TRUE(nbase::TaskThreads::Post(kThreadHttp, [gate] { gate.wait(); }));
        EXPECT_TRUE(driver->Click(info, L"ctl_avatar"));
        dialog->Choose({file});
        driver->RunUntilIdle();
        EXPECT_TRUE(driver->Click(info, L"btn_save"));
        const bool open = Form<InfoForm>(L"InfoForm") == info;
        release.set_value();
        return open;
    };

    // A refused upload says why and leaves the window open.
    Credentials("not-a-token");
    EXPECT_TRUE(saveDuringUpload()) << "closed with the avatar on its way";
    ASSERT_TRUE(driver->RunUntil([&] { return !OpenBoxes().empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(TakeBox().first.rfind(L"头像上传失败：", 0), 0u);
    ASSERT_EQ(Form<InfoForm>(L"InfoForm"), info);
    EXPECT_EQ(Sent("/app/user/update"), 0u);

    Credentials("");
    EXPECT_TRUE(saveDuringUpload()) << "closed with the avatar on its way";
    ASSERT_TRUE(driver->RunUntil([&] { return Form<InfoForm>(L"InfoForm") == nullptr; }, std::chrono::seconds(20)));
    DrainNet();
    EXPECT_EQ(storage->GetObject(url.substr(url.find("files/image/"))), png);
    EXPECT_EQ(ConfigManager::GetInstance().GetUserRecord().avatar, url);
    EXPECT_TRUE(Shows(main, url)) << WideToUtf8(Shown(main));
    EXPECT_TRUE(main->IsWindowEnabled());
    EXPECT_TRUE(OpenBoxes().empty());
}

TEST_F(InfoFormTest, PasswordPageSetsOrChangesThePassword) {
    // Opened for the password page: page 2 at once, the check already sent.
    InfoForm* info = ShowInfoForm(main, true);
    ASSERT_NE(info, nullptr);
    driver->RunUntilIdle();
    EXPECT_EQ(Page(info, L"tabbox"), 2);
    EXPECT_TRUE(driver->IsSelected(info, L"option_password"));
    DrainNet();
    EXPECT_EQ(Sent("/app/user/check/password"), 1u);
    EXPECT_TRUE(info->has_password());

    ASSERT_TRUE(driver->Click(info, L"btn_save_password"));
    EXPECT_EQ(TakeBox().first, L"请输入您的密码");
    EXPECT_TRUE(OpenBoxes().empty());
    SetText(info, L"rich_new_password", L"Fresh2025");
    ASSERT_TRUE(driver->Click(info, L"btn_save_password"));
    EXPECT_EQ(TakeBox().first, L"请输入验证码");
    DrainNet();
    EXPECT_EQ(Sent("/app/modify/password"), 0u);

    // A changed password signs out at once.
    ASSERT_TRUE(driver->Click(info, L"btn_sms_code"));
    DrainNet();
    EXPECT_EQ(Bodies("/app/sendCode").back(), R"({"businessType":"passwordLogin","mobile":"13800138000"})");
    SetText(info, L"rich_sms_code", L"246810");
    ASSERT_TRUE(driver->Click(info, L"btn_save_password"));
    DrainNet();
    EXPECT_EQ(Bodies("/app/modify/password").back(),
              R"({"code":"246810","password":"Fresh2025","phoneNumber":"13800138000","type":2})");
    ASSERT_TRUE(SignedOut());
    EXPECT_EQ(StorageManager::GetInstance().GetString("token", ""), "");
    EXPECT_FALSE(service.accounts().AccountOfToken(user.token));
}

TEST_F(InfoFormTest, AFirstPasswordIsConfirmedAndClosesTheWindow) {
    // An account made by a code sign-in has no password.
    const std::string fresh = "13700000009";
    service.accounts().Handle("/app/sendCode", "POST", "", R"({"mobile":"13700000009","businessType":"login"})");
    auto answer =
        service.accounts().Handle("/app/mobileLogin", "POST", "", R"({"mobile":"13700000009","code":"246810"})");
    ASSERT_TRUE(answer && answer->code == 200);
    Json::Value reply(Json::objectValue);
    reply["data"] = answer->data;
    UserRecord record;
    ParseLoginData(record, reply);
    ConfigManager::GetInstance().SetCurrentUser(record);

    InfoForm* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(driver->Click(info, L"option_password"));
    DrainNet();
    EXPECT_FALSE(info->has_password());
    ASSERT_TRUE(driver->Click(info, L"btn_sms_code"));
    SetText(info, L"rich_new_password", L"First2025");
    SetText(info, L"rich_sms_code", L"246810");
    DrainNet();
    ASSERT_TRUE(driver->Click(info, L"btn_save_password"));
    DrainNet();
    EXPECT_EQ(Bodies("/app/modify/password").back(),
              R"({"code":"246810","password":"First2025","phoneNumber":"13700000009","type":1})");
    ASSERT_EQ(Form<InfoForm>(L"InfoForm"), info);
    EXPECT_EQ(TakeBox(), std::make_pair(std::wstring(L"设置密码成功！"), std::wstring(L"提示")));
    EXPECT_EQ(Form<InfoForm>(L"InfoForm"), nullptr);
    EXPECT_EQ(Main(), main);
}

TEST_F(InfoFormTest, HasAPasswordIsABooleanOrOneAndZero) {
    InfoForm* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    struct Case {
        const char* data;
        bool has;
    } cases[] = {{"true", true}, {"0", false}, {"1", true}, {"false", false}, {"1", true}, {"null", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        service.InjectFailure(
            "/app/user/check/password",
            devservice::Failure::RawBody(std::string(R"({"code":200,"msg":"","data":)") + c.data + "}"));
        ASSERT_TRUE(driver->Click(info, L"option_user"));
        ASSERT_TRUE(driver->Click(info, L"option_password"));
        DrainNet();
        EXPECT_EQ(info->has_password(), c.has);
    }
}

TEST_F(InfoFormTest, SettingsHeldInMemoryOutliveASignOut) {
    ASSERT_TRUE(driver->SelectComboItem(main, L"combo_screen_view", 3));
    ASSERT_EQ(UserSettings::GetInstance().viewScale, 3);
    InfoForm* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(driver->Click(info, L"btn_logout"));
    TakeBox();
    ASSERT_TRUE(SignedOut());
    // Stored at the sign-out, so that ending the program at the sign-in window keeps them.
    EXPECT_EQ(StorageManager::GetInstance().Read().GetInt("view_scale", -1), 3);

    LoginForm* login = Login();
    ASSERT_TRUE(driver->Click(login, L"btn_password_type"));
    SetText(login, L"edit_account", Utf8ToWide(kDemo));
    SetText(login, L"edit_password", Utf8ToWide(kDemoPassword));
    ASSERT_TRUE(driver->Click(login, L"btn_login_password"));
    DrainNet();
    ASSERT_TRUE(driver->RunUntil([&] { return Main() != nullptr && Login() == nullptr; }));
    DrainNet();
    EXPECT_EQ(UserSettings::GetInstance().viewScale, 3);
    auto* combo = dynamic_cast<ui::Combo*>(Main()->FindControl(L"combo_screen_view"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCurSel(), 3);
}

TEST_F(InfoFormTest, NumberChangeNeedsBothCodesAndSignsOut) {
    InfoForm* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    ShowPhoneOption(info);
    EXPECT_EQ(Page(info, L"tabbox"), 1);
    EXPECT_EQ(Page(info, L"tabbox_sub"), 0);
    ASSERT_TRUE(driver->Click(info, L"btn_next"));
    EXPECT_EQ(TakeBox().first, L"请输入验证码");

    ASSERT_TRUE(driver->Click(info, L"btn_old_code"));
    EXPECT_EQ(driver->Text(info, L"btn_old_code"), L"重新发送(60s)");
    DrainNet();
    EXPECT_EQ(Bodies("/app/sendCode").back(), R"({"businessType":"checkChangePhone","mobile":"13800138000"})");
    SetText(info, L"rich_old_code", L"246810");
    ASSERT_TRUE(driver->Click(info, L"btn_next"));
    DrainNet();
    EXPECT_EQ(Bodies("/app/user/checkChangePhone").back(), R"({"code":"246810"})");
    EXPECT_EQ(Page(info, L"tabbox_sub"), 1);
    EXPECT_FALSE(info->ticket().empty());
    // The running countdown gave its button back.
    EXPECT_EQ(driver->Text(info, L"btn_new_code"), L"发送验证码");

    const std::size_t codes = Sent("/app/sendCode");
    for (const wchar_t* button : {L"btn_new_code", L"btn_bind"}) {
        SCOPED_TRACE(WideToUtf8(button));
        SetText(info, L"rich_new_phone", L"1370000000");
        ASSERT_TRUE(driver->Click(info, button));
        EXPECT_EQ(TakeBox().first, L"请输入新的手机号码");
    }
    // A twelfth digit does not fit in the field.
    SetText(info, L"rich_new_phone", L"");
    ASSERT_TRUE(driver->Type(info, L"rich_new_phone", L"137000000055"));
    EXPECT_EQ(driver->Text(info, L"rich_new_phone"), L"13700000005");
    SetText(info, L"rich_new_phone", L"13700000005");
    ASSERT_TRUE(driver->Click(info, L"btn_bind"));
    EXPECT_EQ(TakeBox().first, L"请输入手机验证码");
    DrainNet();
    EXPECT_EQ(Sent("/app/sendCode"), codes);
    EXPECT_EQ(Sent("/app/user/changePhone"), 0u);

    ASSERT_TRUE(driver->Click(info, L"btn_new_code"));
    EXPECT_FALSE(driver->IsEnabled(info, L"btn_new_code"));
    DrainNet();
    EXPECT_EQ(Bodies("/app/sendCode").back(), R"({"businessType":"changePhone","mobile":"13700000005"})");
    SetText(info, L"rich_new_code", L"246810");
    const std::string ticket = info->ticket();
    ASSERT_TRUE(driver->Click(info, L"btn_bind"));
    DrainNet();
    EXPECT_EQ(Bodies("/app/user/changePhone").back(),
              R"({"code":"246810","mobile":"13700000005","ticket":")" + ticket + "\"}");
    ASSERT_TRUE(SignedOut());
    EXPECT_FALSE(service.accounts().AccountOfToken(user.token));
}

TEST_F(InfoFormTest, OneCountdownAtATimeOnTheTestClock) {
    InfoForm* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(driver->Click(info, L"option_password"));
    ASSERT_TRUE(driver->Click(info, L"btn_sms_code"));
    driver->Advance(std::chrono::seconds(1));
    ASSERT_TRUE(driver->RunUntil([&] { return driver->Text(info, L"btn_sms_code") == L"重新发送(59s)"; },
                                 std::chrono::seconds(10)));

    // The number page starts over: the password page's button is given back.
    ShowPhoneOption(info);
    EXPECT_EQ(driver->Text(info, L"btn_sms_code"), L"发送验证码");
    EXPECT_TRUE(driver->IsEnabled(info, L"btn_sms_code"));
    ASSERT_TRUE(driver->Click(info, L"btn_old_code"));
    for (int second = 1; second < 60; ++second) {
        driver->Advance(std::chrono::seconds(1));
        const std::wstring want = L"重新发送(" + std::to_wstring(60 - second) + L"s)";
        ASSERT_TRUE(
            driver->RunUntil([&] { return driver->Text(info, L"btn_old_code") == want; }, std::chrono::seconds(10)))
            << second;
    }
    EXPECT_EQ(driver->Text(info, L"btn_sms_code"), L"发送验证码");
    driver->Advance(std::chrono::seconds(1));
    ASSERT_TRUE(driver->RunUntil([&] { return driver->IsEnabled(info, L"btn_old_code"); }, std::chrono::seconds(10)));
    EXPECT_EQ(driver->Text(info, L"btn_old_code"), L"发送验证码");

    // Starting on another button restores the running one at once.
    ASSERT_TRUE(driver->Click(info, L"btn_old_code"));
    ASSERT_TRUE(driver->Click(info, L"option_password"));
    ASSERT_TRUE(driver->Click(info, L"btn_sms_code"));
    EXPECT_EQ(driver->Text(info, L"btn_old_code"), L"发送验证码");
    EXPECT_TRUE(driver->IsEnabled(info, L"btn_old_code"));
    EXPECT_EQ(driver->Text(info, L"btn_sms_code"), L"重新发送(60s)");
}

TEST_F(InfoFormTest, SignOutAsksFirst) {
    InfoForm* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    for (bool close : {false, true}) {
        ASSERT_TRUE(driver->Click(info, L"btn_logout"));
        std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->GetContent()->GetText(), L"是否需要退出当前账号");
        EXPECT_EQ(boxes[0]->GetYesButton()->GetText(), L"确定");
        EXPECT_EQ(boxes[0]->GetNoButton()->GetText(), L"取消");
        DeclineBox(close);
        driver->RunUntilIdle();
        EXPECT_EQ(Main(), main);
        EXPECT_EQ(Form<InfoForm>(L"InfoForm"), info);
    }
    ASSERT_TRUE(driver->Click(info, L"btn_logout"));
    TakeBox();
    ASSERT_TRUE(SignedOut());
    EXPECT_EQ(Login()->mode(), 0);
}

}  // namespace
