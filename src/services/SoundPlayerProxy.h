#pragma once

#include "runtime/Handle.h"
#include "services/SoundPlayerBase.h"

namespace quill {

// Stands in for a sound player that lives elsewhere (a template cannot reference the game instance's player).
// Without a target it hands out no handle, which makes a bank fall back to the game instance's player.
// Authored: "soundPlayer" (a SoundPlayerBase reference).
class SoundPlayerProxy : public SoundPlayerBase {
 public:
  qr::Ref<SoundPlayerBase> soundPlayer;

  // Called through the proxy's own type, a play is placed in space by default (spatialBlend 1); through the base
  // the base's defaults apply, as C++ default arguments go by the static type.
  HandlePtr Play(const qr::Asset<qr::AudioClip>& sound, std::function<void()> callback = {}, float volume = 1.0f,
                 float pitch = 1.0f, float spatialBlend = 1.0f, qr::Transform* playPositionParent = nullptr,
                 qr::Vector3 playPosition = {}) override;
};

}  // namespace quill
