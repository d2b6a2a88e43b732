#pragma once

#include <map>
#include <memory>

#include "ui/animation/animation_player.h"
#include "ui/core/control.h"

namespace ui {

// Kinds of a control's animations; one player per kind.
enum AnimationType {
    kAnimationNone = 0,
    kAnimationAlpha = 1,     // fade visibility: the control's alpha
    kAnimationHot = 2,       // hot-state fade: the strength of the hot look
    kAnimationLoopRoll = 9,  // a looping roll of the content, played while shown
};

// The animations of one control. Owned by the control, so nothing it plays outlives
// it; every player is also bound to the control's weak flag.
//
// Fade visibility ("fadealpha"): showing the control makes it visible at alpha 0 and
// fades it up to its resting alpha; hiding it fades it down to 0 and only then hides
// it (and puts the resting alpha back). A fade broken off by the opposite change turns
// around where it is. Hot-state fade ("fadehot"): entering the hot state raises the hot
// alpha from 0 to 255, leaving it lowers it back; without the fade it jumps.
class AnimationManager {
public:
    static constexpr int kFadeAlphaMs = 200;
    static constexpr int kFadeHotMs = 200;

    explicit AnimationManager(Control* control) : control_(control) {}
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    void SetFadeAlpha(bool on);
    bool IsFadeAlpha() const { return fade_alpha_; }
    void SetFadeHot(bool on);
    bool IsFadeHot() const { return fade_hot_; }
    // The loop roll ("fadelooproll"): on, it measures the control's content and makes a
    // looping player that moves the content's vertical render offset from 0 to twice the
    // content height (200 when the content has no height) and back, without end; it
    // replaces any earlier roll and plays from the control's next appearance. Off, it
    // removes the roll.
    void SetFadeLoopRoll(bool on);
    static constexpr int64_t kLoopRollEmptyHeight = 200;
    // The roll's three-phase motion: speed-up share, speed-up factor, slow-down share.
    static constexpr double kLoopRollSpeedUpRatio = 0.0002;
    static constexpr double kLoopRollSpeedUpFactor = 0.006;
    static constexpr double kLoopRollSpeedDownRatio = 0.3;

    // Players by kind. Setting one replaces (and stops) any earlier one of that kind.
    AnimationPlayer* GetAnimationPlayer(AnimationType type) const;
    AnimationPlayer* SetAnimationPlayer(AnimationType type, std::unique_ptr<AnimationPlayer> player);
    void RemoveAnimationPlayer(AnimationType type);

    // Fade visibility: what the control's SetVisible calls. True when the change was
    // taken over here (the control's own visibility is then set by the fade).
    bool FadeVisible(bool visible);
    // Plays what runs when the control appears: the alpha fade-in (with "fadealpha")
    // and the loop roll.
    void Appear();
    // Stops the roll and fades out (with "fadealpha") or hides at once.
    void Disappear();

    // Hot state changes, from the control.
    void OnStateChanged(ControlStateType old_state, ControlStateType new_state);
    // 0..255: how strongly the hot look is drawn over the normal one.
    int GetHotAlpha() const { return hot_alpha_; }

private:
    AnimationPlayer& AlphaPlayer();
    AnimationPlayer& HotPlayer();
    void SetControlVisible(bool visible);

    Control* control_;
    bool fade_alpha_ = false;
    bool fade_hot_ = false;
    int rest_alpha_ = 255;
    bool fading_out_ = false;
    int hot_alpha_ = 0;
    std::map<AnimationType, std::unique_ptr<AnimationPlayer>> players_;
};

}  // namespace ui
