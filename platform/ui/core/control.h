#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "ui/base/weak_callback.h"
#include "ui/core/click_sequence.h"
#include "ui/core/events.h"
#include "ui/core/geometry.h"
#include "ui/resource/image_info.h"

namespace ui {

class Box;
class Window;
class IRenderContext;  // drawing surface of the rendering layer
class Bitmap;
class AnimationManager;

// A fixed length is >= 0; these two mark the other kinds.
constexpr int kLengthStretch = -1;  // take what the parent's layout leaves
constexpr int kLengthAuto = -2;     // as large as the control's content
constexpr int kMaxLength = 9999999;

enum ControlStateType { kControlStateNormal = 0, kControlStateHot = 1, kControlStatePushed = 2, kControlStateDisabled = 3 };

enum class HorAlignType { kLeft, kCenter, kRight };
enum class VerAlignType { kTop, kCenter, kBottom };

// Cursor numbers a control asks its window for.
enum CursorType {
    kCursorArrow = 0,
    kCursorHand = 1,
    kCursorIBeam = 2,
    kCursorWait = 3,
    kCursorSizeAll = 4,
    kCursorSizeNWSE = 5,
    kCursorSizeNESW = 6,
    kCursorSizeWE = 7,
    kCursorSizeNS = 8,
};

// State images and colours of a control (normal, hot, pushed, disabled).
struct StateImages {
    ImageAttribute images[4];
    std::wstring colors[4];
};

// Base of every control: what a skin element sets on it (attributes), where the
// layout put it, how it answers hit tests, and the hooks for painting and events.
// Lives on the UI thread; Invalidate may be called from any thread.
class Control {
public:
    Control();
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The element kind ("Control", "Box", "Label", ...).
    virtual std::wstring GetType() const { return L"Control"; }

    // Tree.
    Box* GetParent() const { return parent_; }
    Window* GetWindow() const { return window_; }
    // Called when the control joins a tree (parent) and when that tree joins a window;
    // Init runs once, the first time a window is set.
    virtual void SetWindow(Window* window, Box* parent, bool init = true);
    void Init();
    bool IsInited() const { return inited_; }
    // Names.
    const std::wstring& GetName() const { return name_; }
    void SetName(const std::wstring& name) { name_ = name; }
    virtual Control* FindSubControl(const std::wstring&) { return nullptr; }

    // Attributes.
    virtual void ApplyAttribute(const std::wstring& name, const std::wstring& value);
    // Applies a class ("class" attribute): one or more class names separated by blanks.
    void SetClass(const std::wstring& classes);
    void ApplyAttributeList(const std::wstring& attribute_list);

    // Visibility and state. With a fade animation ("fadealpha", or a loop roll) the
    // change goes through the control's animation manager.
    virtual void SetVisible(bool visible);
    bool IsVisible() const { return visible_; }
    // Visible itself and every ancestor visible.
    bool IsReallyVisible() const;
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const { return enabled_; }
    bool IsFloat() const { return float_; }
    void SetFloat(bool f);
    bool IsMouseEnabled() const { return mouse_enabled_; }
    void SetMouseEnabled(bool e) { mouse_enabled_ = e; }
    bool IsKeyboardEnabled() const { return keyboard_enabled_; }
    // Whether the control takes Tab as a key of its own while it has the focus, instead of
    // Tab moving the focus on.
    virtual bool TakesTab() const { return false; }
    void SetKeyboardEnabled(bool e) { keyboard_enabled_ = e; }
    // "noareafocus": a press on the control leaves the window's area focus where it is.
    bool IsAreaFocusAllowed() const { return !no_area_focus_; }
    void SetNoAreaFocus(bool no) { no_area_focus_ = no; }
    // "areafocus": the control can hold the window's area focus (events 38 and 39).
    bool IsAreaFocusEnabled() const { return area_focus_; }
    void SetAreaFocusEnabled(bool on) { area_focus_ = on; }
    // "menu": the control takes the context-menu event (23) of right clicks on it and
    // its descendants.
    bool IsContextMenuUsed() const { return context_menu_; }
    void SetContextMenuUsed(bool on) { context_menu_ = on; }
    bool IsFocused() const;
    // Gives the control its window's keyboard focus.
    void SetFocus();
    ControlStateType GetState() const { return state_; }
    void SetState(ControlStateType state);
    // Every control has a selected flag: lists select any kind of item through it.
    virtual bool IsSelected() const { return selected_; }
    // Selects or unselects; trigger raises "select" or "unselect" on the control when
    // the flag changed.
    virtual void Selected(bool selected, bool trigger);
    // Sets the flag alone: no events, no owner notified; redraws when it changed.
    void SetSelectedFlag(bool selected);

