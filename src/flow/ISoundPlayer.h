#pragma once

#include <string>

namespace qr {
class AudioSource;
}

namespace quill {

// How game flow plays a sound by identifier. The sound bank's player component implements this; flow components
// find it on their own object with GetComponent<ISoundPlayer>(), so a level or menu without a sound player simply
// stays silent.
class ISoundPlayer {
 public:
  virtual ~ISoundPlayer() = default;
  // Plays on the player's own audio source.
  virtual void PlaySound(const std::string& soundID) = 0;
  // Plays on the given source; with none, the bank warns and nothing plays.
  virtual void PlaySound(const std::string& soundID, qr::AudioSource* source) = 0;
};

}  // namespace quill
