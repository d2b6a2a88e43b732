#include "ui/core/control.h"

#include <algorithm>
#include <cmath>

#include "ui/animation/animation_manager.h"
#include "ui/core/attribute_parse.h"
#include "ui/core/box.h"
#include "ui/core/ui_thread.h"
#include "ui/core/window.h"
#include "ui/render/image_loader.h"
#include "ui/resource/global_manager.h"
#include "ui/resource/language.h"

namespace ui {

namespace {

std::optional<CursorType> ParseCursor(const std::wstring& value) {
    static const std::pair<const wchar_t*, CursorType> kNames[] = {
        {L"arrow", kCursorArrow},       {L"hand", kCursorHand},         {L"ibeam", kCursorIBeam},
        {L"wait", kCursorWait},         {L"sizeall", kCursorSizeAll},   {L"sizenwse", kCursorSizeNWSE},
        {L"sizenesw", kCursorSizeNESW}, {L"sizewe", kCursorSizeWE},     {L"sizens", kCursorSizeNS},
    };
    for (const auto& [name, cursor] : kNames) {
        if (EqualsNoCase(value, name)) return cursor;
    }
    auto n = ParseInt(value);
    if (n && *n >= kCursorArrow && *n <= kCursorSizeNS) return static_cast<CursorType>(*n);
    return std::nullopt;
}

}  // namespace

Control::Control() : alive_(std::make_shared<int>(0)) {}

Control::~Control() {
    alive_.reset();
    animation_.reset();
    if (window_) window_->ReapObjects(this);
}

int Control::ScaleInt(int v) { return static_cast<int>(std::lround(GlobalManager::Instance().ScaleLength(v))); }

std::optional<int> Control::ParseLength(const std::wstring& value) {
    std::wstring v = TrimBlanks(value);
    if (EqualsNoCase(v, L"auto")) return kLengthAuto;
    if (EqualsNoCase(v, L"stretch")) return kLengthStretch;
    return ParseInt(v);
}

void Control::SetWindow(Window* window, Box* parent, bool init) {
    parent_ = parent;
    window_ = window;
    if (window && init && !inited_) Init();
}

void Control::Init() {
    if (inited_) return;
    inited_ = true;
    DoInit();
}

void Control::SetClass(const std::wstring& classes) {
    size_t start = 0;
    while (start < classes.size()) {
        size_t end = classes.find(L' ', start);
        if (end == std::wstring::npos) end = classes.size();
        std::wstring one = classes.substr(start, end - start);
        start = end + 1;
        if (one.empty()) continue;
        if (const std::wstring* list = GlobalManager::Instance().GetClassAttributes(one)) ApplyAttributeList(*list);
    }
}

void Control::ApplyAttributeList(const std::wstring& attribute_list) {
    for (const auto& [name, value] : ParseAttributeList(attribute_list)) ApplyAttribute(name, value);
}

void Control::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"class") {
        SetClass(value);
    } else if (name == L"name") {
        SetName(value);
    } else if (name == L"visible") {
        if (auto b = ParseBool(value)) SetVisible(*b);
    } else if (name == L"enabled") {
        if (auto b = ParseBool(value)) SetEnabled(*b);
    } else if (name == L"float") {
        if (auto b = ParseBool(value)) SetFloat(*b);
    } else if (name == L"mouse") {
        if (auto b = ParseBool(value)) SetMouseEnabled(*b);
    } else if (name == L"keyboard") {
        if (auto b = ParseBool(value)) SetKeyboardEnabled(*b);
    } else if (name == L"noareafocus") {
        if (auto b = ParseBool(value)) SetNoAreaFocus(*b);
    } else if (name == L"areafocus") {
        if (auto b = ParseBool(value)) SetAreaFocusEnabled(*b);
    } else if (name == L"menu") {
        if (auto b = ParseBool(value)) SetContextMenuUsed(*b);
    } else if (name == L"nofocus") {
        if (auto b = ParseBool(value)) SetKeyboardEnabled(!*b);
    } else if (name == L"width") {
        if (auto v = ParseLength(value)) SetFixedWidth(*v);
    } else if (name == L"height") {
        if (auto v = ParseLength(value)) SetFixedHeight(*v);
    } else if (name == L"minwidth") {
        if (auto v = ParseInt(value)) SetMinWidth(*v);
    } else if (name == L"minheight") {
        if (auto v = ParseInt(value)) SetMinHeight(*v);
    } else if (name == L"maxwidth") {
        if (auto v = ParseInt(value)) SetMaxWidth(*v);
    } else if (name == L"maxheight") {
        if (auto v = ParseInt(value)) SetMaxHeight(*v);
    } else if (name == L"margin") {
        if (auto r = ParseRect(value)) SetMargin(*r);
    } else if (name == L"halign") {
        if (value == L"left") SetHorAlignType(HorAlignType::kLeft);
        else if (value == L"center") SetHorAlignType(HorAlignType::kCenter);
        else if (value == L"right") SetHorAlignType(HorAlignType::kRight);
    } else if (name == L"valign") {
        if (value == L"top") SetVerAlignType(VerAlignType::kTop);
        else if (value == L"center") SetVerAlignType(VerAlignType::kCenter);
        else if (value == L"bottom") SetVerAlignType(VerAlignType::kBottom);
    } else if (name == L"floatcenter") {
        if (auto s = ParseSize(value)) SetFloatCenter(static_cast<float>(s->cx), static_cast<float>(s->cy));
    } else if (name == L"bkcolor") {
        SetBkColor(value);
    } else if (name == L"bkimage") {
        SetBkImage(value);
    } else if (name == L"normalimage") {
        SetStateImage(kControlStateNormal, value);
    } else if (name == L"hotimage") {
        SetStateImage(kControlStateHot, value);
    } else if (name == L"pushedimage") {
        SetStateImage(kControlStatePushed, value);
    } else if (name == L"disabledimage") {
        SetStateImage(kControlStateDisabled, value);
    } else if (name == L"normalcolor") {
        SetStateColor(kControlStateNormal, value);
    } else if (name == L"hotcolor") {
        SetStateColor(kControlStateHot, value);
    } else if (name == L"pushedcolor") {
        SetStateColor(kControlStatePushed, value);
    } else if (name == L"disabledcolor") {
        SetStateColor(kControlStateDisabled, value);
    } else if (name == L"forenormalimage") {
        // Fore pictures are badges put on and taken off at run time (the red dots): the
        // control is drawn again at once, not at its next state change.
        fore_images_[kControlStateNormal] = ImageAttribute::Parse(value);
        Invalidate();
    } else if (name == L"forehotimage") {
        fore_images_[kControlStateHot] = ImageAttribute::Parse(value);
        Invalidate();
    } else if (name == L"forepushedimage") {
        fore_images_[kControlStatePushed] = ImageAttribute::Parse(value);
        Invalidate();
    } else if (name == L"foredisabledimage") {
        fore_images_[kControlStateDisabled] = ImageAttribute::Parse(value);
        Invalidate();
    } else if (name == L"bordersize") {
        if (auto r = ParseRect(value)) {
            SetBorderSize(*r);
        } else if (auto n = ParseInt(value)) {
            double s = GlobalManager::Instance().ScaleLength(*n);
            border_size_ = UiRect(s, s, s, s);
            Invalidate();
        }
    } else if (name == L"bordercolor") {
        SetBorderColor(value);
    } else if (name == L"borderround") {
        if (auto s = ParseSize(value)) {
            border_round_ = UiSize{GlobalManager::Instance().ScaleLength(s->cx), GlobalManager::Instance().ScaleLength(s->cy)};
            Invalidate();
        }
    } else if (name == L"tooltiptext") {
        SetToolTipText(value);
    } else if (name == L"tooltiptextid") {
        SetToolTipTextId(value);
    } else if (name == L"cursortype") {
        if (auto c = ParseCursor(value)) SetCursorType(*c);
    } else if (name == L"alpha") {
        if (auto a = ParseInt(value)) SetAlpha(*a);
    } else if (name == L"state") {
        if (value == L"normal") SetState(kControlStateNormal);
        else if (value == L"hot") SetState(kControlStateHot);
        else if (value == L"pushed") SetState(kControlStatePushed);
        else if (value == L"disabled") SetEnabled(false);
    } else if (name == L"dataid") {
        SetDataID(value);
    } else if (name == L"userdata") {
        SetUserDataText(value);
    } else if (name == L"fadelooproll") {
        const bool on = value == L"true";
        SetFadeLoopRoll(on);
        if (on || animation_) GetAnimationManager().SetFadeLoopRoll(on);
    } else if (name == L"fadealpha") {
        if (auto b = ParseBool(value)) GetAnimationManager().SetFadeAlpha(*b);
    } else if (name == L"fadehot") {
        if (auto b = ParseBool(value)) GetAnimationManager().SetFadeHot(*b);
    } else if (name == L"renderoffset") {
        if (auto s = ParseSize(value)) SetRenderOffset(UiPoint{s->cx, s->cy});
    }
    // Anything else is not this control's: skins carry attributes for other kinds and
    // for later versions, and an unknown one must not stop a window from opening.
}

