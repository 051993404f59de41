#include "services/SoundBankPlayer.h"

#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/audio/AudioSource.h"
#include "services/SoundPlayerBase.h"

namespace quill {

const SoundBank* SoundBankPlayer::Bank(const std::string& soundID) const {
  if (const SoundBank* b = sounds.Get()) return b;
  qr::Log::Warning(soundID + " SoundBank = NULL!");
  return nullptr;
}

void SoundBankPlayer::Start() {
  audioSource = GetComponent<qr::AudioSource>();
  soundPlayer = GetComponent<SoundPlayerBase>();
  if (playMusicAtStart)
    if (const SoundBank* b = Bank(SoundID)) b->PlayMusic(SoundID, audioSource.Get());
}

void SoundBankPlayer::PlaySound(const std::string& soundID) {
  const SoundBank* b = Bank(soundID);
  if (!b) return;
  // Before Start (a sound asked for in the same step the object was made) the own components are looked up now.
  qr::AudioSource* source = audioSource ? audioSource.Get() : GetComponent<qr::AudioSource>();
  if (source) {
    b->PlaySound(soundID, source);
    return;
  }
  SoundPlayerBase* player = soundPlayer ? soundPlayer.Get() : GetComponent<SoundPlayerBase>();
  b->PlaySound(soundID, player);
}

// A missing source is the bank's to report ("<id> AudioSource = NULL!"): playing on this player's own source instead
// would hide a level whose source was never set up.
void SoundBankPlayer::PlaySound(const std::string& soundID, qr::AudioSource* audio) {
  if (const SoundBank* b = Bank(soundID)) b->PlaySound(soundID, audio);
}

void SoundBankPlayer::PlaySound(const std::string& soundID, SoundPlayerBase* sPlayer) {
  if (const SoundBank* b = Bank(soundID)) b->PlaySound(soundID, sPlayer);
}

void SoundBankPlayer::PlayLoopSound(const std::string& soundID, qr::AudioSource* audio) {
  if (const SoundBank* b = Bank(soundID)) b->PlayMusic(soundID, audio);
}

}  // namespace quill
