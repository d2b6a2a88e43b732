#pragma once

#include <functional>
#include <memory>
#include <string>

#include "os/desktop_types.h"
#include "ui/base/weak_callback.h"
#include "ui/control/button.h"

namespace os {
class UrlOpener;
}

namespace nim_comp {

// The toolkit's embedded browser control, as far as this platform has one. No browser
// engine can be embedded here, so a web page is handed to the desktop's browser and the
// control shows in its place, natively, the page's host and that it opened there; a click
// on the control opens the page again. The desktop's launcher is never waited for on the UI
// thread: until its verdict comes back (posted to the thread the control lives on) the control
// says the page is being opened. When the browser could not be started it says so and shows
// the page's whole address, which it also puts on the clipboard. Only http and https addresses
// are handed on; any other scheme (file:, javascript:, data:, ...) is refused and said so.
//
// While it exists the control counts itself among the runtime's open browsers
// (browser::BrowserRuntime), so the program's end waits for its window to go, as it waits
// for an embedded browser. UI thread only.
class CefControl : public ui::ButtonBox {
public:
    static constexpr const wchar_t* kHostLabel = L"cef_host";
    static constexpr const wchar_t* kNoteLabel = L"cef_note";
    static constexpr const wchar_t* kOpeningNote = L"正在浏览器中打开…";
    static constexpr const wchar_t* kOpenedNote = L"已在浏览器中打开，点击可再次打开";
    static constexpr const wchar_t* kRefusedNote = L"无法打开此地址";
    // The browser could not be started: the note under the page's whole address.
    static constexpr const wchar_t* kUnavailableNote = L"无法在浏览器中打开，地址已复制，点击重试";
    static constexpr const wchar_t* kUnavailableShownNote = L"无法在浏览器中打开，请手动访问以上地址，点击重试";

    CefControl();
    ~CefControl() override;

    std::wstring GetType() const override { return L"CefControl"; }

    // Loads the page: a web address goes to the desktop's browser, anything else is
    // refused. True when the address was handed on; what became of it is shown when the
    // launcher says.
    bool LoadUrl(const std::wstring& url);
    // The address of the last LoadUrl that was accepted; empty when none.
    const std::wstring& GetUrl() const { return url_; }

    bool Activate() override;

    // The host of a web address ("user@host:port" gives "host:port"); empty for
    // anything that is not an http or https address.
    static std::wstring HostOf(const std::wstring& url);

    // Hands a web address to the desktop's browser, as LoadUrl does, without a control:
    // pages the client opens outright (an activity's link, the static site's pages). Returns
    // at once; the verdict comes to `done` later on the calling thread's loop:
    // kInvalidArgument for an address that is not http or https, kUnavailable or kFailed when
    // the browser could not be started.
    static void OpenInBrowser(const std::wstring& url, std::function<void(os::DesktopError)> done);

    // Where pages go: the desktop's browser unless replaced (tests: a recording opener).
    // Null restores the desktop's.
    static void SetUrlOpener(std::shared_ptr<os::UrlOpener> opener);

protected:
    void DoInit() override;

private:
    void OpenCurrent();
    void ShowVerdict(const std::wstring& url, os::DesktopError verdict);
    void ShowState(const std::wstring& host, const std::wstring& note);

    std::wstring url_;
    // What the control says, kept for the labels made when it is set up.
    std::wstring shownHost_;
    std::wstring shownNote_;
    // Bound to the verdict of the latest hand-over only: an earlier one that comes back late
    // says nothing, nor does one that comes back after the control is gone.
    nbase::WeakCallbackFlag verdicts_;
    ui::Label* host_ = nullptr;
    ui::Label* note_ = nullptr;
};

}  // namespace nim_comp
