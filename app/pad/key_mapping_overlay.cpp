// The phone window's key-mapping overlay: the editor in the key-position strip, the drag
// boxes over the picture, and the mapped keys turned into touches on the video view.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/store/config_manager.h"
#include "core/store/key_mapping.h"
#include "core/store/profile.h"
#include "core/threads/thread_id.h"
#include "os/os_log.h"
#include "os/profile_file.h"
#include "pad/pad_form.h"
#include "ui/base/task_threads.h"
#include "ui/control/checkbox.h"
#include "ui/core/timer_manager.h"
#include "ui_ext/drag_box.h"
#include "ui_ext/hot_key.h"
#include "ui_ext/msgbox.h"

namespace {

constexpr const wchar_t* kCrossBoxName = L"dragbox_cross";
constexpr const wchar_t* kCrossLayout = L"formDeck/keycross_item.xml";
constexpr const wchar_t* kSkillLayout = L"formDeck/keyskill_item.xml";

std::wstring SkillBoxName(int id) { return L"dragbox_" + std::to_wstring(id); }

KeyMapEntry* SkillKeyWithId(int id) {
    for (KeyMapEntry& key : CurrentKeyMapping().keys) {
        if (key.id == id) return &key;
    }
    return nullptr;
}

// Places a new box where the layout holds it (each pair only when both values are set),
// then takes the box's place back, so what is stored is what the user sees at once.
void PlaceNewBox(ui::DragBox* box, float* x, float* y, int* width, int* height) {
    if (*x != 0 && *y != 0) box->SetFloatCenter(*x, *y);
    if (*width != 0 && *height != 0) {
        box->SetFixedWidth(*width, false);
        box->SetFixedHeight(*height, false);
    }
    *x = box->GetCenterFractionX();
    *y = box->GetCenterFractionY();
    *width = box->GetFixedWidth();
    *height = box->GetFixedHeight();
}

// The box's centre fractions and on-screen size after the user moved or resized it.
void TakeBoxPlace(const ui::DragBox* box, float* x, float* y, int* width, int* height) {
    *x = box->GetCenterFractionX();
    *y = box->GetCenterFractionY();
    const ui::UiRect rc = box->GetPos();
    *width = static_cast<int>(rc.GetWidth());
    *height = static_cast<int>(rc.GetHeight());
}

// left = trunc(W * fx + Vl - width / 2): the product in single precision, the sum truncated.
int BoxStart(int viewSize, float fraction, int viewStart, int size) {
    return static_cast<int>(static_cast<float>(viewSize) * fraction + static_cast<float>(viewStart) -
                            static_cast<float>(size / 2));
}

}  // namespace

void PadForm::SaveKeyMappingConfig() {
    const KeyMappingConfig& config = CurrentKeyMapping();
    std::vector<os::ProfileEntry> entries;
    auto put = [&entries](const std::string& section, const char* key, std::string value) {
        entries.push_back({section, key, std::move(value)});
    };
    put("CONFIG", "TOTAL_KEY", std::to_string(config.keys.size()));
    // On disk the keys are numbered in list order; the ids in memory stay as they are.
    for (size_t i = 0; i < config.keys.size(); ++i) {
        const KeyMapEntry& key = config.keys[i];
        const std::string section = "KEYPRESS" + std::to_string(i + 1);
        put(section, "ID", std::to_string(i + 1));
        put(section, "X", FormatFixed6(key.x));
        put(section, "Y", FormatFixed6(key.y));
        put(section, "WIDTH", std::to_string(key.width));
        put(section, "HEIGHT", std::to_string(key.height));
        put(section, "VKEY", std::to_string(key.vk));
    }
    const KeyCrossConfig& cross = config.cross;
    put("KEYCROSS", "VALID", cross.valid ? "1" : "0");
    if (cross.valid) {
        put("KEYCROSS", "X", FormatFixed6(cross.x));
        put("KEYCROSS", "Y", FormatFixed6(cross.y));
        put("KEYCROSS", "WIDTH", std::to_string(cross.width));
        put("KEYCROSS", "HEIGHT", std::to_string(cross.height));
        put("KEYCROSS", "VKEY_LEFT", std::to_string(cross.vkLeft));
        put("KEYCROSS", "VKEY_TOP", std::to_string(cross.vkTop));
        put("KEYCROSS", "VKEY_RIGHT", std::to_string(cross.vkRight));
        put("KEYCROSS", "VKEY_BOTTOM", std::to_string(cross.vkBottom));
    }
    // One replace: a layout on disk is always one the editor saved whole.
    const auto ini = ConfigManager::GetInstance().GetConfigIniPath();
    if (!os::WriteProfileStrings(ini, entries)) os::LogWarning("the key layout could not be saved to %s", ini.c_str());
}

