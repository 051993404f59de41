#include "menus/AudioMuteBtn.h"

#include "runtime/Engine.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/Toggle.h"
#include "ui/ToggleButtonGraphics.h"

namespace quill {

namespace {

void ShowState(qr::Toggle* toggle, qr::Image* image, const ToggleButtonGraphics* g, bool on) {
  if (!g) return;
  if (toggle) {
    toggle->spriteState.highlightedSprite = on ? g->ActiveHovered : g->InActiveHovered;
    toggle->spriteState.pressedSprite = on ? g->ActivePressed : g->InActivePressed;
  }
  if (image) image->sprite = on ? g->ActiveNormal : g->InActiveNormal;
}

}  // namespace

void AudioMuteBtn::Start() {
  muted = engine().settings().GetInt(prefsParam, 0) == 1;
  Mute(muted);
  // Without a notification: showing the stored state is no click and plays no click sound.
  if (qr::Toggle* t = toggle.Get()) t->SetIsOnWithoutNotify(muted);
  ShowFullscreen();
}

void AudioMuteBtn::OnMuteButtonClicked() {
  qr::Toggle* t = toggle.Get();
  if (t && t->isOn() != muted) Mute(t->isOn());
}

void AudioMuteBtn::Mute(bool value) {
  muted = value;
  SetVolume(muted ? 0.0f : 1.0f);
  qr::Settings& settings = engine().settings();
  settings.SetInt(prefsParam, muted ? 1 : 0);
  settings.Save();
  ShowState(toggle.Get(), buttonImage.Get(), audioBtnGraphics.Get(), muted);
}

void AudioMuteBtn::SetVolume(float volume) {
  if (auto* audio = engine().GetSystem<qr::AudioSystem>()) audio->SetMasterVolume(volume);
}

void AudioMuteBtn::OnFullScreenButtonClicked() {
  engine().SetFullscreen(!engine().IsFullscreen());
  ShowFullscreen();
}

void AudioMuteBtn::ShowFullscreen() {
  const bool on = engine().IsFullscreen();
  // The toggle flips itself on a click; it shows what the platform did, which headless is nothing.
  if (qr::Toggle* t = fullscreenToggle.Get()) t->SetIsOnWithoutNotify(on);
  ShowState(fullscreenToggle.Get(), fullscreenButtonImage.Get(), fullscreenBtnGraphics.Get(), on);
}

}  // namespace quill