bool Control::IsReallyVisible() const {
    for (const Control* c = this; c; c = c->parent_) {
        if (!c->visible_) return false;
    }
    return true;
}

AnimationManager& Control::GetAnimationManager() {
    if (!animation_) animation_ = std::make_unique<AnimationManager>(this);
    return *animation_;
}

void Control::SetVisible(bool visible) {
    if (animation_ && animation_->FadeVisible(visible)) return;
    SetVisibleNow(visible);
}

void Control::SetVisibleNow(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    if (visible) {
        shown_ = click_sequence::NoteShowing();
        shown_at_paint_ = window_ ? window_->GetPaintCount() : 0;
    }
    Arrange();
}

bool Control::IsSeen() const {
    if (alpha_ <= 0) return false;
    // A window that is painted shows the control once a paint came after it showed.
    return !shown_.noted || !window_ || window_->GetPaintCount() == 0 || window_->GetPaintCount() > shown_at_paint_;
}

void Control::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    const ControlStateType old = state_;
    state_ = enabled ? kControlStateNormal : kControlStateDisabled;
    if (animation_) animation_->OnStateChanged(old, state_);
    Invalidate();
}

void Control::SetFloat(bool f) {
    if (float_ == f) return;
    float_ = f;
    Arrange();
}

void Control::SetState(ControlStateType state) {
    if (state_ == state) return;
    const ControlStateType old = state_;
    state_ = state;
    if (animation_) animation_->OnStateChanged(old, state);
    Invalidate();
}

