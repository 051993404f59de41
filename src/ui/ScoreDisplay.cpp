/*
 * Moves a displayed number towards a target on the real-time clock. SetScore stores the target and
 * restarts the clock; Update then turns the elapsed time into whole points, keeps the unused
 * fraction in lastChange and redraws through Show. Awake must have fetched the sound components
 * before the counting loop can be heard.
 */
#include "ui/ScoreDisplay.h"

#include <cmath>
#include <string>

#include "runtime/GameObject.h"
#include "runtime/Engine.h"
#include "runtime/audio/AudioSource.h"
#include "services/SoundBankPlayer.h"
#include "ui/OutlinedText.h"

namespace quill {

void ScoreDisplay::Awake() {
  soundBank = GetComponent<SoundBankPlayer>();
  audioSource = GetComponent<qr::AudioSource>();
  Show();
}

void ScoreDisplay::Show() {
  if (OutlinedText* t = text.Get()) t->SetText(std::to_string(currentValue));
}

void ScoreDisplay::SetScore(int score) {
  if (score == targetValue) return;
  targetValue = score;
  lastChange = engine().time().RealTime();
  if (currentValue < score && audioSource)
    if (SoundBankPlayer* s = soundBank.Get()) s->PlayLoopSound("ui_score_increase", audioSource.Get());
}

void ScoreDisplay::Update() {
  if (currentValue == targetValue) return;
  if (targetValue < currentValue) {
    currentValue = targetValue;
  } else if (upcountPerSecond > 0) {
    const double now = engine().time().RealTime();
    const double interval = 1.0 / upcountPerSecond;
    const double elapsed = now - lastChange;
    // Real time arrives in steps such as 0.02 s that are not exact in binary: without the small allowance a
    // step worth exactly two points would often count as one.
    const long long n = static_cast<long long>(std::floor(elapsed / interval + 1e-6));
    const long long next = static_cast<long long>(currentValue) + (n > 0 ? n : 0);
    currentValue = next > targetValue ? targetValue : static_cast<int>(next);
    // The part of a point not yet counted carries over. At 100 points per second, 0.025 s gives 2
    // points and sets lastChange to now minus 0.005 s, so uneven frames lose no time.
    lastChange = now - (elapsed - static_cast<double>(n) * interval);
    if (currentValue >= targetValue) {
      currentValue = targetValue;
      if (qr::AudioSource* a = audioSource.Get()) a->Stop();
    }
  }
  Show();
}

}  // namespace quill
