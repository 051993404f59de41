#include "services/SoundPlayer.h"

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/audio/AudioSource.h"
#include "services/SoundInstance.h"

namespace quill {

SoundPlayer::PlayerHandle::PlayerHandle(SoundInstance* instance)
    : slot_(std::make_shared<qr::Ref<SoundInstance>>(instance)) {}

SoundInstance* SoundPlayer::PlayerHandle::instance() const { return slot_->Get(); }

void SoundPlayer::PlayerHandle::Invalidate() { slot_->Reset(); }

bool SoundPlayer::PlayerHandle::isPlaying() const {
  SoundInstance* i = slot_->Get();
  return i && i->isPlaying();
}

void SoundPlayer::PlayerHandle::Stop() {
  if (SoundInstance* i = slot_->Get()) i->Stop();
}

SoundInstance* SoundPlayer::MakeInstance() {
  qr::GameObject* go = nullptr;
  if (soundPrefab) go = engine().Instantiate(soundPrefab);
  // Without a usable template a bare voice still plays: the pool must never refuse a sound.
  if (!go) go = engine().CreateObject("SoundInstance");
  if (!go->GetComponent<qr::AudioSource>()) go->AddComponent<qr::AudioSource>();
  SoundInstance* instance = go->GetComponent<SoundInstance>();
  if (!instance) instance = go->AddComponent<SoundInstance>();
  // A player that survives scene loads (the game instance's) keeps its voices alive with it.
  if (gameObject()->scene() && gameObject()->scene() == engine().persistentScene()) engine().DontDestroyOnLoad(go);
  ++made_;
  return instance;
}

SoundPlayerBase::HandlePtr SoundPlayer::Play(const qr::Asset<qr::AudioClip>& sound, std::function<void()> callback,
                                             float volume, float pitch, float spatialBlend,
                                             qr::Transform* playPositionParent, qr::Vector3 playPosition) {
  if (!playPositionParent) playPositionParent = defaultParent.Get();
  SoundInstance* instance = nullptr;
  // Idle instances can vanish with a scene (or with a parent they were left under): skip those.
  while (!instances_.empty() && !instance) {
    instance = instances_.front().Get();
    instances_.pop_front();
  }
  if (!instance) instance = MakeInstance();

  qr::Ref<SoundPlayer> self(this);
  PlayerHandle handle(instance);
  instance->SetHandle(handle);
  instance->Play(
      sound,
      [self, callback = std::move(callback)](SoundInstance* done) {
        if (SoundPlayer* p = self.Get()) p->instances_.push_back(qr::Ref<SoundInstance>(done));
        if (callback) callback();
      },
      volume, pitch, spatialBlend, playPositionParent, playPosition);
  return std::make_shared<PlayerHandle>(handle);
}

}  // namespace quill