void Control::Selected(bool selected, bool trigger) {
    if (selected_ == selected) return;
    SetSelectedFlag(selected);
    if (trigger) SendEvent(selected ? kEventSelect : kEventUnSelect);
}

void Control::SetSelectedFlag(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    Invalidate();
}

void Control::SetFixedWidth(int cx, bool arrange, bool need_dpi_scale) {
    if (cx < kLengthAuto) return;
    if (cx > 0 && need_dpi_scale) cx = ScaleInt(cx);
    if (fixed_width_ == cx) return;
    fixed_width_ = cx;
    if (arrange) Arrange();
}

void Control::SetFixedHeight(int cy, bool arrange, bool need_dpi_scale) {
    if (cy < kLengthAuto) return;
    if (cy > 0 && need_dpi_scale) cy = ScaleInt(cy);
    if (fixed_height_ == cy) return;
    fixed_height_ = cy;
    if (arrange) Arrange();
}

void Control::SetMinWidth(int cx, bool need_dpi_scale) {
    if (cx < 0) return;
    if (need_dpi_scale) cx = ScaleInt(cx);
    if (min_width_ == cx) return;
    min_width_ = cx;
    Arrange();
}

void Control::SetMaxWidth(int cx, bool need_dpi_scale) {
    if (cx < 0) return;
    if (need_dpi_scale) cx = ScaleInt(cx);
    if (max_width_ == cx) return;
    max_width_ = cx;
    Arrange();
}

void Control::SetMinHeight(int cy, bool need_dpi_scale) {
    if (cy < 0) return;
    if (need_dpi_scale) cy = ScaleInt(cy);
    if (min_height_ == cy) return;
    min_height_ = cy;
    Arrange();
}

void Control::SetMaxHeight(int cy, bool need_dpi_scale) {
    if (cy < 0) return;
    if (need_dpi_scale) cy = ScaleInt(cy);
    if (max_height_ == cy) return;
    max_height_ = cy;
    Arrange();
}

