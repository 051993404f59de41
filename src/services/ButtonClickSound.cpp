/*
 * Plays a sound from the bank when the control beside it is used. Awake must run first, because
 * OnEnable and OnDisable work on the controls it looked up. Both try the button before the toggle,
 * so the event that gained the listener is the one that gets cleared.
 */
#include "services/ButtonClickSound.h"

#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Toggle.h"
#include "services/SoundPlayerBase.h"

namespace quill {

void ButtonClickSound::Awake() {
  button = GetComponent<qr::Button>();
  toggle = GetComponent<qr::Toggle>();
}

void ButtonClickSound::OnEnable() {
  // The listeners hold this handle instead of a bare pointer and look the component up again at
  // every click.
  qr::Ref<ButtonClickSound> self(this);
  if (qr::Button* b = button.Get()) {
    b->onClickEvent.AddListener([self] {
      if (auto* s = self.Get()) s->PlayClickSound();
    });
  } else if (qr::Toggle* t = toggle.Get()) {
    t->onValueChangedEvent.AddListener([self](bool) {
      if (auto* s = self.Get()) s->PlayClickSound();
    });
  }
}

void ButtonClickSound::OnDisable() {
  if (qr::Button* b = button.Get()) b->onClickEvent.RemoveAllListeners();
  else if (qr::Toggle* t = toggle.Get()) t->onValueChangedEvent.RemoveAllListeners();
}

void ButtonClickSound::PlayClickSound() {
  if (const SoundBank* bank = soundBank.Get()) bank->PlaySound(soundID, soundPlayerBase.Get());
  else qr::Log::Warning(soundID + " SoundBank = NULL!");
}

}  // namespace quill
