#pragma once

#include "runtime/Component.h"
#include "runtime/Event.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"

namespace qr {
class Animator;
class Text;
}  // namespace qr

namespace quill {

class SoundBankPlayer;
class SoundPlayerBase;

// One idea slot of the result screen: a light bulb with its points under it. The screen counts a finished idea
// by starting the bulb's animation; the animation lights the bulb, calls PlayScoreSound at its cue and
// OnAnimationFinished at its end, which tells the screen to go on.
//
// The animator's booleans "playAnimation" and "AnimationFinished" are mirrored here, so a bulb that was hidden
// (its animator disabled) resumes in the right state when it is shown again.
class ScoreLightBulb : public qr::Component {
 public:
  qr::Ref<qr::Text> Score;             // "+" and the points
  qr::Ref<qr::GameObject> FinishedImage;  // the lit bulb, shown at once when the screen counts without stages
  qr::Ref<qr::Animator> anim;
  qr::Event<> OnAnimationFinishedEvent;  // run-time listeners, removed after each raise
  qr::Ref<SoundBankPlayer> soundBank;
  qr::Ref<SoundPlayerBase> soundPlayer;
  bool playAnimation = false;
  bool AnimationFinished = false;

  void ShowLightBulb(bool show = true);
  void SetScoreValue(int score);  // a negative score leaves the text alone
  void StartAnimation();
  void StopAnimation();
  void OnAnimationFinished();  // the animation's last event
  void PlayScoreSound();       // the animation's sound cue

  void Start() override;
  void OnEnable() override;

 private:
  void TakeOwnComponents();
};

}  // namespace quill