void Control::SetMargin(const UiRect& margin, bool need_dpi_scale) {
    UiRect m = margin;
    if (need_dpi_scale) {
        auto& g = GlobalManager::Instance();
        m = UiRect(g.ScaleLength(m.left), g.ScaleLength(m.top), g.ScaleLength(m.right), g.ScaleLength(m.bottom));
    }
    if (margin_ == m) return;
    margin_ = m;
    Arrange();
}

void Control::SetHorAlignType(HorAlignType a) {
    if (hor_align_ == a) return;
    hor_align_ = a;
    Arrange();
}

void Control::SetVerAlignType(VerAlignType a) {
    if (ver_align_ == a) return;
    ver_align_ = a;
    Arrange();
}

void Control::SetFloatCenter(float fx, float fy) {
    if (center_fx_ == fx && center_fy_ == fy) return;
    center_fx_ = fx;
    center_fy_ = fy;
    Arrange();
}

UiSize Control::EstimateSize(UiSize available) {
    double w = fixed_width_ >= 0 ? fixed_width_ : available.cx;
    double h = fixed_height_ >= 0 ? fixed_height_ : available.cy;
    if (fixed_width_ == kLengthAuto || fixed_height_ == kLengthAuto) {
        double wrap = fixed_width_ == kLengthAuto ? std::min<double>(available.cx, max_width_) : w;
        UiSize content = EstimateContent(UiSize{wrap, h});
        if (fixed_width_ == kLengthAuto) w = content.cx;
        if (fixed_height_ == kLengthAuto) h = content.cy;
    }
    w = std::clamp<double>(w, min_width_, std::max(min_width_, max_width_));
    h = std::clamp<double>(h, min_height_, std::max(min_height_, max_height_));
    return UiSize{std::max(0.0, w), std::max(0.0, h)};
}

UiSize Control::EstimateContent(UiSize) {
    const ImageAttribute& image = bk_image_.IsEmpty() ? state_images_.images[kControlStateNormal] : bk_image_;
    if (image.IsEmpty()) return {};
    // A web picture is fetched by its control later; it is never loaded to be measured.
    if (IsHttpImagePath(image.file)) return UiSize{1, 1};
    auto& g = GlobalManager::Instance();
    auto size = g.GetImageSize(image.file, GetSkinFolder());
    if (!size) {
        // Not a skin picture: a file on disk (a downloaded picture in the cache folder) is
        // measured from the picture the cache holds for it, which follows the file's changes.
        auto bitmap = ImageCache::Instance().Get(image.file, GetSkinFolder());
        if (!bitmap) return {};
        size = UiSize{static_cast<double>(bitmap->GetWidth()), static_cast<double>(bitmap->GetHeight())};
    }
    if (!image.source.IsZero()) size = UiSize{image.source.GetWidth(), image.source.GetHeight()};
    return UiSize{g.ScaleLength(size->cx), g.ScaleLength(size->cy)};
}

void Control::SetPlacement(UiRect rc) { rect_ = rc; }

void Control::Arrange() {
    if (window_) window_->NeedUpdate();
}

Control* Control::FindControlAt(UiPoint pt) {
    if (!visible_ || !rect_.Contains(pt) || !IsSeen()) return nullptr;
    return mouse_enabled_ ? this : nullptr;
}

void Control::SetRenderOffset(UiPoint offset) {
    render_offset_ = offset;
    Invalidate();
}

void Control::SetBkColor(const std::wstring& color) {
    bk_color_ = color;
    Invalidate();
}

void Control::SetBkImage(const std::wstring& image) {
    bk_image_ = ImageAttribute::Parse(image);
    RelayoutOrRedraw();
}

void Control::SetStateImage(ControlStateType state, const std::wstring& image) {
    state_images_.images[state] = ImageAttribute::Parse(image);
    RelayoutOrRedraw();
}

void Control::SetStateColor(ControlStateType state, const std::wstring& color) {
    state_images_.colors[state] = color;
    Invalidate();
}

void Control::SetBorderSize(const UiRect& size) {
    auto& g = GlobalManager::Instance();
    border_size_ = UiRect(g.ScaleLength(size.left), g.ScaleLength(size.top), g.ScaleLength(size.right), g.ScaleLength(size.bottom));
    Invalidate();
}

void Control::SetBorderColor(const std::wstring& color) {
    border_color_ = color;
    Invalidate();
}

void Control::SetAlpha(int alpha) {
    alpha_ = std::clamp(alpha, 0, 255);
    Invalidate();
}

