#pragma once

#include <json/value.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/comp/window_ex.h"

// Standard Base64 (padding required); nothing when the text is not such Base64.
std::optional<std::string> DecodeBase64(std::string_view text);
// Whether a captcha id may name a file: 1 to 64 characters of A-Z, a-z, 0-9, '_' and '-'.
bool IsCaptchaId(std::string_view uuid);
// Net thread: writes a captcha reply's picture into `folder` as "<uuid>.png". The file, or
// nothing when the id names no file, the picture is not Base64 or the file cannot be written.
std::optional<std::filesystem::path> SaveCaptchaPicture(const std::filesystem::path& folder, const std::string& uuid,
                                                        const std::string& base64);

// The picture captcha: the service's picture (a click fetches another), the typed code, and
// the answer handed with the picture's id to the callback. Modal over its owner.
class VerifyForm : public nim_comp::WindowEx {
public:
    using Callback = std::function<void(const std::string& uuid, const std::string& code)>;

    VerifyForm(std::wstring caption, Callback callback)
        : caption_(std::move(caption)), callback_(std::move(callback)) {}

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"verify_form.xml"; }
    void InitWindow() override;

    void RequestCaptcha();
    // The captcha answer, read on the net thread: the picture is stored in `folder` and the
    // id and the stored file (none when it could not be stored) go to `show` on the UI thread.
    static void OnCaptcha(
        const Json::Value& reply, const std::filesystem::path& folder,
        const std::function<void(const std::string&, const std::optional<std::filesystem::path>&)>& show);
    // The typed code with the picture's id to the callback, then the window closes; an empty
    // code does nothing.
    bool OnConfirm();
    const std::string& uuid() const { return uuid_; }

private:
    void ShowCaptcha(const std::string& uuid, const std::optional<std::filesystem::path>& picture);

    ui::Control* reward_ = nullptr;
    ui::Control* edit_ = nullptr;
    std::string uuid_;
    std::wstring caption_;
    Callback callback_;
};

// "btn_free": the captcha with the caption "免费领取一台云手机", modal over `owner`; the
// answer goes to `answer`.
VerifyForm* ShowVerifyForm(ui::HWND owner, VerifyForm::Callback answer);