    // Size rules (lengths in pixels, already DPI-scaled when read from a skin).
    int GetFixedWidth() const { return fixed_width_; }
    int GetFixedHeight() const { return fixed_height_; }
    // Lengths below kLengthAuto are ignored. need_dpi_scale: the value is in skin pixels.
    void SetFixedWidth(int cx, bool arrange = true, bool need_dpi_scale = true);
    void SetFixedHeight(int cy, bool arrange = true, bool need_dpi_scale = true);
    int GetMinWidth() const { return min_width_; }
    int GetMaxWidth() const { return max_width_; }
    int GetMinHeight() const { return min_height_; }
    int GetMaxHeight() const { return max_height_; }
    void SetMinWidth(int cx, bool need_dpi_scale = true);
    void SetMaxWidth(int cx, bool need_dpi_scale = true);
    void SetMinHeight(int cy, bool need_dpi_scale = true);
    void SetMaxHeight(int cy, bool need_dpi_scale = true);
    const UiRect& GetMargin() const { return margin_; }
    void SetMargin(const UiRect& margin, bool need_dpi_scale = true);
    HorAlignType GetHorAlignType() const { return hor_align_; }
    VerAlignType GetVerAlignType() const { return ver_align_; }
    void SetHorAlignType(HorAlignType a);
    void SetVerAlignType(VerAlignType a);
    // Centre of a floating control as fractions of its parent's width and height; used
    // only when both are non-zero.
    float GetFloatCenterX() const { return center_fx_; }
    float GetFloatCenterY() const { return center_fy_; }
    void SetFloatCenter(float fx, float fy);

    // Layout. EstimateSize: the size the control wants within the available size
    // (fixed lengths as set, auto from the content, stretch as available), clamped to
    // its minimum and maximum.
    UiSize EstimateSize(UiSize available);
    // The content's own size; `available` carries the width already decided when the
    // width is not auto (text wraps at it).
    virtual UiSize EstimateContent(UiSize available);
    const UiRect& GetPos() const { return rect_; }
    virtual void SetPlacement(UiRect rc);
    // Asks for a new layout (size, visibility or children changed).
    virtual void Arrange();
    // Hit test: the innermost control at the point that takes mouse input. What the user
    // cannot see takes none: a control at alpha 0 (a fade that has not begun to show it),
    // or one shown since its window was last painted, with what it holds.
    virtual Control* FindControlAt(UiPoint pt);
    // When the control last came up (hidden to shown), and where the pointer was then.
    const click_sequence::Showing& GetShowing() const { return shown_; }
    // Offset of the drawn content (scrolling, rolling animations).
    UiPoint GetRenderOffset() const { return render_offset_; }
    void SetRenderOffset(UiPoint offset);

