#include "ui_ext/page_opener.h"

#include "base/text_convert.h"
#include "browser/cef_control.h"
#include "browser/open_then.h"
#include "os/url_opener.h"
#include "ui/core/clipboard.h"
#include "ui/core/window.h"
#include "ui_ext/msgbox.h"

namespace {

// The verdict's handler, bound to `owner`: dropped once the window object is gone, and silent
// for a window already closed whose object lingers.
os::UrlOpener::Verdict SayOverIfNotOpened(ui::Window& owner, const std::string& url) {
    return owner.ToWeakCallback([&owner, url](os::DesktopError verdict) {
        if (verdict != os::DesktopError::kNone && ui::IsWindow(owner.GetHWND())) {
            SayPageNotOpened(owner.GetHWND(), url, verdict);
        }
    });
}

}  // namespace

void SayPageNotOpened(ui::HWND owner, const std::string& url, os::DesktopError verdict) {
    std::wstring text = nim_comp::CefControl::kRefusedNote;
    if (verdict != os::DesktopError::kInvalidArgument) {
        const std::wstring address = Utf8ToWide(url);
        text = ui::GetClipboard().SetText(address) ? kPageNotOpenedCopiedNote : kPageNotOpenedNote;
        text += L"\n" + address;
    }
    OpenMsgBox(owner, {}, text, L"系统提示", L"STRING_OK", true, L"", false);
}

void OpenPageOrSayWhyNot(os::UrlOpener& opener, const std::string& url, ui::Window& owner) {
    browser::OpenUrlThen(opener, url, SayOverIfNotOpened(owner, url));
}

void OpenPageOrSayWhyNot(const std::string& url, ui::Window& owner) {
    nim_comp::CefControl::OpenInBrowser(Utf8ToWide(url), SayOverIfNotOpened(owner, url));
}
