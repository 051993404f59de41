#pragma once

// The few runtime services game flow uses whose modules are still settling: master volume, the global audio
// pause and ignoring collisions between two ideas. Kept behind these calls so that flow code reads the same
// whatever the module's spelling. Internal to src/flow/.

namespace qr {
class AudioSource;
class Engine;
class GameObject;
}  // namespace qr

namespace quill::flow_platform {

void SetMasterVolume(qr::Engine& engine, float volume);
float MasterVolume(qr::Engine& engine);
void SetAudioPaused(qr::Engine& engine, bool paused);
bool AudioPaused(qr::Engine& engine);
// The audio source on the object, or none.
qr::AudioSource* AudioSourceOn(qr::GameObject* go);
// Every collider of `a` ignores every collider of `b`.
void IgnoreCollisions(qr::GameObject* a, qr::GameObject* b);

}  // namespace quill::flow_platform