void PadForm::DetachInputMethod() {
    if (savedInputContext_) return;
    std::shared_ptr<os::InputMethod> method = ui::HotKey::DesktopInputMethod();
    if (!method) return;
    savedInputContext_ = method->Detach(reinterpret_cast<os::WindowId>(GetHWND()));
    detachedFrom_ = std::move(method);
}

void PadForm::GiveBackInputMethod() {
    if (!savedInputContext_) return;
    const ui::HWND hwnd = GetHWND();
    if (detachedFrom_ && ui::IsWindow(hwnd)) {
        detachedFrom_->Associate(reinterpret_cast<os::WindowId>(hwnd), *savedInputContext_);
    }
    savedInputContext_.reset();
    detachedFrom_.reset();
}

void PadForm::EnableKeyMapping() {
    CurrentKeyMapping().enabled = true;
    CProfile::WriteString(L"CONFIG", L"ENABLE_KEYPOSITION", L"1");
    DetachInputMethod();
    if (CProfile::GetInt(L"CONFIG", L"NOPROMPT_DISABLE_IME", 0) != 0) return;
    OpenMsgBox(GetHWND(), ToWeakCallback([](MsgBoxResult result) {
                   if ((result & MB_YES) && (result & MB_NOPROMPT)) {
                       CProfile::WriteString(L"CONFIG", L"NOPROMPT_DISABLE_IME", L"1");
                   }
               }),
               L"开启键位会禁用输入法, 如果需要输入中文, 关闭键位即可！", L"提示", L"朕知道了", false, L"", true);
}

void PadForm::ReleaseHeldKeys() {
    const KeyMappingConfig& config = CurrentKeyMapping();
    for (size_t i = 0; i < config.keys.size() && i < 32; ++i) {
        if (skillKeyMask_ & (1u << i)) KeyToTouch(false, config.keys[i].vk);
    }
    const std::pair<unsigned, uint16_t> directions[] = {{kDirectionLeft, config.cross.vkLeft},
                                                        {kDirectionUp, config.cross.vkTop},
                                                        {kDirectionRight, config.cross.vkRight},
                                                        {kDirectionDown, config.cross.vkBottom}};
    for (const auto& [bit, vk] : directions) {
        if (directionMask_ & bit) KeyToTouch(false, vk);
    }
}

void PadForm::DisableKeyMapping() {
    // Held keys are let go first: their touches lift, and the mouse is the user's again.
    ReleaseHeldKeys();
    CurrentKeyMapping().enabled = false;
    CProfile::WriteString(L"CONFIG", L"ENABLE_KEYPOSITION", L"0");
    GiveBackInputMethod();
}

void PadForm::SetShowKeyPosition(bool show) {
    ShowKeyPositions(show);
    KeyMappingConfig& config = CurrentKeyMapping();
    if (config.showKeyPosition == show) return;
    config.showKeyPosition = show;
    CProfile::WriteString(L"CONFIG", L"SHOW_KEYPOSITION", show ? L"1" : L"0");
}

void PadForm::ShowKeyPositions(bool show) {
    if (show == keyBoxesShown_) return;
    keyBoxesShown_ = show;
    if (!show) {
        RemoveKeyBoxes();
        return;
    }
    const KeyMappingConfig& config = CurrentKeyMapping();
    CreateCrossBox(config.cross);
    // A copy: creating a box stores its place in the list.
    const std::vector<KeyMapEntry> keys = config.keys;
    for (const KeyMapEntry& key : keys) CreateSkillKeyBox(key);
}

void PadForm::RemoveKeyBoxes() {
    if (!video_view_) return;
    // Every key box, the last first: also those of keys another window took out of the list.
    for (size_t i = video_view_->GetCount(); i-- > 0;) {
        ui::Control* box = video_view_->GetItemAt(i);
        if (dynamic_cast<ui::DragBox*>(box) && box->GetName().starts_with(L"dragbox_")) video_view_->RemoveAt(i);
    }
}

void PadForm::RemoveBoxLater(ui::DragBox* box) {
    std::weak_ptr<void> alive = box->GetWeakFlag();
    nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this, box, alive] {
                                 if (!alive.expired() && video_view_) video_view_->Remove(box);
                             }));
}

