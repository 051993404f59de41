#pragma once

#include <string>

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Canvas;
class Image;
}  // namespace qr

namespace quill {

// The fade screen: a full-screen image on its own canvas above everything (sorting layer "GameInfoLayer"). The game
// instance creates one under each scene's root canvas and fades it in; a transition fades it out. Each fade runs in
// fixed steps, completes exactly once and reports through the game instance's OnLvlTransition (fade-out) or
// OnLvlTransitionEnd (fade-in). The master volume follows the cover, and stays 0 while the mute key holds 1.
class SceneTransitionFade : public qr::Component {
 public:
  bool useUnscaledForFadeIn = false;  // fade in over real time instead of game time
  float FadeTime = 0.5f;              // seconds
  std::string prefsParam = "muted";   // the mute key in the settings store; 1 = muted

  float FadeTimer = 0;
  bool isFadeOut = false;
  bool wasStarted = false;
  qr::Ref<qr::Canvas> fadeCanvas;
  qr::Ref<qr::Image> fadeImage;

  void StartFadeOut();
  void StartFadeIn();
  bool IsMuted() const;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

 private:
  void SetMasterVolume(float volume);
  void SetCoverOpacity(float a);
  bool fading_ = false;  // a fade runs and has not completed: each completes exactly once
};

}  // namespace quill