std::wstring Control::GetToolTipText() const {
    if (!tooltip_.empty() || tooltip_id_.empty()) return tooltip_;
    return GetStringViaID(tooltip_id_);
}

const std::wstring& Control::GetSkinFolder() const {
    if (!skin_folder_.empty() || !window_) return skin_folder_;
    return window_->GetSkinFolder();
}

void Control::AttachEvent(EventType type, EventCallback callback) { handlers_[type].push_back(std::move(callback)); }

void Control::AttachBubbledEvent(EventType type, EventCallback callback) {
    bubbled_handlers_[type].push_back(std::move(callback));
}

void Control::DetachEvent(EventType type) {
    handlers_.erase(type);
    bubbled_handlers_.erase(type);
}

void Control::SendEvent(EventType type, uintptr_t wparam, intptr_t lparam) {
    EventArgs event;
    event.Type = type;
    event.pSender = this;
    event.wParam = wparam;
    event.lParam = lparam;
    SendEvent(event);
}

namespace {

// Runs the handlers for the event's type and for every type; false when one stopped it.
// The lists are copied: a handler may attach more, or destroy the control.
bool RunHandlers(const std::map<int, std::vector<EventCallback>>& table, EventArgs& event,
                 const std::weak_ptr<void>& alive) {
    for (int key : {static_cast<int>(kEventAll), static_cast<int>(event.Type)}) {
        auto it = table.find(key);
        if (it == table.end()) continue;
        std::vector<EventCallback> copy = it->second;
        for (auto& handler : copy) {
            if (!handler(&event) || alive.expired()) return false;
        }
    }
    return true;
}

}  // namespace

void Control::DispatchEvent(EventArgs& event) {
    if (!event.pSender) event.pSender = this;
    std::weak_ptr<void> alive = alive_;
    if (!RunHandlers(handlers_, event, alive)) return;
    HandleEvent(event);
}

void Control::HandleEvent(EventArgs& event) {
    switch (event.Type) {
        case kEventMouseMove:
        case kEventMouseButtonDown:
        case kEventMouseButtonUp:
        case kEventMouseDoubleClick:
        case kEventMouseRightButtonDown:
        case kEventMouseRightButtonUp:
        case kEventMouseScrollWheel:
            if (parent_) parent_->DispatchEvent(event);
            break;
        default:
            break;
    }
}

bool Control::IsFocused() const { return window_ && window_->GetFocus() == this; }

void Control::SetFocus() {
    if (window_) window_->SetFocus(this);
}

void Control::SendEvent(EventArgs& event) {
    if (!event.pSender) event.pSender = this;
    std::weak_ptr<void> alive = alive_;
    if (!RunHandlers(handlers_, event, alive)) return;
    HandleEvent(event);
    if (alive.expired()) return;
    for (Box* p = parent_; p; p = p->GetParent()) {
        std::weak_ptr<void> parent_alive = p->GetWeakFlag();
        if (!RunHandlers(p->bubbled_handlers_, event, parent_alive)) return;
        if (alive.expired() || parent_alive.expired()) return;
    }
}

bool Control::Activate() { return visible_ && enabled_; }

void Control::Paint(IRenderContext& render, const UiRect& paint_rect) { PaintContent(render, paint_rect); }

void Control::Invalidate() {
    if (!IsUiThread()) {
        std::weak_ptr<void> alive = alive_;
        PostToUiThread([alive, this] {
            if (!alive.expired()) InvalidateOnUiThread();
        });
        return;
    }
    InvalidateOnUiThread();
}

void Control::InvalidatePicture() {
    if (!IsUiThread()) {
        std::weak_ptr<void> alive = alive_;
        PostToUiThread([alive, this] {
            if (!alive.expired() && window_ && IsReallyVisible()) window_->InvalidatePicture(this);
        });
        return;
    }
    if (window_ && IsReallyVisible()) window_->InvalidatePicture(this);
}

bool Control::PaintDirect(Bitmap&) { return false; }

void Control::InvalidateOnUiThread() {
    if (window_ && IsReallyVisible()) window_->Invalidate(rect_);
}

void Control::RelayoutOrRedraw() {
    if (IsAutoSized()) Arrange();
    else Invalidate();
}

}  // namespace ui
