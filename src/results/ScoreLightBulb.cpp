/*
 * Drives one bulb's animator and passes the end of its animation on to whoever listens.
 * StartAnimation and StopAnimation change the flags and the animator's booleans together, and
 * OnEnable writes the flags into the animator again after the bulb was hidden. Without an animator
 * both return early and leave the flags as they were.
 */
#include "results/ScoreLightBulb.h"

#include <string>

#include "runtime/animation/Animator.h"
#include "runtime/canvas/Text.h"
#include "services/SoundBankPlayer.h"
#include "services/SoundPlayerBase.h"

namespace quill {

void ScoreLightBulb::TakeOwnComponents() {
  anim = GetComponent<qr::Animator>();
  soundBank = GetComponent<SoundBankPlayer>();
  soundPlayer = GetComponent<SoundPlayerBase>();
}

void ScoreLightBulb::Start() { TakeOwnComponents(); }

void ScoreLightBulb::OnEnable() {
  anim = GetComponent<qr::Animator>();
  if (qr::Animator* a = anim.Get()) {
    a->SetBool("playAnimation", playAnimation);
    a->SetBool("AnimationFinished", AnimationFinished);
  }
}

void ScoreLightBulb::ShowLightBulb(bool show) {
  if (qr::GameObject* lit = FinishedImage.Get()) lit->SetActive(show);
}

void ScoreLightBulb::SetScoreValue(int score) {
  if (qr::Text* t = Score.Get(); t && score >= 0) t->SetText("+" + std::to_string(score));
}

void ScoreLightBulb::StartAnimation() {
  qr::Animator* a = anim.Get();
  if (!a) return;
  playAnimation = true;
  a->SetBool("playAnimation", true);
}

void ScoreLightBulb::StopAnimation() {
  qr::Animator* a = anim.Get();
  if (!a) return;
  playAnimation = false;
  AnimationFinished = true;
  a->SetBool("playAnimation", false);
  a->SetBool("AnimationFinished", true);
}

// The listeners are removed after the raise, so one added for this run is not called again at the
// end of a later one.
void ScoreLightBulb::OnAnimationFinished() {
  OnAnimationFinishedEvent.Invoke();
  OnAnimationFinishedEvent.RemoveAllListeners();
  StopAnimation();
}

void ScoreLightBulb::PlayScoreSound() {
  if (SoundBankPlayer* bank = soundBank.Get()) bank->PlaySound("ui_score_count_bulb", soundPlayer.Get());
}

}  // namespace quill
