/*
 * Drives one animator boolean and two texts of a counter, with each part skipped when its
 * reference is empty. Awake looks up the components on its own object, replacing what the fields
 * held.
 */
#include "results/ToolAmountAnimEvent.h"

#include "runtime/GameObject.h"
#include "runtime/animation/Animator.h"
#include "runtime/canvas/Text.h"
#include "services/SoundBankPlayer.h"
#include "services/SoundPlayerBase.h"

namespace quill {

void ToolAmountAnimEvent::Awake() {
  anim = GetComponent<qr::Animator>();
  soundBank = GetComponent<SoundBankPlayer>();
  soundPlayer = GetComponent<SoundPlayerBase>();
}

void ToolAmountAnimEvent::OnEnable() {
  // Applies the kept value again, so enabling the object restores the last state set through
  // SetParam.
  if (qr::Animator* a = anim.Get()) a->SetBool(animParamName, animParamBool);
}

void ToolAmountAnimEvent::SetScoreValue(int score) {
  if (qr::Text* t = animText.Get(); t && score >= 0) t->SetText("+" + std::to_string(score));
}

void ToolAmountAnimEvent::SetValueText(std::string text) {
  if (qr::Text* t = amountText.Get()) t->SetText(std::move(text));
}

void ToolAmountAnimEvent::SetParam(bool value) {
  qr::Animator* a = anim.Get();
  if (!a) return;
  animParamBool = value;
  a->SetBool(animParamName, value);
}

void ToolAmountAnimEvent::StartAnimation() { SetParam(true); }
void ToolAmountAnimEvent::StopAnimation() { SetParam(false); }

void ToolAmountAnimEvent::OnAnimationFinished() {
  // Listeners run before the flag is cleared, so a StartAnimation called from one is undone by
  // StopAnimation below.
  OnAnimationFinishedEvent.Invoke();
  OnAnimationFinishedEvent.RemoveAllListeners();
  StopAnimation();
}

void ToolAmountAnimEvent::PlayAnimationSound(std::string soundID) {
  if (SoundBankPlayer* bank = soundBank.Get()) bank->PlaySound(soundID, soundPlayer.Get());
}

}  // namespace quill
