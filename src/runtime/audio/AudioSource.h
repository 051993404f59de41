#pragma once

#include <vector>

#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/audio/AudioClip.h"

namespace qr {

class AudioSystem;

// One sound currently playing on a source: the source's own clip (Play) or an overlapping one-shot.
struct AudioVoice {
  Asset<AudioClip> clip;
  bool main = false;        // started by Play; loops with the source's loop flag
  float volumeScale = 1;    // PlayOneShot's scale
  double time = 0;          // seconds into the clip; the clock when no sound device is open
  bool done = false;
  unsigned alSource = 0;    // 0 without a sound device
};

// Plays clips at its object's position. Authored fields, as the game names them: "clip" ({"asset":
// "sounds/x.json"}), "volume" (1, 0..1), "pitch" (1; playback rate, also for one-shots), "loop" (false),
// "spatialBlend" (0 = heard the same everywhere, 1 = placed at the object), "playOnAwake" (false: plays whenever
// it becomes enabled), "mute" (false). Volume, pitch, mute and placement changes apply to sounds already playing.
//
// isPlaying is true while the clip or any one-shot plays, also while the whole game's audio is paused
// (AudioSystem::SetPaused); Pause() on the source itself makes it false until UnPause(). With no sound device the
// source keeps the same state, its time advancing by game time x pitch, so game logic runs the same.
// Disabling the source stops it.
class AudioSource : public Component {
 public:
  Asset<AudioClip> clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  float spatialBlend = 0;
  bool playOnAwake = false;
  bool mute = false;

  // Starts `clip` from its beginning, replacing what Play started before (one-shots go on). Without a clip, stops
  // the clip voice and does nothing else.
  void Play();
  // Plays `oneShot` once, overlapping everything else on this source; volume x volumeScale.
  void PlayOneShot(const Asset<AudioClip>& oneShot, float volumeScale = 1);
  // Stops the clip and every one-shot.
  void Stop();
  void Pause();
  void UnPause();

  bool isPlaying() const;
  // Seconds into the clip started by Play (0 when it is not playing); setting it seeks.
  float time() const;
  void SetTime(float seconds);
  // Sounds playing now, one-shots included.
  int VoiceCount() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;
  AudioSystem* System() const;
  bool paused_ = false;  // Pause() on this source
  std::vector<AudioVoice> voices_;
};

}  // namespace qr
