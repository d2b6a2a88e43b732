#include "ui/animation/animation_manager.h"

namespace ui {

AnimationPlayer* AnimationManager::GetAnimationPlayer(AnimationType type) const {
    auto it = players_.find(type);
    return it == players_.end() ? nullptr : it->second.get();
}

AnimationPlayer* AnimationManager::SetAnimationPlayer(AnimationType type, std::unique_ptr<AnimationPlayer> player) {
    if (!player) {
        RemoveAnimationPlayer(type);
        return nullptr;
    }
    player->SetOwner(control_->GetWeakFlag());
    // The old player goes after the new one is in place: its destructor cancels its timer.
    std::unique_ptr<AnimationPlayer> old = std::move(players_[type]);
    players_[type] = std::move(player);
    return players_[type].get();
}

void AnimationManager::RemoveAnimationPlayer(AnimationType type) {
    auto it = players_.find(type);
    if (it == players_.end()) return;
    std::unique_ptr<AnimationPlayer> old = std::move(it->second);
    players_.erase(it);
}

AnimationPlayer& AnimationManager::AlphaPlayer() {
    if (AnimationPlayer* p = GetAnimationPlayer(kAnimationAlpha)) return *p;
    auto player = std::make_unique<AnimationPlayer>();
    player->SetTotalMillSeconds(kFadeAlphaMs);
    player->SetCallback([this](int64_t value) { control_->SetAlpha(static_cast<int>(value)); });
    player->SetCompleteCallback([this] {
        if (!fading_out_) return;
        fading_out_ = false;
        SetControlVisible(false);
        control_->SetAlpha(rest_alpha_);
    });
    return *SetAnimationPlayer(kAnimationAlpha, std::move(player));
}

AnimationPlayer& AnimationManager::HotPlayer() {
    if (AnimationPlayer* p = GetAnimationPlayer(kAnimationHot)) return *p;
    auto player = std::make_unique<AnimationPlayer>();
    player->SetTotalMillSeconds(kFadeHotMs);
    player->SetStartValue(0);
    player->SetEndValue(255);
    player->SetCallback([this](int64_t value) {
        hot_alpha_ = static_cast<int>(value);
        control_->Invalidate();
    });
    return *SetAnimationPlayer(kAnimationHot, std::move(player));
}

void AnimationManager::SetControlVisible(bool visible) { control_->SetVisibleNow(visible); }

void AnimationManager::SetFadeAlpha(bool on) {
    if (fade_alpha_ == on) return;
    fade_alpha_ = on;
    if (on) return;
    // Switched off mid-fade: land where the fade was going.
    if (AnimationPlayer* p = GetAnimationPlayer(kAnimationAlpha); p && p->IsPlaying()) {
        p->Stop();
        if (fading_out_) {
            fading_out_ = false;
            SetControlVisible(false);
        }
        control_->SetAlpha(rest_alpha_);
    }
}

void AnimationManager::SetFadeHot(bool on) {
    if (fade_hot_ == on) return;
    fade_hot_ = on;
    if (!on) {
        RemoveAnimationPlayer(kAnimationHot);
        hot_alpha_ = control_->GetState() == kControlStateHot ? 255 : 0;
        control_->Invalidate();
    }
}

void AnimationManager::SetFadeLoopRoll(bool on) {
    if (!on) {
        RemoveAnimationPlayer(kAnimationLoopRoll);
        return;
    }
    const double content = control_->EstimateContent(UiSize{999999, 999999}).cy;
    auto player = std::make_unique<AnimationPlayer>();
    player->SetStartValue(0);
    player->SetEndValue(content > 0 ? 2 * static_cast<int64_t>(content) : kLoopRollEmptyHeight);
    player->SetReverseLoop(true);
    player->SetSpeedUpRatio(kLoopRollSpeedUpRatio);
    player->SetSpeedUpFactor(kLoopRollSpeedUpFactor);
    player->SetSpeedDownRatio(kLoopRollSpeedDownRatio);
    player->SetCallback([this](int64_t value) {
        control_->SetRenderOffset(UiPoint{control_->GetRenderOffset().x, static_cast<double>(value)});
    });
    SetAnimationPlayer(kAnimationLoopRoll, std::move(player));
}

bool AnimationManager::FadeVisible(bool visible) {
    if (!fade_alpha_ && !GetAnimationPlayer(kAnimationLoopRoll)) return false;
    if (visible) Appear();
    else Disappear();
    return true;
}

void AnimationManager::Appear() {
    if (AnimationPlayer* roll = GetAnimationPlayer(kAnimationLoopRoll); roll && !roll->IsPlaying()) roll->Start();
    if (!fade_alpha_) {
        SetControlVisible(true);
        return;
    }
    AnimationPlayer& player = AlphaPlayer();
    if (fading_out_) {
        // Turn the fade-out around where it is.
        fading_out_ = false;
        player.PlayTo(control_->GetAlpha(), rest_alpha_);
        return;
    }
    if (control_->IsVisible()) return;  // shown already, or fading in
    rest_alpha_ = control_->GetAlpha();
    player.SetStartValue(0);
    player.SetEndValue(rest_alpha_);
    control_->SetAlpha(0);
    SetControlVisible(true);
    player.PlayTo(0, rest_alpha_);
}

void AnimationManager::Disappear() {
    if (AnimationPlayer* roll = GetAnimationPlayer(kAnimationLoopRoll)) roll->Stop();
    if (!fade_alpha_) {
        SetControlVisible(false);
        return;
    }
    if (!control_->IsVisible() || fading_out_) return;
    AnimationPlayer& player = AlphaPlayer();
    if (!player.IsPlaying()) {
        rest_alpha_ = control_->GetAlpha();
        player.SetStartValue(0);
        player.SetEndValue(rest_alpha_);
    }
    fading_out_ = true;
    player.PlayTo(control_->GetAlpha(), 0);
}

void AnimationManager::OnStateChanged(ControlStateType old_state, ControlStateType new_state) {
    const bool was_hot = old_state == kControlStateHot;
    const bool is_hot = new_state == kControlStateHot;
    if (was_hot == is_hot) return;
    if (!fade_hot_) {
        hot_alpha_ = is_hot ? 255 : 0;
        return;
    }
    HotPlayer().PlayTo(hot_alpha_, is_hot ? 255 : 0);
}

}  // namespace ui
