#pragma once

#include <deque>
#include <memory>
#include <optional>

#include "runtime/Handle.h"
#include "runtime/Template.h"
#include "services/SoundPlayerBase.h"

namespace qr {
class Transform;
}

namespace quill {

class SoundInstance;

// A pool of SoundInstance objects made from `soundPrefab`. Each Play takes the oldest idle instance (or makes a
// new one), so the pool grows to the largest number of sounds that played at once and never shrinks. Always
// returns a handle.
//
// Authored: "soundPrefab" ({"template": ...}; its root should carry a SoundInstance and an AudioSource, missing
// ones are added), "defaultParent" (a transform; none = the top level of the scene).
class SoundPlayer : public SoundPlayerBase {
 public:
  // The handle of one play. Copies share one slot, so invalidating any copy (the instance does when it finishes
  // or is taken for another sound) makes all of them forget the instance.
  class PlayerHandle : public Handle {
   public:
    PlayerHandle() : slot_(std::make_shared<qr::Ref<SoundInstance>>()) {}
    explicit PlayerHandle(SoundInstance* instance);
    bool isPlaying() const override;
    void Stop() override;
    void Invalidate();
    SoundInstance* instance() const;

   private:
    std::shared_ptr<qr::Ref<SoundInstance>> slot_;
  };

  qr::TemplateRef soundPrefab;
  qr::Ref<qr::Transform> defaultParent;

  HandlePtr Play(const qr::Asset<qr::AudioClip>& sound, std::function<void()> callback = {}, float volume = 1.0f,
                 float pitch = 1.0f, float spatialBlend = 0.0f, qr::Transform* playPositionParent = nullptr,
                 qr::Vector3 playPosition = {}) override;

  // Idle instances, oldest first (tests and tools read it).
  const std::deque<qr::Ref<SoundInstance>>& instances() const { return instances_; }
  // Every instance this player has made, idle or playing.
  int InstanceCount() const { return made_; }

 private:
  SoundInstance* MakeInstance();
  std::deque<qr::Ref<SoundInstance>> instances_;
  int made_ = 0;
};

}  // namespace quill
