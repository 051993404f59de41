#pragma once

#include <string>

#include "runtime/Component.h"
#include "runtime/Event.h"
#include "runtime/Handle.h"

namespace qr {
class Animator;
class Text;
}  // namespace qr

namespace quill {

class SoundBankPlayer;
class SoundPlayerBase;

// One counter of the result screen: the stock of a tool kind left over ("2x"), or on the time counter the time
// ("5:00" counting down to the play time), with the points it adds ("+50"). The screen starts its animation (the
// animator boolean named `animParamName`); the animation calls PlayAnimationSound at its cue and
// OnAnimationFinished at its end.
class ToolAmountAnimEvent : public qr::Component {
 public:
  qr::Ref<qr::Text> amountText;
  qr::Ref<qr::Text> animText;
  qr::Ref<qr::Animator> anim;
  qr::Event<> OnAnimationFinishedEvent;  // run-time listeners, removed after each raise
  qr::Ref<SoundBankPlayer> soundBank;
  qr::Ref<SoundPlayerBase> soundPlayer;
  std::string animParamName = "FlashTool";
  bool animParamBool = false;

  void SetScoreValue(int score);  // a negative score leaves the text alone
  void SetValueText(std::string text);
  void StartAnimation();
  void StopAnimation();
  void OnAnimationFinished();
  void PlayAnimationSound(std::string soundID);

  void Awake() override;
  void OnEnable() override;

 private:
  void SetParam(bool value);
};

}  // namespace quill
