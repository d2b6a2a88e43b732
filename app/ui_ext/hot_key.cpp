#include "ui_ext/hot_key.h"

#include <array>
#include <mutex>

#include "ui/core/window.h"
#include "ui/core/window_builder.h"
#include "ui/render/paint_helpers.h"

namespace ui {

namespace {

constexpr uint32_t kVkClear = 0x0C;
constexpr uint32_t kVkPrior = 0x21;
constexpr uint32_t kVkNext = 0x22;
constexpr uint32_t kVkInsert = 0x2D;
constexpr uint32_t kVkNumpad0 = 0x60;
constexpr uint32_t kVkDecimal = 0x6E;
constexpr uint32_t kVkNumLock = 0x90;

// Names of the keys a shortcut may show, built once.
const std::array<std::wstring, 256>& KeyNames() {
    static const std::array<std::wstring, 256> names = [] {
        std::array<std::wstring, 256> n;
        const std::pair<int, const wchar_t*> fixed[] = {
            {8, L"backspace"},  {9, L"tab"},       {12, L"clear"},         {13, L"enter"},     {16, L"shift"},
            {17, L"ctrl"},      {18, L"alt"},      {19, L"pause"},         {20, L"caps lock"}, {27, L"esc"},
            {32, L"space"},     {33, L"page up"},  {34, L"page down"},     {35, L"end"},       {36, L"home"},
            {37, L"left"},      {38, L"up"},       {39, L"right"},         {40, L"down"},      {44, L"print screen"},
            {45, L"insert"},    {46, L"delete"},   {47, L"help"},          {91, L"left windows"},
            {92, L"right windows"},                {106, L"num ×"},        {107, L"num +"},    {109, L"num -"},
            {110, L"num ."},    {111, L"num ÷"},   {144, L"num lock"},     {145, L"scroll lock"},
            {186, L";"},        {187, L"="},       {188, L"<"},            {189, L"-"},        {190, L">"},
            {191, L"/"},        {192, L"~"},       {219, L"["},            {220, L"\\"},       {221, L"]"},
            {222, L"'"},
        };
        for (const auto& [code, name] : fixed) n[code] = name;
        for (int i = 0; i < 10; ++i) {
            n[48 + i] = std::wstring(1, static_cast<wchar_t>(L'0' + i));
            n[96 + i] = L"num " + std::to_wstring(i);
        }
        for (int i = 0; i < 26; ++i) n[65 + i] = std::wstring(1, static_cast<wchar_t>(L'a' + i));
        for (int i = 0; i < 12; ++i) n[112 + i] = L"f" + std::to_wstring(i + 1);
        return n;
    }();
    return names;
}

bool IsModifierKey(uint32_t vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || (vk >= 0xA0 && vk <= 0xA5); }

// With Num Lock off the number pad sends its navigation keys (not marked extended); a
// shortcut keeps them apart from the arrow block by their number-pad codes.
uint32_t NumberPadCode(uint32_t vk) {
    switch (vk) {
        case kVkClear: return kVkNumpad0 + 5;
        case kVkPrior: return kVkNumpad0 + 9;
        case kVkNext: return kVkNumpad0 + 3;
        case VK_END: return kVkNumpad0 + 1;
        case VK_HOME: return kVkNumpad0 + 7;
        case VK_LEFT: return kVkNumpad0 + 4;
        case VK_UP: return kVkNumpad0 + 8;
        case VK_RIGHT: return kVkNumpad0 + 6;
        case VK_DOWN: return kVkNumpad0 + 2;
        case kVkInsert: return kVkNumpad0;
        case VK_DELETE: return kVkDecimal;
        default: return vk;
    }
}

struct Desktop {
    std::mutex mutex;
    std::shared_ptr<os::KeyStates> key_states;
    std::shared_ptr<os::InputMethod> input_method;
};

Desktop& GetDesktop() {
    static Desktop desktop;
    return desktop;
}

std::shared_ptr<os::KeyStates> KeyStates() {
    auto& d = GetDesktop();
    std::lock_guard lock(d.mutex);
    return d.key_states;
}

std::shared_ptr<os::InputMethod> InputMethod() {
    auto& d = GetDesktop();
    std::lock_guard lock(d.mutex);
    return d.input_method;
}

}  // namespace

void HotKey::SetDesktop(std::shared_ptr<os::KeyStates> key_states, std::shared_ptr<os::InputMethod> input_method) {
    auto& d = GetDesktop();
    std::lock_guard lock(d.mutex);
    d.key_states = std::move(key_states);
    d.input_method = std::move(input_method);
}

std::shared_ptr<os::InputMethod> HotKey::DesktopInputMethod() { return InputMethod(); }

HotKey::HotKey() { SetTextStyle(DT_CENTER | DT_VCENTER | DT_SINGLELINE); }

HotKey::~HotKey() { GiveBackInputContext(); }

std::wstring HotKey::KeyNameOf(uint8_t key) { return KeyNames()[key]; }

std::wstring HotKey::ShortcutText(uint8_t key, uint8_t modifiers) {
    std::wstring text;
    auto add = [&text](const std::wstring& part) {
        if (!text.empty()) text += L"+";
        text += part;
    };
    if (modifiers & kHotKeyCtrl) add(L"Ctrl");
    if (modifiers & kHotKeyShift) add(L"Shift");
    if (modifiers & kHotKeyAlt) add(L"Alt");
    if (key != 0 && !IsModifierKey(key)) {
        const std::wstring& name = KeyNameOf(key);
        if (!name.empty()) add(name);
    }
    return text;
}

void HotKey::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"text") {
        idle_text_ = value;
        if (IsInited() && !IsFocused()) SetShortcut(key_, modifiers_, false);
    } else if (name == L"prompttext") {
        prompt_text_ = value;
    } else if (name == L"promptcolor") {
        prompt_color_ = value;
        Invalidate();
    } else if (name == L"focusedimage") {
        focused_image_ = ImageAttribute::Parse(value);
        Invalidate();
    } else if (name == L"imagehint") {
        image_hint_ = value == L"true";
        Invalidate();
    } else if (name == L"mode") {
        if (value == L"cp") mode_ = kModeCombination;
        else if (value == L"nolimit") mode_ = kModeNoLimit;
        else if (value == L"single") mode_ = kModeSingle;
    } else {
        LabelTemplate<Control>::ApplyAttribute(name, value);
    }
}