void PadForm::OnBoxKeyChanged(ui::HotKey* control, uint16_t value, uint16_t previous,
                              std::function<void(uint16_t)> store) {
    if (!IsKeyInUse(value)) {
        store(value);
        return;
    }
    const std::wstring text =
        ui::HotKey::ShortcutText(static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8));
    std::weak_ptr<void> alive = control->GetWeakFlag();
    OpenMsgBox(
        GetHWND(),
        [control, alive, previous](MsgBoxResult) {
            if (!alive.expired()) control->SetShortcutWord(previous);
        },
        L"快捷键【" + text + L"】已经存在！", L"系统提示", L"确定", false, L"", false);
}

void PadForm::WireBoxKey(ui::DragBox* box, const wchar_t* name, uint16_t value, std::function<void(uint16_t)> store) {
    auto* control = dynamic_cast<ui::HotKey*>(box->FindSubControl(name));
    if (!control) return;
    control->SetShortcutWord(value);
    control->AddChangedHandler(ToWeakCallback([this, control, store](ui::EventArgs* e) {
        OnBoxKeyChanged(control, static_cast<uint16_t>(e->wParam), static_cast<uint16_t>(e->lParam), store);
        return true;
    }));
}

void PadForm::CreateCrossBox(const KeyCrossConfig& config) {
    if (!config.valid || !video_view_ || video_view_->FindSubControl(kCrossBoxName)) return;
    ui::DragBox* box = ui::DragBox::CreateFromLayout(kCrossLayout);
    if (!box) return;
    box->SetName(kCrossBoxName);
    KeyCrossConfig& cross = CurrentKeyMapping().cross;
    cross = config;
    PlaceNewBox(box, &cross.x, &cross.y, &cross.width, &cross.height);
    box->AddChangedHandler(ToWeakCallback([box](ui::EventArgs*) {
        KeyCrossConfig& pad = CurrentKeyMapping().cross;
        TakeBoxPlace(box, &pad.x, &pad.y, &pad.width, &pad.height);
        return true;
    }));
    video_view_->Add(box);
    WireBoxKey(box, L"hotkey_left", cross.vkLeft, [](uint16_t vk) { CurrentKeyMapping().cross.vkLeft = vk; });
    WireBoxKey(box, L"hotkey_up", cross.vkTop, [](uint16_t vk) { CurrentKeyMapping().cross.vkTop = vk; });
    WireBoxKey(box, L"hotkey_right", cross.vkRight, [](uint16_t vk) { CurrentKeyMapping().cross.vkRight = vk; });
    WireBoxKey(box, L"hotkey_down", cross.vkBottom, [](uint16_t vk) { CurrentKeyMapping().cross.vkBottom = vk; });
    if (ui::Control* clear = box->FindSubControl(L"btn_clear_keycross")) {
        clear->AttachClick(ToWeakCallback([this, box](ui::EventArgs*) {
            CurrentKeyMapping().cross.valid = false;
            RemoveBoxLater(box);
            return true;
        }));
    }
}

void PadForm::CreateSkillKeyBox(const KeyMapEntry& entry) {
    const int id = entry.id;
    if (!video_view_ || video_view_->FindSubControl(SkillBoxName(id))) return;
    KeyMapEntry* stored = SkillKeyWithId(id);
    if (!stored) return;
    ui::DragBox* box = ui::DragBox::CreateFromLayout(kSkillLayout);
    if (!box) return;
    box->SetName(SkillBoxName(id));
    box->SetDataID(std::to_wstring(id));
    PlaceNewBox(box, &stored->x, &stored->y, &stored->width, &stored->height);
    box->AddChangedHandler(ToWeakCallback([box, id](ui::EventArgs*) {
        if (KeyMapEntry* key = SkillKeyWithId(id)) TakeBoxPlace(box, &key->x, &key->y, &key->width, &key->height);
        return true;
    }));
    video_view_->Add(box);
    WireBoxKey(box, L"btn_keyskill", stored->vk, [id](uint16_t vk) {
        if (KeyMapEntry* key = SkillKeyWithId(id)) key->vk = vk;
    });
    if (ui::Control* clear = box->FindSubControl(L"btn_clear_keyskill")) {
        clear->AttachClick(ToWeakCallback([this, box, id](ui::EventArgs*) {
            auto& keys = CurrentKeyMapping().keys;
            std::erase_if(keys, [id](const KeyMapEntry& key) { return key.id == id; });
            RemoveBoxLater(box);
            return true;
        }));
    }
}

