#include "os/committed_text.h"

#include "base/text_convert.h"

namespace os {

std::string CommittedTextUtf8(const CommittedText& text) {
    return text.encoding == TextEncoding::kGb ? GbkToUtf8(text.bytes) : text.bytes;
}

void CommittedTexts::Record(WindowId window, std::string bytes, TextEncoding encoding) {
    std::lock_guard lock(mutex_);
    texts_[window] = {std::move(bytes), encoding};
}

bool CommittedTexts::Last(WindowId window, CommittedText* out) const {
    std::lock_guard lock(mutex_);
    auto it = texts_.find(window);
    if (it == texts_.end()) return false;
    *out = it->second;
    return true;
}

void CommittedTexts::ForgetWindow(WindowId window) {
    std::lock_guard lock(mutex_);
    texts_.erase(window);
}

CommittedTexts& ProcessCommittedTexts() {
    static CommittedTexts texts;
    return texts;
}

namespace {

int Answer(const CommittedTexts& texts, WindowId window, CommittedText* out) {
    if (window == 0) return InputSeam::kNoWindow;
    if (!texts.Last(window, out)) *out = {};
    return static_cast<int>(out->bytes.size());
}

class DesktopInputSeam final : public InputSeam {
public:
    explicit DesktopInputSeam(std::shared_ptr<KeyStates> keys) : keys_(std::move(keys)) {}
    bool IsControlDown() override { return keys_ && keys_->Get(vk::kControl).down; }
    int LastCommittedText(WindowId window, CommittedText* out) override {
        return Answer(ProcessCommittedTexts(), window, out);
    }

private:
    const std::shared_ptr<KeyStates> keys_;
};

}  // namespace

std::shared_ptr<InputSeam> CreateDesktopInputSeam(std::shared_ptr<KeyStates> keys) {
    return std::make_shared<DesktopInputSeam>(std::move(keys));
}

bool FakeInputSeam::IsControlDown() {
    std::lock_guard lock(mutex_);
    return control_;
}

int FakeInputSeam::LastCommittedText(WindowId window, CommittedText* out) {
    {
        std::lock_guard lock(mutex_);
        auto it = errors_.find(window);
        if (it != errors_.end()) return it->second;
    }
    return Answer(texts_, window, out);
}

void FakeInputSeam::SetControlDown(bool down) {
    std::lock_guard lock(mutex_);
    control_ = down;
}

void FakeInputSeam::SetCommittedText(WindowId window, std::string bytes, TextEncoding encoding) {
    texts_.Record(window, std::move(bytes), encoding);
}

void FakeInputSeam::SetError(WindowId window, int error) {
    std::lock_guard lock(mutex_);
    errors_[window] = error;
}

}  // namespace os