void HotKey::DoInit() {
    SetShortcut(0, 0, false);
    saved_ = 0;
}

void HotKey::SetShortcut(uint8_t key, uint8_t modifiers, bool show) {
    key_ = key;
    modifiers_ = modifiers;
    std::wstring text = ShortcutText(key, modifiers);
    const bool accepted = (mode_ == kModeCombination && modifiers != 0) || (mode_ == kModeSingle && modifiers == 0);
    SetText((show || accepted) && !text.empty() ? text : idle_text_);
    Invalidate();
}

bool HotKey::IsValidCapture() const {
    if (key_ == 0 || IsModifierKey(key_)) return false;
    return (mode_ == kModeCombination && modifiers_ != 0) || (mode_ == kModeSingle && modifiers_ == 0);
}

void HotKey::RestoreSaved() { SetShortcut(saved_ & 0xFF, saved_ >> 8, false); }

void HotKey::HandleEvent(EventArgs& event) {
    switch (event.Type) {
        case kEventSetFocus: OnFocus(); return;
        case kEventKillFocus: OnKillFocus(); return;
        case kEventKeyDown: OnKeyDown(static_cast<uint32_t>(event.wParam), (event.lParam >> 24) & 1); return;
        case kEventKeyUp: OnKeyUp(static_cast<uint32_t>(event.wParam), (event.lParam >> 24) & 1); return;
        case kEventChar: return;
        default: LabelTemplate<Control>::HandleEvent(event); return;
    }
}