void PadForm::AddKeyCross() {
    if (ui::Control* hide = FindControl(L"opt_hide")) hide->Selected(true, true);
    // A pad already on the view stays as the user left it.
    if (video_view_ && video_view_->FindSubControl(kCrossBoxName)) return;
    KeyCrossConfig pad;
    pad.valid = true;
    CurrentKeyMapping().cross = pad;
    CreateCrossBox(pad);
}

void PadForm::AddSkillKey() {
    auto& keys = CurrentKeyMapping().keys;
    if (keys.size() >= static_cast<size_t>(KeyMappingConfig::kMaxSkillKeys)) return;
    if (ui::Control* hide = FindControl(L"opt_hide")) hide->Selected(true, true);
    // The largest id in use plus one: ids stay unique after removals.
    int id = 0;
    for (const KeyMapEntry& key : keys) id = std::max(id, key.id);
    KeyMapEntry entry;
    entry.id = id + 1;
    keys.push_back(entry);
    CreateSkillKeyBox(entry);
}

void PadForm::ClearKeys() {
    // Nothing is written until btn_save.
    if (keyBoxesShown_) RemoveKeyBoxes();
    KeyMappingConfig& config = CurrentKeyMapping();
    config.keys.clear();
    config.cross.valid = false;
}

bool PadForm::IsKeyInUse(uint16_t value) {
    if (value == 0) return false;
    const KeyMappingConfig& config = CurrentKeyMapping();
    for (const KeyMapEntry& key : config.keys) {
        if (key.vk == value) return true;
    }
    const KeyCrossConfig& pad = config.cross;
    return pad.vkLeft == value || pad.vkTop == value || pad.vkRight == value || pad.vkBottom == value;
}

bool PadForm::MapKeyToPoint(bool down, int vk, int* kind, KeyPoint* target, KeyPoint* centre) {
    *kind = kKeyNotMapped;
    if (!video_view_ || vk <= 0 || vk > 0xFFFF) return false;
    const ui::UiRect view = video_view_->GetPos();
    const int vl = static_cast<int>(view.left);
    const int vt = static_cast<int>(view.top);
    const int w = static_cast<int>(view.GetWidth());
    const int h = static_cast<int>(view.GetHeight());
    const KeyMappingConfig& config = CurrentKeyMapping();

    // 1. Skill keys, the first in list order.
    for (size_t i = 0; i < config.keys.size() && i < 32; ++i) {
        const KeyMapEntry& key = config.keys[i];
        if (key.vk != vk) continue;
        const int left = BoxStart(w, key.x, vl, key.width);
        const int top = BoxStart(h, key.y, vt, key.height);
        *centre = {left + key.width / 2, top + key.height / 2};
        *target = *centre;
        const uint32_t before = skillKeyMask_;
        const uint32_t bit = 1u << i;
        skillKeyMask_ = down ? skillKeyMask_ | bit : skillKeyMask_ & ~bit;
        *kind = kKeySkill;
        return skillKeyMask_ != before;
    }

    // 2. The direction pad; a pad that is not there takes no key.
    const KeyCrossConfig& pad = config.cross;
    if (!pad.valid) return false;
    unsigned bit = 0;
    if (vk == pad.vkLeft) {
        bit = kDirectionLeft;
    } else if (vk == pad.vkTop) {
        bit = kDirectionUp;
    } else if (vk == pad.vkRight) {
        bit = kDirectionRight;
    } else if (vk == pad.vkBottom) {
        bit = kDirectionDown;
    }
    const int left = BoxStart(w, pad.x, vl, pad.width);
    const int top = BoxStart(h, pad.y, vt, pad.height);
    const int right = left + pad.width;
    const int bottom = top + pad.height;
    *centre = {left + pad.width / 2, top + pad.height / 2};
    if (bit == 0) return false;
    *kind = kKeyDirection;
    const unsigned before = directionMask_;
    directionMask_ = down ? directionMask_ | bit : directionMask_ & ~bit;
    const unsigned m = directionMask_;
    auto has = [m](unsigned bits) { return (m & bits) == bits; };
    if (has(kDirectionLeft | kDirectionUp)) {
        *target = {left, top};
    } else if (has(kDirectionLeft | kDirectionDown)) {
        *target = {left, bottom};
    } else if (has(kDirectionUp | kDirectionRight)) {
        *target = {right, top};
    } else if (has(kDirectionRight | kDirectionDown)) {
        *target = {right, bottom};
    } else if (has(kDirectionLeft)) {
        *target = {left, centre->y};
    } else if (has(kDirectionUp)) {
        *target = {centre->x, top};
    } else if (has(kDirectionRight)) {
        *target = {right, centre->y};
    } else if (has(kDirectionDown)) {
        *target = {centre->x, bottom};
    }
    return directionMask_ != before;
}

