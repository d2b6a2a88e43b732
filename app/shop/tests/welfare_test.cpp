// The welfare check at set-up (account lock, password prompt, page), the captcha window and
// the grant, against the service stand-in.
#include "promo_test_env.h"

#include <fstream>

#include "devservice/welfare_routes.h"
#include "os/named_lock.h"
#include "shop/verify_form.h"
#include "shop/welfare.h"
#include "testsupport/child_process.h"
#include "testsupport/scratch_dir.h"
#include "ui/control/richedit.h"

namespace {

using promo_test::PromoTest;

TEST(WelfareRulesTest, TypesPagesIdsAndBase64) {
    const std::pair<int, int> pages[] = {{0, 1}, {1, 0}, {2, 2}, {3, 3}, {4, -1}, {-1, -1}};
    for (const auto& [type, page] : pages) EXPECT_EQ(WelfarePage(type), page) << type;

    const std::pair<std::string, bool> ids[] = {{"cap-1", true},
                                                {"A_z-09", true},
                                                {"", false},
                                                {std::string(64, 'a'), true},
                                                {std::string(65, 'a'), false},
                                                {"../x", false},
                                                {"a/b", false},
                                                {"a\\b", false},
                                                {"c:x", false},
                                                {"..", false},
                                                {"a b", false}};
    for (const auto& [id, ok] : ids) EXPECT_EQ(IsCaptchaId(id), ok) << id;

    const std::pair<std::string, std::optional<std::string>> texts[] = {{"", ""},
                                                                        {"Zm9v", "foo"},
                                                                        {"Zm8=", "fo"},
                                                                        {"Zg==", "f"},
                                                                        {"Zg=", std::nullopt},
                                                                        {"Z===", std::nullopt},
                                                                        {"Zg==Zm9v", std::nullopt},
                                                                        {"Zm9v!", std::nullopt},
                                                                        {"Zm 9v", std::nullopt}};
    for (const auto& [text, bytes] : texts) EXPECT_EQ(DecodeBase64(text), bytes) << text;
}

// With no cache folder (none known, or one that cannot be made) the captcha is not written
// anywhere, least of all into the working folder.
TEST(WelfareRulesTest, WithoutACacheFolderTheCaptchaIsWrittenNowhere) {
    testsupport::ScratchDir scratch;
    std::ofstream(scratch.path() / "blocker") << "a file where a folder would go";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path());
    for (const std::filesystem::path& folder : {std::filesystem::path(), scratch.path() / "blocker" / "cache"}) {
        EXPECT_EQ(SaveCaptchaPicture(folder, "cap-1", "Zm9v"), std::nullopt) << folder;
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "cap-1.png"));
    std::filesystem::current_path(before);
    // A folder that can be made is made and written.
    const auto written = SaveCaptchaPicture(scratch.path() / "cache", "cap-1", "Zm9v");
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(testsupport::ReadAll(*written), "foo");
}

class WelfareTest : public PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        ConfigManager::GetInstance().ReleaseAccount();
        ConfigManager::GetInstance().SetSignedIn(false);
    }
    void TearDown() override {
        ConfigManager::GetInstance().ReleaseAccount();
        ConfigManager::GetInstance().SetSignedIn(false);
        PromoTest::TearDown();
    }
    WelfareHost Host() {
        WelfareHost host;
        host.window = owner_hwnd();
        host.computerName = "DESKTOP-01";
        host.signOut = [this] { ++signOuts; };
        host.openPasswordPage = [this] { ++passwordPages; };
        host.showDevicePage = [this](int page) { pagesShown.push_back(page); };
        return host;
    }
    void Check(WelfareHost host) {
        RequestRegWelfare(main, std::move(host));
        DrainNet();
    }
    std::string LockName() const { return std::string(ConfigManager::kAccountLockPrefix) + "-" + promo_test::kDemo; }
    std::int64_t DemoId() { return AccountId(); }

    nbase::SupportWeakCallback main;
    int signOuts = 0;
    int passwordPages = 0;
    std::vector<int> pagesShown;
};

