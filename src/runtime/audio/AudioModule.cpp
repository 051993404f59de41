/*
 * Connects audio to the registry and the engine: one function registers how clips are loaded,
 * checked and found and which component fields data may set, the other adds the audio system to an
 * engine.
 */
#include "runtime/RuntimeModules.h"

#include "runtime/Assets.h"
#include "runtime/Bindings.h"
#include "runtime/Engine.h"
#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioListener.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/audio/AudioSystem.h"

namespace qr {

void RegisterAudioModule(Registry& r) {
  RegisterAudioRecords(r);
  // The registry is captured by reference and passed on to JSON clips for their late read, so it
  // must stay alive as long as they do.
  r.RegisterLoader<AudioClip>(
      [&r](const std::filesystem::path& file, const std::string& rel,
           std::vector<std::string>& errors) -> std::shared_ptr<const AudioClip> {
        return LoadAudioClipFile(file, rel, r, errors);
      });
  // Loading a .json sound does not parse it, so this check forces the read to bring its errors
  // out. It does not render samples.
  r.RegisterCheck<AudioClip>(
      [](const AudioClip& clip, const std::string&, std::vector<std::string>& errors) {
        const auto& problems = clip.ReadDescription();
        errors.insert(errors.end(), problems.begin(), problems.end());
      });
  r.RegisterFolder<AudioClip>("sounds", ".json");
  r.RegisterFolder<AudioClip>("sounds", ".wav");

  r.Component<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Range(0, 1)
      .Field("pitch", &AudioSource::pitch)
      .Positive()
      .AtMost(100)
      .Field("loop", &AudioSource::loop)
      .Field("spatialBlend", &AudioSource::spatialBlend)
      .Range(0, 1)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("mute", &AudioSource::mute)
      .Operation("Play", &AudioSource::Play)
      .Operation("Stop", &AudioSource::Stop)
      .Operation("Pause", &AudioSource::Pause)
      .Operation("UnPause", &AudioSource::UnPause);
  r.Component<AudioListener>("AudioListener");
}

void InstallAudioModule(Engine& engine) {
  // A repeated install leaves the existing system alone and does not open the output again.
  if (engine.GetSystem<AudioSystem>()) return;
  engine.AddSystem<AudioSystem>(engine).OpenDefaultOutput();
}

}  // namespace qr
