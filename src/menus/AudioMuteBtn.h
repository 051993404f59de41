#pragma once

#include <string>

#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "runtime/Sprite.h"

namespace qr {
class Image;
class Toggle;
}  // namespace qr

namespace quill {

class ToggleButtonGraphics;

// The mute and fullscreen toggles. Each shows its state by its sprites (ToggleButtonGraphics: the "Active" set
// while on, that is muted or fullscreen; the "InActive" set while off): the image shows the normal sprite, the
// toggle's hover and pressed looks follow, its other looks stay as authored.
//
// Mute: the choice is kept in the settings store under `prefsParam` (1 muted, 0 not; anything else and a missing
// key read as not muted), the same key the scene-change fade reads, so a muted game stays silent through every
// scene change and after the next launch. It is applied, and written back, whenever the component starts, so
// every scene with the toggle shows the stored state. Muting sets the master volume to 0 at once.
//
// Fullscreen: switches the window (nothing happens headless, where the game is never fullscreen) and shows what
// the platform reports afterwards.
class AudioMuteBtn : public qr::Component {
 public:
  // ---- settings ----
  std::string prefsParam = "muted";  // the mute key
  qr::Ref<qr::Toggle> toggle;        // on = muted
  qr::Ref<qr::Image> buttonImage;
  qr::Ref<qr::Toggle> fullscreenToggle;  // on = fullscreen
  qr::Ref<qr::Image> fullscreenButtonImage;
  qr::Ref<ToggleButtonGraphics> audioBtnGraphics;
  qr::Ref<ToggleButtonGraphics> fullscreenBtnGraphics;
  qr::Asset<qr::Sprite> muteTexture, unMuteTexture;  // authored; the sprite sets above are what is shown

  // ---- state ----
  bool muted = false;

  // The mute toggle's change handler: a change to the state already applied does nothing.
  void OnMuteButtonClicked();
  void OnFullScreenButtonClicked();
  void OnFullScreenButtonDown() {}
  // Stores the state, sets the master volume (0 or 1), writes the key and saves the store, shows the state.
  void Mute(bool value = true);
  void SetVolume(float volume);

  void Start() override;

 private:
  void ShowFullscreen();
};

}  // namespace quill