void PadForm::SendKeyTouch(int eventType, uintptr_t wparam, KeyPoint at) {
    if (!video_view_) return;
    ui::EventArgs event;
    event.Type = static_cast<ui::EventType>(eventType);
    event.pSender = video_view_;
    event.wParam = wparam;
    event.ptMouse = ui::UiPoint{static_cast<double>(at.x), static_cast<double>(at.y)};
    event.injected = true;
    video_view_->SendEvent(event);
}

void PadForm::StepDirectionTouch() {
    directionTouch_.x += directionStep_.x;
    directionTouch_.y += directionStep_.y;
    SendKeyTouch(ui::kEventMouseMove, 0, directionTouch_);
}

bool PadForm::KeyToTouch(bool down, int vk) {
    if (!CurrentKeyMapping().enabled) return true;
    int kind = kKeyNotMapped;
    KeyPoint target;
    KeyPoint centre;
    // A held key's auto-repeat changes nothing: it is consumed without a touch.
    if (MapKeyToPoint(down, vk, &kind, &target, &centre) && video_view_) {
        const bool pad = kind == kKeyDirection;
        if (down) {
            if (!pad || !directionTouchActive_) {
                if (pad) {
                    directionTouch_ = centre;
                    directionTouchActive_ = true;
                }
                video_view_->SetInjecting(true);
                SendKeyTouch(ui::kEventMouseButtonDown, 1, centre);
            }
        } else if (!pad || (directionTouchActive_ && directionMask_ == 0)) {
            if (pad) {
                directionTouchActive_ = false;
                directionMoves_.Cancel();
            }
            SendKeyTouch(ui::kEventMouseButtonUp, 0, centre);
            // Real mouse input comes back once no key touch is held any more.
            video_view_->SetInjecting(skillKeyMask_ != 0 || directionTouchActive_);
        }
        // Only a touch that is down slides; a lifted one stays where it went up.
        if (pad && directionTouchActive_ && !(target == directionTouch_)) {
            directionMoves_.Cancel();
            directionStep_ = {(target.x - directionTouch_.x) / kDirectionMoves,
                              (target.y - directionTouch_.y) / kDirectionMoves};
            ui::TimerManager::GetInstance()->AddCancelableTimer(
                directionMoves_.GetWeakFlag(), [this] { StepDirectionTouch(); }, kDirectionMovePeriodMs,
                kDirectionMoves);
        }
    }
    return kind != kKeySkill && kind != kKeyDirection;
}

void PadForm::WireKeyMapping() {
    auto click = [this](const wchar_t* name, void (PadForm::*action)()) {
        if (ui::Control* c = FindControl(name)) {
            c->AttachClick(ToWeakCallback([this, action](ui::EventArgs*) {
                (this->*action)();
                return true;
            }));
        }
    };
    auto check = [this](const wchar_t* name, void (PadForm::*on)(), void (PadForm::*off)()) {
        if (ui::Control* c = FindControl(name)) {
            c->AttachSelect(ToWeakCallback([this, on](ui::EventArgs*) {
                (this->*on)();
                return true;
            }));
            c->AttachUnSelect(ToWeakCallback([this, off](ui::EventArgs*) {
                (this->*off)();
                return true;
            }));
        }
    };
    click(L"btn_keycross", &PadForm::AddKeyCross);
    click(L"btn_skillkey", &PadForm::AddSkillKey);
    click(L"btn_clear", &PadForm::ClearKeys);
    if (ui::Control* save = FindControl(L"btn_save")) {
        save->AttachClick(ToWeakCallback([](ui::EventArgs*) {
            SaveKeyMappingConfig();
            return true;
        }));
    }
    check(L"opt_enable_keypos", &PadForm::EnableKeyMapping, &PadForm::DisableKeyMapping);
    if (auto* hide = dynamic_cast<ui::CheckBox*>(FindControl(L"opt_hide"))) {
        hide->AttachSelect(ToWeakCallback([this, hide](ui::EventArgs*) {
            hide->SetText(L"隐藏");
            SetShowKeyPosition(true);
            return true;
        }));
        hide->AttachUnSelect(ToWeakCallback([this, hide](ui::EventArgs*) {
            hide->SetText(L"显示");
            SetShowKeyPosition(false);
            return true;
        }));
    }
}
