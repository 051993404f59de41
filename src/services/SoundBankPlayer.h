#pragma once

#include <string>

#include "flow/ISoundPlayer.h"
#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "services/SoundBank.h"

namespace qr {
class AudioSource;
}

namespace quill {

class SoundPlayerBase;

// Ties a sound bank to the audio source or sound player on its own object; what most game code calls to play a
// sound by identifier. Authored: "sounds" ({"asset": "sounds/x.bank"}), "playMusicAtStart" (false) and
// "SoundID" (the music identifier started then). The audio source and the sound player are taken from the own
// object when it starts. Data may call PlaySound (one text argument) by name, e.g. from animation events.
class SoundBankPlayer : public qr::Component, public ISoundPlayer {
 public:
  qr::Asset<SoundBank> sounds;
  bool playMusicAtStart = false;
  std::string SoundID;
  qr::Ref<qr::AudioSource> audioSource;
  qr::Ref<SoundPlayerBase> soundPlayer;

  // On the own audio source if there is one, otherwise through the own sound player. Without a bank: one warning
  // "<id> SoundBank = NULL!".
  void PlaySound(const std::string& soundID) override;
  // On the given source, as the bank's PlaySound: with none the bank warns "<id> AudioSource = NULL!".
  void PlaySound(const std::string& soundID, qr::AudioSource* audio) override;
  void PlaySound(const std::string& soundID, SoundPlayerBase* sPlayer);
  // Looped on the given source (the bank's PlayMusic).
  void PlayLoopSound(const std::string& soundID, qr::AudioSource* audio);

  // The data-callable form of PlaySound.
  void PlaySoundByName(std::string soundID) { PlaySound(soundID); }

  void Start() override;

 private:
  const SoundBank* Bank(const std::string& soundID) const;
};

}  // namespace quill
