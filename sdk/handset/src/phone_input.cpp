#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

#include "base/text_convert.h"
#include "handset_log.h"
#include "key_codes.h"
#include "phone_control.h"

// Input to the phone: touches mapped from the view to the phone's screen, keys through the
// key table, input-method text, control keys and the pass-through requests.
namespace handset {

using skysdk::kLogError;
using skysdk::kLogInfo;
using skysdk::kLogTrace;

namespace {

constexpr int kTouchDown = 0;
constexpr int kTouchUp = 1;
constexpr int kTouchMove = 2;
// The control channel carries at most this many pointers in one touch.
constexpr int kMaxTouchPoints = 10;

constexpr unsigned kWmChar = 0x0102;
constexpr unsigned kWmImeEndComposition = 0x010E;

constexpr uint8_t kKeyHomePage = 172;
constexpr uint8_t kKeyBack = 158;
constexpr uint8_t kKeyMenu = 139;
constexpr uint8_t kKeyVolumeUp = 115;
constexpr uint8_t kKeyVolumeDown = 114;

// Keys that type text while the phone shows its cursor: letters, digits, the number pad
// with its operators, the punctuation keys and Shift.
bool IsTextKey(int virtualKey) {
    return (virtualKey >= 0x30 && virtualKey <= 0x39) || (virtualKey >= 0x41 && virtualKey <= 0x5A) ||
           (virtualKey >= 0x60 && virtualKey <= 0x6F) || (virtualKey >= 0xBA && virtualKey <= 0xC0) ||
           (virtualKey >= 0xDB && virtualKey <= 0xDF) || virtualKey == 0x10;
}

bool ValidTouch(const int* xs, const int* ys, int count) {
    return xs != nullptr && ys != nullptr && count >= 1 && count <= kMaxTouchPoints;
}

int Clamp32(int64_t value) {
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The rotation step, in 64 bits: the phone's W and H may be as large as the record holds.
void Rotate(int rotation, int64_t w, int64_t h, int* x, int* y) {
    const int64_t X = *x, Y = *y;
    switch (rotation) {
        case 1:
            *x = Clamp32(w - w * Y / h);
            *y = Clamp32(h * X / w);
            break;
        case 2:
            *x = Clamp32(w - X);
            *y = Clamp32(h - Y);
            break;
        case 3:
            *x = Clamp32(w * Y / h);
            *y = Clamp32(h - h * X / w);
            break;
        default:
            break;
    }
}

// The longest prefix of text that fits in size bytes without cutting a UTF-8 character.
size_t Utf8Prefix(const std::string& text, size_t size) {
    if (text.size() <= size) return text.size();
    size_t end = size;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

void Echo(const std::string& text, char* echo, unsigned echoSize) {
    if (echo == nullptr || echoSize <= 1) return;
    const size_t length = Utf8Prefix(text, echoSize - 1);
    std::memcpy(echo, text.data(), length);
    echo[length] = '\0';
}

}  // namespace

void IHandset::SetInputSeam(std::shared_ptr<os::InputSeam> seam) { ProcessInputSeam(std::move(seam)); }

std::shared_ptr<os::InputSeam> ProcessInputSeam(std::optional<std::shared_ptr<os::InputSeam>> replace) {
    static std::mutex mu;
    static std::shared_ptr<os::InputSeam> seam;
    std::lock_guard lock(mu);
    if (replace) seam = std::move(*replace);
    return seam;
}

// ---- touches ----

bool CQVPhoneControl::MapPoints(int action, const int* xs, const int* ys, int count, std::vector<int>* outX,
                                std::vector<int>* outY) const {
    framesink::RECT rect;
    int rotation = 0;
    {
        std::lock_guard lock(showMu_);
        rect = viewRect_;
        rotation = rotation_;
    }
    const auto video = Video();
    if (!video) return false;
    const int64_t w = video->width, h = video->height;
    const int64_t viewW = int64_t(rect.right) - rect.left, viewH = int64_t(rect.bottom) - rect.top;
    // A view without area, or a picture without one, has no point to map to.
    if (viewW <= 0 || viewH <= 0 || w <= 0 || h <= 0) return false;

    outX->clear();
    outY->clear();
    for (int i = 0; i < count; ++i) {
        int x = -1, y = -1;
        if (action != kTouchUp) {
            const int64_t dx = int64_t(xs[i]) - rect.left, dy = int64_t(ys[i]) - rect.top;
            if (dx < 0 || dy < 0 || xs[i] > rect.right || ys[i] > rect.bottom) continue;
            x = static_cast<int>(static_cast<float>(w) / static_cast<float>(viewW) * static_cast<float>(dx));
            y = static_cast<int>(static_cast<float>(h) / static_cast<float>(viewH) * static_cast<float>(dy));
        }
        Rotate(rotation, w, h, &x, &y);
        outX->push_back(x);
        outY->push_back(y);
    }
    return true;
}

int CQVPhoneControl::SendTouchAsGiven(const std::shared_ptr<corelink::IQVInternalCorelink>& corelink, int action,
                                      int* xs, int* ys, int count) {
    if (action == kTouchUp) {
        std::fill(xs, xs + count, -1);
        std::fill(ys, ys + count, -1);
    }
    if (action == kTouchDown) touchDown_ = true;
    if (action == kTouchUp) touchDown_ = false;
    return corelink->SendInTouchReq(action, xs, ys, count);
}

int CQVPhoneControl::SendTouch(int action, int* xs, int* ys, int count) {
    if (state_.load() != kReady || !playing_.load()) return -1;
    if (!ValidTouch(xs, ys, count)) return -1;
    const auto out = Out();
    auto corelink = Corelink();
    if (!out || !Video() || !corelink) return -1;
    if (!touchDown_.load() && action == kTouchMove) return 0;
    if (!out->showMode) return SendTouchAsGiven(corelink, action, xs, ys, count);

    std::vector<int> mappedX, mappedY;
    if (!MapPoints(action, xs, ys, count, &mappedX, &mappedY) || mappedX.empty()) return 0;
    if (action == kTouchDown) touchDown_ = true;
    if (action == kTouchUp) touchDown_ = false;
    return corelink->SendInTouchReq(action, mappedX.data(), mappedY.data(), static_cast<int>(mappedX.size()));
}

int CQVPhoneControl::SendRawTouch(int action, int* xs, int* ys, int count) {
    if (state_.load() != kReady || !playing_.load()) return -1;
    if (!ValidTouch(xs, ys, count)) return -1;
    auto corelink = Corelink();
    if (!corelink) return -1;
    if (!touchDown_.load() && action == kTouchMove) return 0;
    return SendTouchAsGiven(corelink, action, xs, ys, count);
}

void CQVPhoneControl::MapTouchPoints(int action, int* xs, int* ys, int* count) {
    if (count == nullptr || !ValidTouch(xs, ys, *count)) return;
    const auto out = Out();
    if (!out || !Video()) return;
    if (!out->showMode) {
        if (action == kTouchUp) {
            std::fill(xs, xs + *count, -1);
            std::fill(ys, ys + *count, -1);
        }
        return;
    }
    std::vector<int> mappedX, mappedY;
    if (!MapPoints(action, xs, ys, *count, &mappedX, &mappedY)) {
        *count = 0;
        return;
    }
    std::copy(mappedX.begin(), mappedX.end(), xs);
    std::copy(mappedY.begin(), mappedY.end(), ys);
    *count = static_cast<int>(mappedX.size());
}

// ---- keys ----

std::vector<int> CQVPhoneControl::heldKeys() const {
    std::lock_guard lock(heldMu_);
    return {heldKeys_.begin(), heldKeys_.end()};
}

int CQVPhoneControl::SendKey(bool down, int virtualKey) {
    if (state_.load() != kReady || !playing_.load()) return -1;
    bool releasingHeld = false;
    if (!down) {
        std::lock_guard lock(heldMu_);
        releasingHeld = heldKeys_.count(virtualKey) != 0;
    }
    const bool cursor = cursorShown_.load();
    if (inputMode_.load() == 0 && cursor && !releasingHeld) return -1;
    if (cursor && !releasingHeld && IsTextKey(virtualKey)) {
        const auto seam = backends_.input;
        if (!seam || !seam->IsControlDown()) return -1;
    }
    const uint8_t code = AndroidKeyCode(static_cast<uint32_t>(virtualKey));
    if (code == QV_NO_ANDROID_KEY) return -1;
    auto corelink = Corelink();
    if (!corelink) return -1;
    {
        // Held keys are a set: auto-repeat adds nothing, and one up releases the key.
        std::lock_guard lock(heldMu_);
        if (down) {
            heldKeys_.insert(virtualKey);
        } else {
            heldKeys_.erase(virtualKey);
        }
    }
    HANDSET_LOG(kLogTrace | base::kLogInputLine, "send key [0x%X]->[0x%X] [%d]", virtualKey, code, down);
    return corelink->SendInKeyReq(down, code);
}

void CQVPhoneControl::ReleaseHeldKeys(const std::shared_ptr<corelink::IQVInternalCorelink>& corelink) {
    std::set<int> held;
    {
        std::lock_guard lock(heldMu_);
        held.swap(heldKeys_);
    }
    if (!corelink) return;
    for (int virtualKey : held) corelink->SendInKeyReq(false, AndroidKeyCode(static_cast<uint32_t>(virtualKey)));
}

int CQVPhoneControl::SendKeyPair(uint8_t code) {
    auto corelink = Corelink();
    if (!corelink) return -1;
    if (corelink->SendInKeyReq(true, code) != 0) return -1;
    return corelink->SendInKeyReq(false, code) == 0 ? 0 : -1;
}

int CQVPhoneControl::SendControlKey(int key) {
    if (state_.load() != kReady || !playing_.load()) return -1;
    static constexpr struct {
        uint8_t code;
        const char* name;
    } kControlKeys[] = {{kKeyHomePage, "HOMEPAGE"}, {kKeyBack, "BACK"}, {kKeyMenu, "MENU"}};
    if (key < 0 || key > 2) return -1;
    HANDSET_LOG(kLogInfo | base::kLogInputLine, "Send android control key[%s]", kControlKeys[key].name);
    HANDSET_LOG(kLogTrace | base::kLogInputLine, "Send android key[%d]", kControlKeys[key].code);
    return SendKeyPair(kControlKeys[key].code);
}

int CQVPhoneControl::SendVolume(bool up) {
    if (state_.load() != kReady || !playing_.load()) return -1;
    HANDSET_LOG(kLogTrace | base::kLogInputLine, "Send android Volume [%s]", up ? "up" : "down");
    return SendKeyPair(up ? kKeyVolumeUp : kKeyVolumeDown);
}

// ---- text ----

int CQVPhoneControl::SendImeInput(unsigned message, uintptr_t wParam, intptr_t, char* echo, unsigned echoSize) {
    if (state_.load() != kReady || !playing_.load()) return -1;
    if (inputMode_.load() == 0 || !cursorShown_.load()) return 0;
    if (message == kWmChar) return SendImeChar(wParam, echo, echoSize);
    if (message == kWmImeEndComposition) return SendImeComposition(echo, echoSize);
    return 0;
}

int CQVPhoneControl::SendImeChar(uintptr_t wParam, char* echo, unsigned echoSize) {
    if (wParam < 32 || wParam > 126) return 0;
    const std::string text(1, static_cast<char>(wParam));
    auto corelink = Corelink();
    const int result = corelink ? corelink->SendInputStringReq(text.c_str()) : 0;
    if (result == 0) Echo(text, echo, echoSize);
    // What is typed stays out of the log: its size only.
    HANDSET_LOG(kLogTrace | base::kLogInputLine, "input char [%zu bytes]", text.size());
    return result;
}

int CQVPhoneControl::SendImeComposition(char* echo, unsigned echoSize) {
    const void* window = window_.load();
    const auto seam = backends_.input;
    if (window == nullptr || !seam) return 0;
    os::CommittedText committed;
    const int length = seam->LastCommittedText(reinterpret_cast<os::WindowId>(window), &committed);
    if (length <= 0) {
        HANDSET_LOG(kLogError, "Get IME input failed");
        return -1;
    }
    committed.bytes.resize(std::min<size_t>(committed.bytes.size(), size_t(length)));
    HANDSET_LOG(kLogTrace | base::kLogInputLine, "input str [%zu bytes]", committed.bytes.size());
    const std::string utf8 = committed.encoding == os::TextEncoding::kGb ? GbkToUtf8(committed.bytes) : committed.bytes;
    auto corelink = Corelink();
    const int result = corelink ? corelink->SendInputStringReq(utf8.c_str()) : 0;
    if (result == 0) Echo(utf8, echo, echoSize);
    return result;
}

// ---- pass-throughs ----

int CQVPhoneControl::SendLocation(float value1, float value2, float value3, float value4, float value5, float value6,
                                  float value7, float value8) {
    if (state_.load() != kReady || !playing_.load()) return -1;
    auto corelink = Corelink();
    return corelink ? corelink->SendInLocationReq(value1, value2, value3, value4, value5, value6, value7, value8) : -1;
}

int CQVPhoneControl::SendSensor(int type, float x, float y, float z) {
    if (state_.load() != kReady || !playing_.load()) return -1;
    auto corelink = Corelink();
    return corelink ? corelink->SendInSensorReq(type, x, y, z) : -1;
}

int CQVPhoneControl::SendMsgTrans(const char* service, const char* msg) {
    if (service == nullptr || msg == nullptr) return -1;
    if (state_.load() != kReady || !playing_.load()) return -1;
    auto corelink = Corelink();
    return corelink ? corelink->SendMsgTransReq(service, msg) : -1;
}

int CQVPhoneControl::SendCopyString(const char* text) {
    if (text == nullptr) return -1;
    if (state_.load() != kReady || !playing_.load()) return -1;
    auto corelink = Corelink();
    return corelink ? corelink->SendCopyStringReq(text) : -1;
}

int CQVPhoneControl::SendInputString(const char* text) {
    if (text == nullptr) return -1;
    if (state_.load() != kReady || !playing_.load()) return -1;
    auto corelink = Corelink();
    return corelink ? corelink->SendInputStringReq(text) : -1;
}

int CQVPhoneControl::SendPlayControl(bool play, bool audio) {
    if (state_.load() != kReady || !playing_.load()) return -1;
    auto corelink = Corelink();
    if (!corelink) return -1;
    if (play != lastPlay_.load()) {
        if (corelink->SendPlayControlReq(play, true) != 0) return -1;
        lastPlay_ = play;
        // An idle decode thread of a phone asked for no pictures goes.
        if (!play) queue_.Wake();
    }
    if (auto out = Out()) {
        // The decode thread lets a sound output go that is switched off.
        if (out->audioOff.exchange(!audio) != !audio && !audio) queue_.Wake();
    }
    return 0;
}

int CQVPhoneControl::SetVideoParam(int fps, int bitrate, int width, int height) {
    if (state_.load() != kReady || !playing_.load()) return -1;
    auto corelink = Corelink();
    return corelink ? corelink->SendSetVideoParamReq(fps, bitrate, width, height) : -1;
}

int CQVPhoneControl::SetRotation(int rotation) {
    if (state_.load() != kReady || !playing_.load()) return -1;
    auto corelink = Corelink();
    return corelink ? corelink->SendSetRotationReq(rotation, 0) : -1;
}

int CQVPhoneControl::SetInputMode(int mode) {
    if (state_.load() != kReady || !playing_.load()) return -1;
    auto corelink = Corelink();
    if (!corelink) return -1;
    // The phone knows 0 and 1; the program's 2 is sent as 0 but kept as 2.
    if (corelink->SendInputModeReq(mode == 2 ? 0 : mode) != 0) return -1;
    inputMode_ = mode;
    return 0;
}

int CQVPhoneControl::ChangeIsp(int ispCode) {
    if (state_.load() != kReady || !playing_.load()) return -1;
    auto corelink = Corelink();
    return corelink ? corelink->ChangeIsp(ispCode) : -1;
}

}  // namespace handset