    // Looks.
    const std::wstring& GetBkColor() const { return bk_color_; }
    void SetBkColor(const std::wstring& color);
    const ImageAttribute& GetBkImage() const { return bk_image_; }
    void SetBkImage(const std::wstring& image);
    StateImages& GetStateImages() { return state_images_; }
    const StateImages& GetStateImages() const { return state_images_; }
    void SetStateImage(ControlStateType state, const std::wstring& image);
    void SetStateColor(ControlStateType state, const std::wstring& color);
    const ImageAttribute& GetForeStateImage(ControlStateType state) const { return fore_images_[state]; }
    const UiRect& GetBorderSize() const { return border_size_; }
    void SetBorderSize(const UiRect& size);
    const std::wstring& GetBorderColor() const { return border_color_; }
    void SetBorderColor(const std::wstring& color);
    UiSize GetBorderRound() const { return border_round_; }
    int GetAlpha() const { return alpha_; }
    void SetAlpha(int alpha);
    CursorType GetCursorType() const { return cursor_; }
    void SetCursorType(CursorType cursor) { cursor_ = cursor; }
    // Tooltip: a literal text, or a language id when no literal is set.
    std::wstring GetToolTipText() const;
    void SetToolTipText(const std::wstring& text) { tooltip_ = text; }
    void SetToolTipTextId(const std::wstring& id) { tooltip_id_ = id; }
    // The folder of the layout the control came from; pictures are looked up there first.
    const std::wstring& GetSkinFolder() const;
    void SetSkinFolder(const std::wstring& folder) { skin_folder_ = folder; }
    // "fadelooproll": the rolling animation reads this flag.
    bool IsFadeLoopRoll() const { return fade_loop_roll_; }
    virtual void SetFadeLoopRoll(bool on) { fade_loop_roll_ = on; }

    // User data.
    const std::wstring& GetDataID() const { return data_id_; }
    void SetDataID(const std::wstring& id) { data_id_ = id; }
    void* GetUserDataPtr() const { return user_data_ptr_; }
    void SetUserDataPtr(void* p) { user_data_ptr_ = p; }
    const std::wstring& GetUserDataText() const { return user_data_; }
    void SetUserDataText(const std::wstring& text) { user_data_ = text; }

    // Events. Handlers run in the order attached; "bubbled" handlers of a box also see
    // the events of its descendants.
    void AttachEvent(EventType type, EventCallback callback);
    void AttachAllEvents(EventCallback callback) { AttachEvent(kEventAll, std::move(callback)); }
    void AttachClick(EventCallback callback) { AttachEvent(kEventClick, std::move(callback)); }
    void AttachSelect(EventCallback callback) { AttachEvent(kEventSelect, std::move(callback)); }
    void AttachUnSelect(EventCallback callback) { AttachEvent(kEventUnSelect, std::move(callback)); }
    void AttachBubbledEvent(EventType type, EventCallback callback);
    // Handlers bound weakly to an owner (a form's ToWeakCallback): once the owner is
    // gone they do nothing and let the event go on.
    template <class F>
    void AttachEvent(EventType type, nbase::WeakCallback<F> callback) {
        AttachEvent(type, WrapWeak(std::move(callback)));
    }
    template <class F>
    void AttachClick(nbase::WeakCallback<F> callback) {
        AttachEvent(kEventClick, WrapWeak(std::move(callback)));
    }
    template <class F>
    void AttachSelect(nbase::WeakCallback<F> callback) {
        AttachEvent(kEventSelect, WrapWeak(std::move(callback)));
    }
    template <class F>
    void AttachUnSelect(nbase::WeakCallback<F> callback) {
        AttachEvent(kEventUnSelect, WrapWeak(std::move(callback)));
    }
    template <class F>
    void AttachBubbledEvent(EventType type, nbase::WeakCallback<F> callback) {
        AttachBubbledEvent(type, WrapWeak(std::move(callback)));
    }
    void DetachEvent(EventType type);
    // Delivers the event: the control's handlers, then HandleEvent unless a handler
    // stopped it, then the bubbled handlers of its ancestors.
    void SendEvent(EventType type, uintptr_t wparam = 0, intptr_t lparam = 0);
    void SendEvent(EventArgs& event);
    // The control's handlers, then HandleEvent; no bubbling. Input a control does not
    // handle itself goes on to its parent this way.
    void DispatchEvent(EventArgs& event);
    // The control's own reaction to an event (input handling of derived controls). The
    // base passes mouse presses, clicks, wheel and moves on to the parent, so a label
    // inside a list row lets the row react.
    virtual void HandleEvent(EventArgs& event);
    // A click or Enter on the control: a button raises its click.
    virtual bool Activate();

