#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the settings window reaches of the windows and sessions around it. The main window
// implements it; the settings window only asks, so it works with whatever phone windows
// and sessions exist.

// One open phone window.
class PhoneWindowPort {
public:
    virtual ~PhoneWindowPort() = default;
    virtual bool IsMinimizedOrMaximized() const = 0;
    // Back to its normal size from minimised or maximised.
    virtual void ResetWindowSize() = 0;
    virtual bool IsPortrait() const = 0;
    // true: portrait; `animate` false turns it at once.
    virtual void SetOrientation(bool portrait, bool animate) = 0;
    // The height of the tool bar when it is shown, else 0.
    virtual int ToolbarHeight() const = 0;
    virtual void Resize(int width, int height) = 0;
};

// One phone session of the phone list.
class PreviewSessionPort {
public:
    virtual ~PreviewSessionPort() = default;
    // Whether the session's phone window is open.
    virtual bool GetWindowOpenFlag() const = 0;
    virtual void SetQualityLevel(int level) = 0;
};

class SettingHost {
public:
    virtual ~SettingHost() = default;
    // Unregisters the id and registers the word (a word without a key stays unregistered);
    // tells the user about a combination another program holds when "key_conflict_hint" is on.
    virtual void RegisterHotKeyWithNotice(std::uint16_t word, int id) = 0;
    virtual std::vector<std::shared_ptr<PhoneWindowPort>> OpenPhoneWindows() = 0;
    // The sessions of the phone list, in its order; phones without a session are left out.
    virtual std::vector<std::shared_ptr<PreviewSessionPort>> SessionsInListOrder() = 0;
    // Opens a web page in the desktop's browser.
    virtual void OpenWebPage(const std::string& url) = 0;
    // The service's web site and the base address of its static pages.
    virtual std::string SiteUrl() const = 0;
    virtual std::string StaticSiteUrl() const = 0;
};
