#pragma once

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class AudioSource;
}

namespace quill {

class OutlinedText;
class SoundBankPlayer;

// Counts the shown score up towards the real one at `upcountPerSecond` points per second of real time, so it
// counts at the same speed while paused and in fast mode; a lower score is shown at once. While counting up,
// "ui_score_increase" loops on the own audio source (through the own SoundBankPlayer) and stops on arrival.
// Authored: "text" (an OutlinedText), "upcountPerSecond" (100).
class ScoreDisplay : public qr::Component {
 public:
  qr::Ref<OutlinedText> text;
  int currentValue = 0;
  int targetValue = 0;
  float upcountPerSecond = 100;
  double lastChange = 0;  // real seconds from which the next points are counted
  qr::Ref<SoundBankPlayer> soundBank;
  qr::Ref<qr::AudioSource> audioSource;

  void SetScore(int score);

  void Awake() override;
  void Update() override;

 private:
  void Show();
};

}  // namespace quill
