#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "os/desktop_types.h"
#include "os/key_state.h"

namespace os {

// How the bytes of a committed text are encoded: a desktop that hands out its ANSI code page
// gives GB (code page 936), this one gives UTF-8.
enum class TextEncoding { kUtf8, kGb };

struct CommittedText {
    std::string bytes;
    TextEncoding encoding = TextEncoding::kUtf8;
};

// The text in UTF-8: GB through GbkToUtf8, UTF-8 as it is.
std::string CommittedTextUtf8(const CommittedText& text);

// What an input method last committed in each window (the composition's result), kept until
// the next commit in that window replaces it or the window goes.
class CommittedTexts {
public:
    void Record(WindowId window, std::string bytes, TextEncoding encoding);
    // False when nothing was committed in the window.
    bool Last(WindowId window, CommittedText* out) const;
    void ForgetWindow(WindowId window);

private:
    mutable std::mutex mutex_;
    std::map<WindowId, CommittedText> texts_;
};

// The process's record; the window layer feeds it from the display's text input.
CommittedTexts& ProcessCommittedTexts();

// What the phone's input code asks the desktop while it turns local input into phone input.
class InputSeam {
public:
    virtual ~InputSeam() = default;
    // Either Control key is down at this moment.
    virtual bool IsControlDown() = 0;
    // The text last committed in `window`: its byte count (0 when nothing was committed) with
    // the bytes and their encoding in out, or a negative number when the desktop cannot say
    // (kNoWindow: no window given).
    virtual int LastCommittedText(WindowId window, CommittedText* out) = 0;

    static constexpr int kNoWindow = -1;
};

// The desktop's: Control from `keys`, the text from ProcessCommittedTexts().
std::shared_ptr<InputSeam> CreateDesktopInputSeam(std::shared_ptr<KeyStates> keys);

// An input seam the test sets.
class FakeInputSeam : public InputSeam {
public:
    bool IsControlDown() override;
    int LastCommittedText(WindowId window, CommittedText* out) override;

    void SetControlDown(bool down);
    void SetCommittedText(WindowId window, std::string bytes, TextEncoding encoding);
    // LastCommittedText answers `error` (negative) for the window from now on.
    void SetError(WindowId window, int error);

private:
    std::mutex mutex_;
    bool control_ = false;
    CommittedTexts texts_;
    std::map<WindowId, int> errors_;
};

}  // namespace os
