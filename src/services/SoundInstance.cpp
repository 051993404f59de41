/*
 * Plays a clip on its own object's audio source and reports the end through a callback. Play
 * switches the object on and starts the clip; Update notices that the source has gone silent,
 * switches the object off, detaches it, invalidates the handle and calls back.
 */
#include "services/SoundInstance.h"

#include "runtime/GameObject.h"
#include "runtime/Transform.h"
#include "runtime/audio/AudioSource.h"

namespace quill {

qr::AudioSource* SoundInstance::source() {
  // The flag also remembers a lookup that found nothing, so an object without a source is searched
  // only once.
  if (!sourceLookedUp_) {
    _source = GetComponent<qr::AudioSource>();
    sourceLookedUp_ = true;
  }
  return _source.Get();
}

bool SoundInstance::isPlaying() {
  qr::AudioSource* s = source();
  return s && s->isPlaying();
}

void SoundInstance::Play(const qr::Asset<qr::AudioClip>& sound, std::function<void(SoundInstance*)> cb, float volume,
                         float pitch, float spatialBlend, qr::Transform* playPositionParent,
                         qr::Vector3 playPosition) {
  qr::AudioSource* s = source();
  // A play that cannot start calls back at once, so a caller waiting for the end is not left
  // hanging.
  if (!s || !sound) {
    if (cb) cb(this);
    return;
  }
  callback = std::move(cb);
  gameObject()->SetActive(true);
  if (playPositionParent) transform()->SetParent(playPositionParent, false);
  transform()->SetLocalPosition(playPosition);
  s->volume = volume;
  s->pitch = pitch;
  s->spatialBlend = spatialBlend;
  s->PlayOneShot(sound);
}

void SoundInstance::SetHandle(const SoundPlayer::PlayerHandle& h) {
  if (handle) handle->Invalidate();
  handle = h;
}

void SoundInstance::Stop() {
  // The callback does not run here: the next Update finds the source silent and finishes the play.
  if (qr::AudioSource* s = source()) s->Stop();
}

void SoundInstance::Update() {
  qr::AudioSource* s = source();
  if (!s || s->isPlaying()) return;
  gameObject()->SetActive(false);
  transform()->SetParent(nullptr, true);
  if (handle) handle->Invalidate();
  // The callback may hand this instance straight to a new play, which sets a new callback: take ours first.
  auto cb = std::move(callback);
  callback = nullptr;
  if (cb) cb(this);
}

}  // namespace quill
