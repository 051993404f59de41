#pragma once

#include <functional>
#include <memory>

#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/Math.h"
#include "runtime/audio/AudioClip.h"

namespace qr {
class Transform;
}

namespace quill {

// Something that can play a clip once and hand back a handle to that play: the pooled SoundPlayer, or a proxy
// that forwards to one elsewhere.
class SoundPlayerBase : public qr::Component {
 public:
  // A play handed out by a player. Copies of a handle share their target: once the play has ended (or its
  // instance has been reused), isPlaying() is false and Stop() does nothing, for every copy.
  class Handle {
   public:
    virtual ~Handle() = default;
    virtual bool isPlaying() const = 0;
    virtual void Stop() = 0;
  };
  using HandlePtr = std::shared_ptr<Handle>;

  // Plays `sound` once. `callback` (optional) runs when the play has ended. spatialBlend 0 = heard the same
  // everywhere, 1 = placed at the position. The instance is put under `playPositionParent` (none = the player's
  // default) at the local position `playPosition`. None when the player cannot play at all.
  virtual HandlePtr Play(const qr::Asset<qr::AudioClip>& sound, std::function<void()> callback = {},
                         float volume = 1.0f, float pitch = 1.0f, float spatialBlend = 0.0f,
                         qr::Transform* playPositionParent = nullptr, qr::Vector3 playPosition = {}) = 0;
};

}  // namespace quill
