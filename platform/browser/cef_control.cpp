#include "browser/cef_control.h"

#include <mutex>

#include "base/text_convert.h"
#include "browser/browser_runtime.h"
#include "browser/open_then.h"
#include "os/url_opener.h"
#include "ui/base/task_threads.h"
#include "ui/core/clipboard.h"

namespace nim_comp {

namespace {

std::mutex g_opener_mutex;
std::shared_ptr<os::UrlOpener> g_opener;

std::shared_ptr<os::UrlOpener> Opener() {
    std::lock_guard lock(g_opener_mutex);
    if (!g_opener) g_opener = os::CreateDesktopUrlOpener();
    return g_opener;
}

ui::Label* MakeLabel(const wchar_t* name, const wchar_t* font) {
    auto* label = new ui::Label();
    label->SetName(name);
    label->SetFixedHeight(ui::kLengthAuto, false);
    label->SetHorAlignType(ui::HorAlignType::kCenter);
    label->SetMouseEnabled(false);
    label->ApplyAttribute(L"font", font);
    return label;
}

}  // namespace

CefControl::CefControl() {
    browser::BrowserRuntime::Instance().AddBrowser();
    SetCursorType(ui::kCursorHand);
}

CefControl::~CefControl() { browser::BrowserRuntime::Instance().RemoveBrowser(); }

void CefControl::DoInit() {
    ui::ButtonBox::DoInit();
    // The page's place: its host and what became of it, in the middle of the control.
    auto* column = new ui::VBox();
    column->SetFixedHeight(ui::kLengthAuto, false);
    column->SetVerAlignType(ui::VerAlignType::kCenter);
    column->SetMouseEnabled(false);
    host_ = MakeLabel(kHostLabel, L"system_16");
    note_ = MakeLabel(kNoteLabel, L"system_14");
    column->Add(host_);
    column->Add(note_);
    Add(column);
    ShowState(shownHost_, shownNote_);
}

std::wstring CefControl::HostOf(const std::wstring& url) {
    if (!os::IsWebUrl(WideToUtf8(url))) return {};
    const std::size_t start = url.find(L"://") + 3;
    std::size_t end = url.find_first_of(L"/?#", start);
    std::wstring authority = url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (const std::size_t at = authority.rfind(L'@'); at != std::wstring::npos) authority.erase(0, at + 1);
    return authority;
}

bool CefControl::LoadUrl(const std::wstring& url) {
    const std::wstring host = HostOf(url);
    if (host.empty()) {
        url_.clear();
        ShowState(L"", kRefusedNote);
        return false;
    }
    url_ = url;
    OpenCurrent();
    return true;
}

void CefControl::OpenCurrent() {
    const std::wstring url = url_;
    verdicts_.Cancel();
    auto show = verdicts_.ToWeakCallback([this, url](os::DesktopError verdict) { ShowVerdict(url, verdict); });
    // Without a loop to take the verdict back it is waited for here, and shown at once.
    if (nbase::TaskThreads::GetRegistry().CurrentId()) ShowState(HostOf(url), kOpeningNote);
    browser::OpenUrlThen(*Opener(), WideToUtf8(url), std::move(show));
}

void CefControl::ShowVerdict(const std::wstring& url, os::DesktopError verdict) {
    if (verdict == os::DesktopError::kNone) {
        ShowState(HostOf(url), kOpenedNote);
        return;
    }
    // The page is not open anywhere: the user gets its whole address, shown and on the
    // clipboard, to open it by hand.
    const bool copied = ui::GetClipboard().SetText(url);
    ShowState(url, copied ? kUnavailableNote : kUnavailableShownNote);
}

bool CefControl::Activate() {
    if (!ui::ButtonBox::Activate()) return false;
    if (!url_.empty()) OpenCurrent();
    return true;
}

void CefControl::ShowState(const std::wstring& host, const std::wstring& note) {
    shownHost_ = host;
    shownNote_ = note;
    if (!host_ || !note_) return;  // shown once the control is set up
    host_->SetText(host);
    host_->SetVisible(!host.empty());
    note_->SetText(note);
}

void CefControl::OpenInBrowser(const std::wstring& url, std::function<void(os::DesktopError)> done) {
    browser::OpenUrlThen(*Opener(), WideToUtf8(url), std::move(done));
}

void CefControl::SetUrlOpener(std::shared_ptr<os::UrlOpener> opener) {
    std::lock_guard lock(g_opener_mutex);
    g_opener = std::move(opener);
}

}  // namespace nim_comp
