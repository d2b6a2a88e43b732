#pragma once

#include <string>

#include "ui/core/window_types.h"

class VideoFrameRender;

// The phone window as the sessions reach it: the entry points they call while the window
// is attached. The session calls them under its session mutex, which the window's detach
// also takes, so the window is never reached while it goes; they must therefore only read
// or post (no blocking on the UI thread). The window calls AttachForm(nullptr) before its
// view goes.
class IPadWindow {
public:
    virtual ~IPadWindow() = default;

    // The video view's display of the window.
    virtual VideoFrameRender* GetVideoDisplay() = 0;
    virtual ui::HWND GetWindowHandle() = 0;
    // 1 portrait, 0 landscape.
    virtual int GetOrientation() = 0;
    // The window's 0-based quality level; read off the UI thread, so the window keeps it
    // atomically.
    virtual int GetQualityLevel() = 0;
    // These post to the UI thread themselves.
    virtual void ShowDelay(int ms) = 0;
    virtual void ShowSessionError(int code) = 0;
    virtual void PostStateChange(int rotation) = 0;
    // Replaces the local clipboard with the UTF-8 text; touches nothing else.
    virtual void SetLocalClipboard(const std::string& text) = 0;
};
