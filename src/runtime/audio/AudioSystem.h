#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/Math.h"

namespace qr {

class AudioListener;
class AudioSource;
struct AudioClip;
struct AudioVoice;

enum class AudioOutput {
  Silent,    // no device: sources keep their state and time in game time, nothing is heard
  Device,    // the system's default sound device
  Loopback,  // mixed into memory on request (tests, offline renders)
};

// The audio of one engine: the output, master volume, global pause and every playing source. Without a sound
// device (headless runs never open one) it runs silent and says so in exactly one warning line.
//
// Frame order: after the animation system, once per frame, it starts, updates and retires the voices of every
// source; in silent mode it advances their time by Time::DeltaTime() x pitch.
class AudioSystem : public EngineSystem {
 public:
  explicit AudioSystem(Engine& engine);
  ~AudioSystem() override;

  // The system of the current engine, or none.
  static AudioSystem* Current();

  // What InstallRuntimeSystems does: headless -> silent; SDL_AUDIODRIVER=dummy -> silent; otherwise the default
  // device, or silent when it cannot be opened. Each silent case logs one warning.
  void OpenDefaultOutput();
  // Opens the default device; false with the reason (the output stays as it was).
  bool OpenDevice(std::string& error);
  // Mixes into memory at `sampleRate`, two channels of float; false with the reason.
  bool OpenLoopback(int sampleRate, std::string& error);
  // Back to silent (closes any device; sources go on counting time).
  void CloseOutput();

  AudioOutput output() const { return output_; }
  bool silent() const { return output_ == AudioOutput::Silent; }
  int sampleRate() const { return sampleRate_; }

  // Listener gain, 0..1, over everything. Silent mode keeps the value.
  void SetMasterVolume(float volume);
  float MasterVolume() const { return masterVolume_; }
  // Holds every source where it is (isPlaying stays true); sources started while paused begin on resume.
  void SetPaused(bool paused);
  bool IsPaused() const { return paused_; }

  // Loopback only: renders `frames` frames (interleaved left, right). False otherwise.
  bool Render(float* stereo, int frames);
  // Loopback only: renders and returns the mean of both channels per frame; empty otherwise.
  std::vector<float> RenderMono(int frames);

  void Frame() override;

  // Used by AudioSource and AudioListener.
  void Register(AudioSource* s);
  void Unregister(AudioSource* s);
  void Register(AudioListener* l);
  void Unregister(AudioListener* l);
  void StartVoice(AudioSource& s, AudioVoice& v);
  void StopVoice(AudioVoice& v);
  void SyncSource(AudioSource& s);
  void ApplyRunState(AudioSource& s, AudioVoice& v);
  // Is the voice still sounding (or held by a pause)? Its position in seconds.
  bool VoiceAlive(const AudioVoice& v) const;
  double VoiceTime(const AudioVoice& v) const;
  void SeekVoice(AudioVoice& v, double seconds);

 private:
  unsigned BufferFor(const std::shared_ptr<const AudioClip>& clip);
  unsigned AcquireSource();
  void ReleaseAll();
  bool MakeContext(void* device, const int* attributes, std::string& error);
  void Use() const;
  Vector3 ListenerPosition() const;

  Engine& engine_;
  AudioOutput output_ = AudioOutput::Silent;
  int sampleRate_ = 0;
  float masterVolume_ = 1;
  bool paused_ = false;
  void* device_ = nullptr;   // ALCdevice*
  void* context_ = nullptr;  // ALCcontext*
  void* renderFn_ = nullptr;
  std::vector<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;
  std::vector<unsigned> freeSources_;
  struct Buffer {
    std::shared_ptr<const AudioClip> clip;  // keeps the samples' owner alive as long as the buffer
    unsigned id = 0;
  };
  std::unordered_map<const AudioClip*, Buffer> buffers_;
};

}  // namespace qr
