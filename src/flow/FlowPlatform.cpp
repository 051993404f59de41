/*
 * Passes game flow's requests on to the runtime's audio system, audio sources and 2D physics,
 * looking the audio system up anew on each call and keeping no state of its own.
 */
#include "flow/FlowPlatform.h"

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/Physics2D.h"

namespace quill::flow_platform {

// Engines without the audio system (bare test engines) have no volume to set: the calls do nothing.
void SetMasterVolume(qr::Engine& engine, float volume) {
  if (auto* audio = engine.GetSystem<qr::AudioSystem>()) audio->SetMasterVolume(volume);
}

float MasterVolume(qr::Engine& engine) {
  auto* audio = engine.GetSystem<qr::AudioSystem>();
  // Without an audio system the answer is full volume, even after SetMasterVolume(engine, 0.3f),
  // because nothing stored that value.
  return audio ? audio->MasterVolume() : 1.0f;
}

void SetAudioPaused(qr::Engine& engine, bool paused) {
  if (auto* audio = engine.GetSystem<qr::AudioSystem>()) audio->SetPaused(paused);
}

bool AudioPaused(qr::Engine& engine) {
  auto* audio = engine.GetSystem<qr::AudioSystem>();
  return audio && audio->IsPaused();
}

qr::AudioSource* AudioSourceOn(qr::GameObject* go) { return go ? go->GetComponent<qr::AudioSource>() : nullptr; }

void IgnoreCollisions(qr::GameObject* a, qr::GameObject* b) {
  // Both objects must still be alive before their colliders are read.
  if (!qr::Alive(a) || !qr::Alive(b)) return;
  // Two colliders on one object and three on the other make six ignored pairs.
  for (qr::Collider2D* ca : a->GetComponents<qr::Collider2D>())
    for (qr::Collider2D* cb : b->GetComponents<qr::Collider2D>()) qr::Physics2D::IgnoreCollision(ca, cb, true);
}

}  // namespace quill::flow_platform
