#include "shop/verify_form.h"

#include <fstream>

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/model/startup_tables.h"
#include "core/threads/thread_id.h"
#include "shop/promo_request.h"
#include "shop/promo_window.h"
#include "ui/base/task_threads.h"
#include "ui/control/label.h"

namespace {

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string Member(const Json::Value& reply, const char* key) {
    const Json::Value& data = reply.isObject() ? reply["data"] : Json::Value::nullSingleton();
    const Json::Value& m = data.isObject() ? data[key] : Json::Value::nullSingleton();
    return m.isString() ? m.asString() : std::string();
}

}  // namespace

std::optional<std::string> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0 || (v[k] = Base64Value(c)) < 0) return std::nullopt;
        }
        const unsigned bits = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<char>(bits >> 16));
        if (pad < 2) out.push_back(static_cast<char>((bits >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<char>(bits & 0xFF));
    }
    return out;
}

bool IsCaptchaId(std::string_view uuid) {
    if (uuid.empty() || uuid.size() > 64) return false;
    for (char c : uuid) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::filesystem::path> SaveCaptchaPicture(const std::filesystem::path& folder, const std::string& uuid,
                                                        const std::string& base64) {
    if (!IsCaptchaId(uuid)) return std::nullopt;
    const auto bytes = DecodeBase64(base64);
    // Without a cache folder there is no place for the picture: a relative name would land
    // in whatever the working folder is.
    if (!bytes || folder.empty()) return std::nullopt;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) return std::nullopt;
    const std::filesystem::path file = folder / (uuid + ".png");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes->data(), static_cast<std::streamsize>(bytes->size())) || !out.flush()) {
        return std::nullopt;
    }
    return file;
}

std::wstring VerifyForm::GetWindowClassName() const { return window_class::VerifyForm; }

std::wstring VerifyForm::RegistryId() const { return window_class::VerifyForm; }

void VerifyForm::InitWindow() {
    if (auto* title = dynamic_cast<ui::Label*>(FindControl(L"label_title"))) title->SetText(caption_);
    if ((reward_ = FindControl(L"ctl_reward"))) {
        reward_->AttachEvent(ui::kEventMouseButtonUp, ToWeakCallback([this](ui::EventArgs*) {
                                 RequestCaptcha();
                                 return true;
                             }));
    }
    edit_ = FindControl(L"edit_verify");
    if (ui::Control* ok = FindControl(L"btn_ok")) {
        ok->AttachClick(ToWeakCallback([this](ui::EventArgs*) { return OnConfirm(); }));
    }
    if (ui::Control* cancel = FindControl(L"btn_cancel")) {
        cancel->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            Close();
            return true;
        }));
    }
    RequestCaptcha();
}

void VerifyForm::RequestCaptcha() {
    auto show = ToWeakCallback([this](const std::string& uuid, const std::optional<std::filesystem::path>& picture) {
        ShowCaptcha(uuid, picture);
    });
    const std::filesystem::path folder = ConfigManager::GetInstance().GetCacheDir();
    SendPromoRequest("/app/activity/captchaImage", "GET", "",
                     [show, folder](const Json::Value& reply) { OnCaptcha(reply, folder, show); });
}

void VerifyForm::OnCaptcha(
    const Json::Value& reply, const std::filesystem::path& folder,
    const std::function<void(const std::string&, const std::optional<std::filesystem::path>&)>& show) {
    const std::string uuid = Member(reply, "uuid");
    auto picture = SaveCaptchaPicture(folder, uuid, Member(reply, "img"));
    nbase::TaskThreads::Post(kThreadUI, [show, uuid, picture] { show(uuid, picture); });
}

void VerifyForm::ShowCaptcha(const std::string& uuid, const std::optional<std::filesystem::path>& picture) {
    uuid_ = uuid;
    if (picture && reward_) {
        // The same name may hold an earlier picture: clear first so the file is read anew.
        reward_->SetBkImage(L"");
        reward_->SetBkImage(Utf8ToWide(picture->string()));
    }
}

bool VerifyForm::OnConfirm() {
    auto* edit = dynamic_cast<ui::Label*>(edit_);
    const std::string code = edit ? WideToUtf8(edit->GetText()) : std::string();
    if (code.empty()) return true;
    // The window is closing with its answer: clicks that come before it is gone hand on
    // nothing more (each would claim the phone again).
    if (ui::Control* ok = FindControl(L"btn_ok")) ok->SetEnabled(false);
    if (callback_) callback_(uuid_, code);
    Close();
    return true;
}

VerifyForm* ShowVerifyForm(ui::HWND owner, VerifyForm::Callback answer) {
    auto* form = new VerifyForm(L"免费领取一台云手机", std::move(answer));
    if (!form->RegisterAndCreate(owner, window_class::VerifyForm, kPromoWindowStyle, 0)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowModalFake(owner);
    return form;
}
