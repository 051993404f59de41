#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"
#include "runtime/audio/AudioClip.h"
#include "services/SoundPlayer.h"

namespace qr {
class AudioSource;
class Transform;
}  // namespace qr

namespace quill {

// One pooled voice of a SoundPlayer: an object with an audio source that is either idle (inactive, in its
// player's pool) or playing (active, under a parent). The end of a play is seen by polling in Update, the frame
// after the source stopped: the object goes inactive and back to the top of the scene, its handle is invalidated
// and its completion callback runs.
class SoundInstance : public qr::Component {
 public:
  // The audio source of its own object, looked up on first use and kept.
  qr::AudioSource* source();
  bool isPlaying();

  // Without a source or a sound the callback runs at once and nothing plays.
  void Play(const qr::Asset<qr::AudioClip>& sound, std::function<void(SoundInstance*)> callback, float volume,
            float pitch, float spatialBlend, qr::Transform* playPositionParent, qr::Vector3 playPosition);
  // Invalidates the previous handle (if any) and keeps this one.
  void SetHandle(const SoundPlayer::PlayerHandle& handle);
  // Stops the source; the instance completes in the next frame.
  void Stop();

  void Update() override;

 private:
  qr::Ref<qr::AudioSource> _source;
  bool sourceLookedUp_ = false;
  std::function<void(SoundInstance*)> callback;
  std::optional<SoundPlayer::PlayerHandle> handle;
};

}  // namespace quill
