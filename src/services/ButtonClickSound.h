#pragma once

#include <string>

#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "services/SoundBank.h"

namespace qr {
class Button;
class Toggle;
}  // namespace qr

namespace quill {

class SoundPlayerBase;

// The click sound of a button or toggle on the same object. Authored: "soundID" ("ui_button_push"), "soundBank",
// "soundPlayerBase". While enabled it listens to the button's clicks (or, without a button, to every change of
// the toggle); when disabled it removes every code listener of that event, its own and any other code's, so
// switching the object off and on again leaves exactly one. Listeners bound in data stay.
class ButtonClickSound : public qr::Component {
 public:
  std::string soundID = "ui_button_push";
  qr::Asset<SoundBank> soundBank;
  qr::Ref<SoundPlayerBase> soundPlayerBase;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // What a click plays (the bank through the player).
  void PlayClickSound();

 private:
  qr::Ref<qr::Button> button;
  qr::Ref<qr::Toggle> toggle;
};

}  // namespace quill
