#pragma once

#include <memory>
#include <string>

#include "os/clipboard.h"
#include "os/file_dialog.h"
#include "os/hotkey.h"
#include "os/ime.h"
#include "os/key_state.h"
#include "os/tray.h"
#include "os/url_opener.h"

namespace os {

// The desktop services of one process, handed to the window layer in one piece.
struct DesktopServices {
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<HotKeys> hot_keys;
    std::shared_ptr<TrayIcon> tray;
    std::shared_ptr<FileDialog> file_dialog;
    std::shared_ptr<UrlOpener> url_opener;
    std::shared_ptr<KeyStates> key_states;
    std::shared_ptr<InputMethod> input_method;
};

// The real services on the X display `display` ("" for $DISPLAY); each answers kUnavailable
// where the desktop lacks what it needs.
DesktopServices CreateDesktopServices(const std::string& display = "");

// Every service as its recording double, with typed access for the tests.
struct RecordingDesktopServices {
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    std::shared_ptr<RecordingHotKeys> hot_keys = std::make_shared<RecordingHotKeys>();
    std::shared_ptr<RecordingTrayIcon> tray = std::make_shared<RecordingTrayIcon>();
    std::shared_ptr<RecordingFileDialog> file_dialog = std::make_shared<RecordingFileDialog>();
    std::shared_ptr<RecordingUrlOpener> url_opener = std::make_shared<RecordingUrlOpener>();
    std::shared_ptr<RecordingKeyStates> key_states = std::make_shared<RecordingKeyStates>();
    std::shared_ptr<RecordingInputMethod> input_method = std::make_shared<RecordingInputMethod>();

    DesktopServices services() const {
        return {clipboard, hot_keys, tray, file_dialog, url_opener, key_states, input_method};
    }
};

}  // namespace os