    // Painting, for the rendering layer: Paint draws the control's own look
    // (PaintContent: background, pictures, text, border) and, in a box, its children
    // after it. The toolkit core itself draws nothing.
    virtual void Paint(IRenderContext& render, const UiRect& paint_rect);
    virtual void PaintContent(IRenderContext& render, const UiRect& paint_rect);
    // Asks for a repaint of the control's area. Safe on any thread: off the UI thread
    // it is posted there and dropped when the control is gone by then.
    void Invalidate();
    // Asks for a repaint after a change of the control's own picture alone (a video frame),
    // which the window may copy straight in with PaintDirect instead of composing the
    // control's area. Any thread, as Invalidate.
    void InvalidatePicture();
    // For a control whose whole area is one opaque picture of exactly its size: copies it
    // into the window's bitmap at the control's place and returns true. False when it cannot
    // (no picture, another size): the area is then composed as usual. The window calls it
    // only when nothing else paints over the area. UI thread, at paint time.
    virtual bool PaintDirect(Bitmap& target);

    // The control's animations (created on first use; they live and die with it).
    AnimationManager& GetAnimationManager();
    // The manager when the control has one (painting must not create it).
    const AnimationManager* FindAnimationManager() const { return animation_.get(); }

    // Liveness token for work bound to the control.
    std::weak_ptr<void> GetWeakFlag() const { return alive_; }

protected:
    // Whether the pointer may find this control: it is drawn to be seen.
    bool IsSeen() const;
    template <class F>
    static EventCallback WrapWeak(nbase::WeakCallback<F> callback) {
        return [callback = std::move(callback)](EventArgs* e) -> bool {
            if (callback.Expired()) return true;
            return callback(e);
        };
    }
    virtual void DoInit() {}
    // Repaint when a fixed-size control changes its content, relayout when it is auto-sized.
    void RelayoutOrRedraw();
    bool IsAutoSized() const { return fixed_width_ == kLengthAuto || fixed_height_ == kLengthAuto; }
    // Reads a skin length: a number (scaled for the DPI), "auto" or "stretch".
    static std::optional<int> ParseLength(const std::wstring& value);
    static int ScaleInt(int v);

    Window* window_ = nullptr;
    Box* parent_ = nullptr;
    UiRect rect_;

private:
    friend class AnimationManager;
    void InvalidateOnUiThread();
    // Sets the visibility at once, without animation.
    void SetVisibleNow(bool visible);

    std::wstring name_;
    bool inited_ = false;
    bool visible_ = true;
    click_sequence::Showing shown_;
    uint64_t shown_at_paint_ = 0;  // the window's paint count when it came up
    bool enabled_ = true;
    bool float_ = false;
    bool mouse_enabled_ = true;
    bool keyboard_enabled_ = true;
    bool no_area_focus_ = false;
    bool area_focus_ = false;
    bool context_menu_ = false;
    bool fade_loop_roll_ = false;
    bool selected_ = false;
    ControlStateType state_ = kControlStateNormal;
    int fixed_width_ = kLengthStretch;
    int fixed_height_ = kLengthStretch;
    int min_width_ = 0;
    int max_width_ = kMaxLength;
    int min_height_ = 0;
    int max_height_ = kMaxLength;
    UiRect margin_;
    HorAlignType hor_align_ = HorAlignType::kLeft;
    VerAlignType ver_align_ = VerAlignType::kTop;
    float center_fx_ = 0;
    float center_fy_ = 0;
    UiPoint render_offset_;
    std::wstring bk_color_;
    ImageAttribute bk_image_;
    StateImages state_images_;
    ImageAttribute fore_images_[4];
    UiRect border_size_;
    std::wstring border_color_;
    UiSize border_round_;
    int alpha_ = 255;
    CursorType cursor_ = kCursorArrow;
    std::wstring tooltip_;
    std::wstring tooltip_id_;
    std::wstring skin_folder_;
    std::wstring data_id_;
    std::wstring user_data_;
    void* user_data_ptr_ = nullptr;
    std::map<int, std::vector<EventCallback>> handlers_;
    std::map<int, std::vector<EventCallback>> bubbled_handlers_;
    std::shared_ptr<int> alive_;
    std::unique_ptr<AnimationManager> animation_;
};

}  // namespace ui