void HotKey::OnFocus() {
    saved_ = GetShortcutWord();
    if (!prompt_text_.empty()) SetText(prompt_text_);
    Invalidate();
    // Composition would swallow the keys: the window's input method is off while capturing.
    if (held_context_ || !window_) return;
    if (auto method = InputMethod()) {
        held_window_ = reinterpret_cast<os::WindowId>(window_->GetHWND());
        held_context_ = method->Detach(held_window_);
        held_method_ = std::move(method);
    }
}

void HotKey::GiveBackInputContext() {
    if (!held_context_) return;
    // A window already gone has nothing to give back to (its entry was dropped with it).
    if (held_method_ && IsWindow(reinterpret_cast<HWND>(held_window_))) held_method_->Associate(held_window_, *held_context_);
    held_context_.reset();
    held_method_.reset();
    held_window_ = 0;
}

void HotKey::OnKillFocus() {
    GiveBackInputContext();
    if (IsValidCapture()) {
        std::wstring text = ShortcutText(key_, modifiers_);
        if (text.empty()) RestoreSaved();
        else SetText(text);
    } else {
        RestoreSaved();
    }
    Invalidate();
    const uint16_t now = GetShortcutWord();
    if (now != saved_) SendEvent(kEventHotKeyChanged, now, saved_);
}

void HotKey::OnKeyDown(uint32_t vk, bool extended) {
    if (vk == VK_ESCAPE) {
        RestoreSaved();
        return;
    }
    if (vk == VK_BACK || (vk == VK_DELETE && extended)) {
        SetShortcut(0, 0, false);
        const uint16_t old = saved_;
        saved_ = 0;
        if (old != 0) SendEvent(kEventHotKeyChanged, 0, old);
        return;
    }
    if (vk == VK_RETURN) {
        if (window_) window_->KillFocus();
        return;
    }
    uint8_t flags = 0;
    auto states = KeyStates();
    if (states) flags = static_cast<uint8_t>(states->ShortcutModifiers());
    if (!extended && !(states && states->Get(kVkNumLock).toggled)) vk = NumberPadCode(vk);
    if (IsModifierKey(vk)) SetShortcut(0, flags, true);
    else if (vk < 256 && !KeyNameOf(static_cast<uint8_t>(vk)).empty()) SetShortcut(static_cast<uint8_t>(vk), flags, true);
    else SetShortcut(0, 0, false);
}

void HotKey::OnKeyUp(uint32_t vk, bool extended) {
    if (vk == VK_BACK || vk == VK_RETURN || vk == VK_ESCAPE || (vk == VK_DELETE && extended)) return;
    if (IsValidCapture()) return;
    key_ = saved_ & 0xFF;
    modifiers_ = saved_ >> 8;
    if (!prompt_text_.empty()) SetText(prompt_text_);
    Invalidate();
}

void HotKey::PaintContent(IRenderContext& render, const UiRect& paint_rect) {
    paint::ControlScope scope(render, *this, paint_rect);
    if (!scope.IsVisible()) return;
    const bool focused = IsFocused();
    paint::PaintBackground(render, *this);
    paint::PaintStateColor(render, *this);
    if (image_hint_ || (GetShortcutWord() == 0 && idle_text_.empty())) {
        if (focused && !focused_image_.IsEmpty()) paint::DrawImage(render, *this, focused_image_, SnapToPixels(GetPos()));
        else paint::PaintStateImages(render, *this);
    }
    if (!focused) {
        PaintText(render, GetPaintTextColor());
    } else {
        std::wstring text = GetShortcutWord() == 0 && !prompt_text_.empty() ? prompt_text_ : GetText();
        if (!text.empty()) {
            uint32_t color = GlobalManager::Instance().GetColor(text_colors_[kControlStateNormal]).value_or(0xFF000000u);
            if (auto c = paint::ResolveColor(prompt_color_)) color = *c;
            UiRect rc = GetPos();
            rc.Deflate(text_padding_);
            render.DrawText(text, rc, GlobalManager::Instance().GetFont(font_id_), color, text_style_ | DT_SINGLELINE);
        }
    }
    paint::PaintBorder(render, *this);
}

void RegisterHotKeyControl() {
    WindowBuilder::RegisterControl(L"HotKey", [] { return new HotKey(); });
}

}  // namespace ui
