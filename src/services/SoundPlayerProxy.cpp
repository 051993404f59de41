#include "services/SoundPlayerProxy.h"

namespace quill {

SoundPlayerBase::HandlePtr SoundPlayerProxy::Play(const qr::Asset<qr::AudioClip>& sound, std::function<void()> callback,
                                                  float volume, float pitch, float spatialBlend,
                                                  qr::Transform* playPositionParent, qr::Vector3 playPosition) {
  SoundPlayerBase* target = soundPlayer.Get();
  // A proxy pointing at itself would recurse forever; treat it as having no player.
  if (!target || target == this) return nullptr;
  return target->Play(sound, std::move(callback), volume, pitch, spatialBlend, playPositionParent, playPosition);
}

}  // namespace quill