TEST_F(WelfareTest, TheAccountLockDecidesBetweenSigningOutAndTakingTheLock) {
    const std::int64_t id = DemoId();
    ConfigManager& config = ConfigManager::GetInstance();
    struct Case {
        const char* what;
        bool signedIn;  // this run took the lock already
        bool heldElsewhere;
        int type;
        int signOuts;
        std::size_t requests;
        std::vector<int> pages;
        bool lockedAfter;
    } cases[] = {
        {"taken at sign-in", true, false, 2, 0, 1, {2}, false},
        {"held by another copy", false, true, 0, 1, 0, {}, false},
        {"free", false, false, 0, 0, 1, {1}, true},
        {"free, unmapped type", false, false, 4, 0, 1, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service.ClearRequests();
        config.ReleaseAccount();
        config.SetSignedIn(c.signedIn);
        signOuts = 0;
        pagesShown.clear();
        service.welfare().SetWelfareType(id, c.type);
        const std::uint64_t generation = config.AccountLockGeneration();
        std::optional<testsupport::ChildProcess> holder;
        if (c.heldElsewhere) {
            holder.emplace([name = LockName()] { return (new os::NamedLock)->Acquire(name); });
            ASSERT_TRUE(holder->result());
        }
        Check(Host());
        if (c.heldElsewhere) {
            EXPECT_EQ(TakeBox(), std::make_pair(std::wstring(L"该账号已经在本机登录！"), std::wstring(L"系统提示")));
        }
        EXPECT_TRUE(OpenBoxes().empty());
        EXPECT_EQ(signOuts, c.signOuts);
        EXPECT_EQ(Sent("/app/activity/regWelfare"), c.requests);
        EXPECT_EQ(pagesShown, c.pages);
        // The lock is taken by the answer only when this run had not taken it.
        EXPECT_EQ(config.AccountLockGeneration(), generation + (c.lockedAfter ? 1 : 0));
        if (c.lockedAfter) {
            EXPECT_TRUE(config.IsSignedIn());
            EXPECT_TRUE(os::NamedLock::IsHeld(LockName()));
        }
    }
}

TEST_F(WelfareTest, ThePasswordPromptDoesNotHoldUpTheRequestAndTheComputerNameIsOneValue) {
    ConfigManager::GetInstance().SetSignedIn(true);
    WelfareHost host = Host();
    host.askForPassword = true;
    host.computerName = "My PC&type=2#x+é";
    Check(host);
    EXPECT_EQ(Sent("/app/activity/regWelfare"), 1u);
    EXPECT_EQ(TakeBox(),
              std::make_pair(std::wstring(L"当前账号未设置密码，请先设置密码！"), std::wstring(L"系统提示")));
    EXPECT_EQ(passwordPages, 1);
    const auto targets = service.welfare().welfare_targets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], "/api/app/activity/regWelfare?loginType=3&equipmentModel=My+PC%26type%3D2%23x%2B%C3%A9");

    // "下次再说" opens nothing.
    Check(host);
    TakeBox(false);
    EXPECT_EQ(passwordPages, 1);
}

class VerifyFormTest : public PromoTest {
protected:
    VerifyForm* Open() {
        VerifyForm* form = ShowVerifyForm(owner_hwnd(), [this](const std::string& uuid, const std::string& code) {
            answers.emplace_back(uuid, code);
        });
        DrainNet();
        return form;
    }
    std::wstring Picture(VerifyForm* form) { return form->FindControl(L"ctl_reward")->GetBkImage().file; }

    std::vector<std::pair<std::string, std::string>> answers;
};

TEST_F(VerifyFormTest, ASecondCaptchaReplacesTheFirstAndTheAnswerGrantsAPhone) {
    VerifyForm* form = Open();
    ASSERT_NE(form, nullptr);
    const std::string first = form->uuid();
    ASSERT_FALSE(first.empty());
    const std::filesystem::path cache = ConfigManager::GetInstance().GetCacheDir();
    EXPECT_EQ(Picture(form), Utf8ToWide((cache / (first + ".png")).string()));
    // The file is the service's picture of the digits.
    std::ifstream in(cache / (first + ".png"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, devservice::WelfareRoutes::CaptchaPng(service.welfare().CaptchaCode(first)));

    ui::Control* picture = form->FindControl(L"ctl_reward");
    picture->SendEvent(ui::kEventMouseButtonUp);
    picture->SendEvent(ui::kEventMouseButtonUp);
    DrainNet();
    const std::string last = form->uuid();
    EXPECT_NE(last, first);
    EXPECT_EQ(Picture(form), Utf8ToWide((cache / (last + ".png")).string()));

    // A picture that is not Base64 writes nothing: the id changes, the picture stays.
    service.InjectFailure(
        "/app/activity/captchaImage",
        devservice::Failure::RawBody(R"({"code":200,"msg":"ok","data":{"uuid":"cap-bad","img":"%%%"}})"));
    picture->SendEvent(ui::kEventMouseButtonUp);
    DrainNet();
    EXPECT_EQ(form->uuid(), "cap-bad");
    EXPECT_FALSE(std::filesystem::exists(cache / "cap-bad.png"));
    EXPECT_EQ(Picture(form), Utf8ToWide((cache / (last + ".png")).string()));
    // An id that is not a plain name names no file.
    service.InjectFailure(
        "/app/activity/captchaImage",
        devservice::Failure::RawBody(R"({"code":200,"msg":"ok","data":{"uuid":"../x","img":"Zm9v"}})"));
    picture->SendEvent(ui::kEventMouseButtonUp);
    DrainNet();
    EXPECT_EQ(form->uuid(), "../x");
    EXPECT_FALSE(std::filesystem::exists(cache / "../x.png"));
    picture->SendEvent(ui::kEventMouseButtonUp);
    DrainNet();
    const std::string answered = form->uuid();

    // An empty code does nothing; the typed code goes with the last picture's id.
    ASSERT_TRUE(driver->Click(form, L"btn_ok"));
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(ui::IsWindow(form->GetHWND()));
    const std::string code = service.welfare().CaptchaCode(answered);
    ASSERT_TRUE(driver->Type(form, L"edit_verify", Utf8ToWide(code)));
    ASSERT_TRUE(driver->Click(form, L"btn_ok"));
    driver->RunUntilIdle();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::make_pair(answered, code));

    const std::size_t phones = UserData::GetInstance().orderedCodes.size();
    ReceiveWelfare(answers[0].first, answers[0].second);
    DrainNet();
    EXPECT_EQ(Raised(AppEvent::InstancesChanged), 1);
    Reload();
    EXPECT_EQ(UserData::GetInstance().orderedCodes.size(), phones + 1);
    // The same picture does not grant twice.
    ReceiveWelfare(answers[0].first, answers[0].second);
    DrainNet();
    EXPECT_EQ(Raised(AppEvent::InstancesChanged), 1);
}

}  // namespace
