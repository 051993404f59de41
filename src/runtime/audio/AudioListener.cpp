/*
 * Keeps the listener registered with the audio system while it is enabled; without an audio system
 * both handlers do nothing.
 */
#include "runtime/audio/AudioListener.h"

#include "runtime/Engine.h"
#include "runtime/audio/AudioSystem.h"

namespace qr {

void AudioListener::OnEnable() {
  if (auto* sys = engine().GetSystem<AudioSystem>()) sys->Register(this);
}

void AudioListener::OnDisable() {
  if (auto* sys = engine().GetSystem<AudioSystem>()) sys->Unregister(this);
}

}  // namespace qr
