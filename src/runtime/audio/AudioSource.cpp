/*
 * Keeps the voices playing on one source and hands their control to the audio system. Play
 * replaces the main voice, while PlayOneShot adds voices beside it. Without an audio system, the
 * voices' own done flags and times answer the queries.
 */
#include "runtime/audio/AudioSource.h"

#include <algorithm>

#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/audio/AudioSystem.h"

namespace qr {

AudioSystem* AudioSource::System() const { return gameObject() ? engine().GetSystem<AudioSystem>() : nullptr; }

void AudioSource::Play() {
  AudioSystem* sys = System();
  // The old main voice ends before the clip and enabled tests, so a Play that starts nothing still
  // silences it.
  for (AudioVoice& v : voices_)
    if (v.main) {
      if (sys) sys->StopVoice(v);
      v.done = true;
    }
  std::erase_if(voices_, [](const AudioVoice& v) { return v.done; });
  if (!clip) return;
  if (!isActiveAndEnabled()) {
    Log::Warning("Can not play a disabled audio source");
    return;
  }
  // Play lifts a pause from the whole source, so the loop below updates the one-shots too.
  paused_ = false;
  AudioVoice v;
  v.clip = clip;
  v.main = true;
  voices_.push_back(v);
  if (sys) {
    // Passes the element stored in voices_, not the local v, so that changes made to the voice are
    // kept.
    sys->StartVoice(*this, voices_.back());
    for (AudioVoice& other : voices_) sys->ApplyRunState(*this, other);
  }
}

void AudioSource::PlayOneShot(const Asset<AudioClip>& oneShot, float volumeScale) {
  if (!oneShot) return;
  if (!isActiveAndEnabled()) {
    Log::Warning("Can not play a disabled audio source");
    return;
  }
  // paused_ is left alone, so on a paused source isPlaying() stays false despite the new voice.
  AudioVoice v;
  v.clip = oneShot;
  v.volumeScale = volumeScale;
  voices_.push_back(v);
  if (AudioSystem* sys = System()) sys->StartVoice(*this, voices_.back());
}

void AudioSource::Stop() {
  AudioSystem* sys = System();
  for (AudioVoice& v : voices_) {
    if (sys) sys->StopVoice(v);
    v.done = true;
  }
  voices_.clear();
  paused_ = false;
}

void AudioSource::Pause() {
  paused_ = true;
  if (AudioSystem* sys = System())
    for (AudioVoice& v : voices_) sys->ApplyRunState(*this, v);
}

void AudioSource::UnPause() {
  paused_ = false;
  if (AudioSystem* sys = System())
    for (AudioVoice& v : voices_) sys->ApplyRunState(*this, v);
}

bool AudioSource::isPlaying() const {
  if (paused_) return false;
  AudioSystem* sys = System();
  for (const AudioVoice& v : voices_)
    if (sys ? sys->VoiceAlive(v) : !v.done) return true;
  return false;
}

// Unlike isPlaying(), this also counts the voices of a paused source.
int AudioSource::VoiceCount() const {
  AudioSystem* sys = System();
  int n = 0;
  for (const AudioVoice& v : voices_)
    if (sys ? sys->VoiceAlive(v) : !v.done) ++n;
  return n;
}

float AudioSource::time() const {
  AudioSystem* sys = System();
  for (const AudioVoice& v : voices_)
    if (v.main && !v.done) return static_cast<float>(sys ? sys->VoiceTime(v) : v.time);
  return 0;
}

void AudioSource::SetTime(float seconds) {
  AudioSystem* sys = System();
  for (AudioVoice& v : voices_) {
    if (!v.main || v.done || !v.clip) continue;
    // Seeking to 5 s in a 2 s clip lands on 2. length() may trigger the clip's pending read.
    double t = std::clamp<double>(seconds, 0.0, v.clip->length());
    if (sys) sys->SeekVoice(v, t);
    else v.time = t;
  }
}

void AudioSource::OnEnable() {
  // Registering comes first, so the system knows the source before playOnAwake starts a voice.
  if (AudioSystem* sys = System()) sys->Register(this);
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
  if (AudioSystem* sys = System()) sys->Unregister(this);
}

void AudioSource::OnDestroy() {
  // After OnDisable the voice list is already empty, so this Stop() has nothing left to end.
  Stop();
  if (AudioSystem* sys = System()) sys->Unregister(this);
}

}  // namespace qr
