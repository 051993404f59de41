#include "flow/SceneTransitionFade.h"

#include "runtime/audio/AudioSystem.h"

#include "flow/GInstance.h"
#include "flow/ISoundPlayer.h"
#include "flow/LevelData.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/Image.h"

namespace quill {

// Engines without the audio module (bare test engines) have no volume to set.
void SceneTransitionFade::SetMasterVolume(float volume) {
  if (auto* audio = engine().GetSystem<qr::AudioSystem>()) audio->SetMasterVolume(volume);
}

namespace {
// 25 float additions of 0.02 must complete a 0.5 s fade in the 25th step, not the 26th.
constexpr float kTimeEpsilon = 1e-4f;
}  // namespace

void SceneTransitionFade::Awake() {
  fadeCanvas = GetComponent<qr::Canvas>();
  if (qr::Canvas* c = fadeCanvas.Get()) {
    c->SetOverrideSorting(true);
    c->SetSortingLayerName("GameInfoLayer");
  }
}

void SceneTransitionFade::Start() {
  fadeImage = GetComponent<qr::Image>();
  wasStarted = true;
  qr::Time& time = engine().time();
  if (time.TimeScale() != 1) time.SetTimeScale(1);
}

bool SceneTransitionFade::IsMuted() const { return engine().settings().GetInt(prefsParam, 0) == 1; }

void SceneTransitionFade::SetCoverOpacity(float a) {
  // The game instance starts the fade-in before this component's Start: take the image as soon as it is needed.
  if (!fadeImage) fadeImage = GetComponent<qr::Image>();
  if (qr::Image* img = fadeImage.Get()) {
    qr::Color c = img->color;
    c.a = a;
    img->SetColor(c);
  }
}

void SceneTransitionFade::StartFadeOut() {
  FadeTimer = 0;
  isFadeOut = true;
  fading_ = true;
  SetMasterVolume(0);
  SetCoverOpacity(0);
  gameObject()->SetActive(true);
}

void SceneTransitionFade::StartFadeIn() {
  FadeTimer = 0;
  isFadeOut = false;
  fading_ = true;
  SetMasterVolume(IsMuted() ? 0.0f : 1.0f);
  SetCoverOpacity(1);
  gameObject()->SetActive(true);
}

void SceneTransitionFade::FixedUpdate() {
  if (!wasStarted || !fading_) return;
  const qr::Time& time = engine().time();
  // The fade-out takes real time so that it lasts as long at the fast-forward scale as at normal speed.
  const float d = (isFadeOut || useUnscaledForFadeIn) ? time.FixedUnscaledDeltaTime() : time.FixedDeltaTime();
  FadeTimer += d;
  if (FadeTimer >= FadeTime - kTimeEpsilon) FadeTimer = FadeTime;

  const float t = FadeTime > 0 ? FadeTimer / FadeTime : 1.0f;
  const float v = IsMuted() ? 0.0f : 1.0f;
  if (isFadeOut) {
    SetMasterVolume((1 - t) * v);
    SetCoverOpacity(t);
  } else {
    SetMasterVolume(t * v);
    SetCoverOpacity(1 - t);
  }

  if (FadeTimer != FadeTime || !gameObject()->activeSelf()) return;
  fading_ = false;
  GInstance* gi = GInstance::Get(engine());
  if (isFadeOut) {
    if (gi) {
      gi->OnLvlTransition.Invoke();
      gi->OnLvlTransition.RemoveAllListeners();
    }
    return;
  }
  gameObject()->SetActive(false);
  if (gi) {
    gi->OnLvlTransitionEnd.Invoke();
    gi->OnLvlTransitionEnd.RemoveAllListeners();
  }
  if (LevelData* ld = GInstance::LD(engine()); ld && !ld->IsDestroyed())
    if (ISoundPlayer* s = ld->sounds.Get()) s->PlaySound("event_level_start");
}

}  // namespace quill
