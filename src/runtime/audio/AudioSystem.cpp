/*
 * Plays the voices of registered sources through OpenAL, or keeps only their clocks when there is
 * no device. Opening an output goes through MakeContext, which sets the listener up; StartVoice
 * then gives a voice a cached buffer and a pooled OpenAL source, and Frame updates it until it
 * ends and StopVoice returns the source to the pool. A voice whose alSource is 0 is timed by Frame
 * instead, so code that touches a voice has to handle both kinds. CloseOutput turns the first kind
 * into the second.
 */
#include "runtime/audio/AudioSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioListener.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/audio/OpenAlLibrary.h"

namespace qr {

namespace {
// Distance in world units at which a fully spatial source is heard at half volume (the level is about 20 wide).
constexpr float kHalfVolumeDistance = 5.0f;
// OpenAL rejects a pitch of 0; this is far below anything audible and keeps the source "playing".
constexpr float kMinPitch = 1e-3f;

ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }
}  // namespace

AudioSystem::AudioSystem(Engine& engine) : engine_(engine) {}

AudioSystem::~AudioSystem() {
  // Normally every source has gone already (objects are destroyed before systems); any left lose their voices.
  for (AudioSource* s : sources_) {
    for (AudioVoice& v : s->voices_) StopVoice(v);
    s->voices_.clear();
  }
  sources_.clear();
  CloseOutput();
}

// OpenAL's current context is shared by the whole process, so another AudioSystem may have
// switched it; calling this first sends the al calls that follow to this engine's context.
void AudioSystem::Use() const {
  if (context_ && alc.GetCurrentContext() != Ctx(context_)) alc.MakeContextCurrent(Ctx(context_));
}

void AudioSystem::OpenDefaultOutput() {
  if (engine_.headless()) {
    // What the run asked for, not a problem: an information line at most.
    Log::Info("Audio: headless run, no sound device opened; sound is silent");
    return;
  }
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (driver && std::strcmp(driver, "dummy") == 0) {
    Log::Info("Audio: SDL_AUDIODRIVER=dummy, no sound device opened; sound is silent");
    return;
  }
  std::string error;
  if (!OpenDevice(error)) Log::Warning("Audio: no sound device (" + error + "); sound is silent");
}

// On false the device still belongs to the caller, which closes it; on true this object owns it
// until CloseOutput.
bool AudioSystem::MakeContext(void* device, const int* attributes, std::string& error) {
  ALCcontext* ctx = alc.CreateContext(Dev(device), attributes);
  if (!ctx || !alc.MakeContextCurrent(ctx)) {
    if (ctx) alc.DestroyContext(ctx);
    error = "the device gave no audio context";
    return false;
  }
  CloseOutput();
  device_ = device;
  context_ = ctx;
  ALCint rate = 0;
  alc.GetIntegerv(Dev(device), ALC_FREQUENCY, 1, &rate);
  sampleRate_ = rate;
  al.DistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  al.Listenerf(AL_GAIN, masterVolume_);
  // The listener stays here for good: SyncSource gives each source a position already measured
  // from it.
  al.Listener3f(AL_POSITION, 0, 0, 0);
  return true;
}

namespace {
// The sound libraries under OpenAL (ALSA's, PulseAudio's) write their own lines to stderr when no device answers;
// the one warning the engine logs says it for the player. Stderr is pointed at nothing while the device opens, on
// the main thread, before anything else runs.
class QuietStderr {
 public:
  QuietStderr() {
    // Flushing on both sides of the switch keeps earlier text on the real stderr and sends what
    // was buffered meanwhile to /dev/null.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};
}  // namespace

bool AudioSystem::OpenDevice(std::string& error) {
  if (!LoadOpenAl(error)) return false;
  ALCdevice* dev = nullptr;
  {
    // The inner block ends the redirection before any failure is reported.
    QuietStderr quiet;
    dev = alc.OpenDevice(nullptr);
  }
  if (!dev) {
    error = "the default device cannot be opened";
    return false;
  }
  if (!MakeContext(dev, nullptr, error)) {
    alc.CloseDevice(dev);
    return false;
  }
  output_ = AudioOutput::Device;
  return true;
}

bool AudioSystem::OpenLoopback(int sampleRate, std::string& error) {
  if (!LoadOpenAl(error)) return false;
  if (!alc.IsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    error = "OpenAL has no loopback device (ALC_SOFT_loopback)";
    return false;
  }
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alc.GetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alc.GetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !render) {
    error = "OpenAL's loopback functions are missing";
    return false;
  }
  ALCdevice* dev = open(nullptr);
  if (!dev) {
    error = "the loopback device cannot be opened";
    return false;
  }
  // Key and value pairs, ended by the single 0; a loopback device has no output format of its own,
  // so the mix format is given here.
  const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                          ALC_FREQUENCY, sampleRate, 0};
  if (!MakeContext(dev, attrs, error)) {
    alc.CloseDevice(dev);
    return false;
  }
  // These three are set after MakeContext because the CloseOutput call inside it may reset them.
  sampleRate_ = sampleRate;
  renderFn_ = reinterpret_cast<void*>(render);
  output_ = AudioOutput::Loopback;
  return true;
}

void AudioSystem::CloseOutput() {
  if (!context_) {
    output_ = AudioOutput::Silent;
    return;
  }
  Use();
  // Voices carry on counting time where the device left them.
  for (AudioSource* s : sources_)
    for (AudioVoice& v : s->voices_) {
      if (!v.alSource) continue;
      if (!VoiceAlive(v)) v.done = true;
      // Read before alSource is cleared, since VoiceTime falls back to the stored v.time once it
      // is 0.
      v.time = VoiceTime(v);
      al.SourceStop(v.alSource);
      al.Sourcei(v.alSource, AL_BUFFER, 0);
      al.DeleteSources(1, &v.alSource);
      v.alSource = 0;
    }
  // OpenAL will not delete a buffer that a source still holds, so the sources go first.
  if (!freeSources_.empty()) al.DeleteSources(static_cast<ALsizei>(freeSources_.size()), freeSources_.data());
  freeSources_.clear();
  for (auto& [clip, buffer] : buffers_) al.DeleteBuffers(1, &buffer.id);
  buffers_.clear();
  alc.MakeContextCurrent(nullptr);
  alc.DestroyContext(Ctx(context_));
  alc.CloseDevice(Dev(device_));
  context_ = nullptr;
  device_ = nullptr;
  renderFn_ = nullptr;
  sampleRate_ = 0;
  output_ = AudioOutput::Silent;
}

void AudioSystem::SetMasterVolume(float volume) {
  // The finite test comes first because std::clamp lets NaN through: NaN gives 1, 1.5 gives 1,
  // -0.2 gives 0.
  masterVolume_ = std::clamp(std::isfinite(volume) ? volume : 1.0f, 0.0f, 1.0f);
  if (context_) {
    Use();
    al.Listenerf(AL_GAIN, masterVolume_);
  }
}

void AudioSystem::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  for (AudioSource* s : sources_)
    for (AudioVoice& v : s->voices_) ApplyRunState(*s, v);
}

bool AudioSystem::Render(float* stereo, int frames) {
  if (output_ != AudioOutput::Loopback || frames <= 0) return false;
  Use();
  reinterpret_cast<LPALCRENDERSAMPLESSOFT>(renderFn_)(Dev(device_), stereo, frames);
  return true;
}

std::vector<float> AudioSystem::RenderMono(int frames) {
  if (output_ != AudioOutput::Loopback || frames <= 0) return {};
  std::vector<float> stereo(static_cast<size_t>(frames) * 2);
  Render(stereo.data(), frames);
  std::vector<float> mono(static_cast<size_t>(frames));
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (stereo[i * 2] + stereo[i * 2 + 1]);
  return mono;
}

void AudioSystem::Register(AudioSource* s) {
  // A second entry for the same source would make Frame advance its silent voices twice.
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}
void AudioSystem::Unregister(AudioSource* s) { std::erase(sources_, s); }
void AudioSystem::Register(AudioListener* l) {
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}
void AudioSystem::Unregister(AudioListener* l) { std::erase(listeners_, l); }

Vector3 AudioSystem::ListenerPosition() const {
  // The first active listener in order of registration counts; with none, a default Vector3
  // serves.
  for (AudioListener* l : listeners_)
    if (l->isActiveAndEnabled()) return l->transform()->position();
  return {};
}

// Each clip is uploaded once per output and its buffer shared by the voices that play it. The map
// is keyed by address, and the entry's shared_ptr keeps that address from being reused by another
// clip. A 0 is not cached, so a failed clip is tried again at its next start.
unsigned AudioSystem::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
  if (auto it = buffers_.find(clip.get()); it != buffers_.end()) return it->second.id;
  clip->Render();
  if (clip->samples.empty()) return 0;
  ALuint id = 0;
  // Clears any older error, so the check below speaks only for GenBuffers.
  al.GetError();
  al.GenBuffers(1, &id);
  if (al.GetError() != AL_NO_ERROR) return 0;
  // OpenAL positions mono buffers only; a stereo clip is heard without regard to AL_POSITION.
  al.BufferData(id, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->samples.data(),
               static_cast<ALsizei>(clip->samples.size() * sizeof(int16_t)), clip->sampleRate());
  if (al.GetError() != AL_NO_ERROR) {
    al.DeleteBuffers(1, &id);
    return 0;
  }
  buffers_[clip.get()] = {clip, id};
  return id;
}

unsigned AudioSystem::AcquireSource() {
  if (!freeSources_.empty()) {
    unsigned id = freeSources_.back();
    freeSources_.pop_back();
    return id;
  }
  ALuint id = 0;
  al.GetError();
  al.GenSources(1, &id);
  // Out of hardware voices: the sound keeps its clock but is not heard.
  return al.GetError() == AL_NO_ERROR ? id : 0;
}

// On any early return the voice keeps alSource 0 and Frame runs its clock. Otherwise v must
// already be in s.voices_, because SyncSource sets gain, pitch, looping and position by walking
// that list.
void AudioSystem::StartVoice(AudioSource& s, AudioVoice& v) {
  if (!context_ || !v.clip) return;
  Use();
  unsigned buffer = BufferFor(v.clip.shared());
  if (!buffer) return;
  v.alSource = AcquireSource();
  if (!v.alSource) return;
  // A reused source is left stopped by its last sound; rewinding makes it new, so the state tells the two apart.
  al.SourceRewind(v.alSource);
  al.Sourcei(v.alSource, AL_BUFFER, static_cast<ALint>(buffer));
  al.Sourcei(v.alSource, AL_SOURCE_RELATIVE, AL_TRUE);
  // With the clamped inverse model and rolloff 1, gain is full up to this distance and 5 /
  // distance beyond it: 0.5 at 10 units.
  al.Sourcef(v.alSource, AL_REFERENCE_DISTANCE, kHalfVolumeDistance);
  al.Sourcef(v.alSource, AL_ROLLOFF_FACTOR, 1.0f);
  if (v.time > 0) al.Sourcef(v.alSource, AL_SEC_OFFSET, static_cast<float>(v.time));
  SyncSource(s);
  ApplyRunState(s, v);
}

void AudioSystem::StopVoice(AudioVoice& v) {
  // The voice is only flagged here and stays in its list, so callers can stop voices while
  // iterating over it.
  v.done = true;
  if (!v.alSource || !context_) {
    v.alSource = 0;
    return;
  }
  Use();
  al.SourceStop(v.alSource);
  al.Sourcei(v.alSource, AL_BUFFER, 0);
  freeSources_.push_back(v.alSource);
  v.alSource = 0;
}

// A voice runs only when neither the global pause nor its source's own holds it. AL_STOPPED is
// left alone, so a sound that has played out is not started again before Frame retires it.
void AudioSystem::ApplyRunState(AudioSource& s, AudioVoice& v) {
  if (!v.alSource || v.done) return;
  Use();
  const bool run = !paused_ && !s.paused_;
  ALint state = AL_STOPPED;
  al.GetSourcei(v.alSource, AL_SOURCE_STATE, &state);
  if (run && (state == AL_INITIAL || state == AL_PAUSED)) al.SourcePlay(v.alSource);
  else if (!run && state == AL_PLAYING) al.SourcePause(v.alSource);
}

void AudioSystem::SyncSource(AudioSource& s) {
  if (!context_) return;
  Use();
  const float gain = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
  // A NaN or infinite pitch counts as 1, while zero and negative pitch become kMinPitch.
  const float pitch = std::max(kMinPitch, std::isfinite(s.pitch) ? s.pitch : 1.0f);
  // A partly spatial source sits part of the way from the listener to the object: 0 is heard everywhere alike.
  const float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
  // An object 8 units right of the listener at blend 0.5 is placed at 4.
  Vector3 offset;
  if (blend > 0 && s.gameObject()) offset = (s.transform()->position() - ListenerPosition()) * blend;
  for (AudioVoice& v : s.voices_) {
    if (!v.alSource) continue;
    al.Sourcef(v.alSource, AL_GAIN, gain * std::max(0.0f, v.volumeScale));
    al.Sourcef(v.alSource, AL_PITCH, pitch);
    al.Sourcei(v.alSource, AL_LOOPING, v.main && s.loop ? AL_TRUE : AL_FALSE);
    al.Source3f(v.alSource, AL_POSITION, offset.x, offset.y, 0);
  }
}

bool AudioSystem::VoiceAlive(const AudioVoice& v) const {
  if (v.done) return false;
  if (!v.alSource) return true;
  Use();
  ALint state = AL_STOPPED;
  al.GetSourcei(v.alSource, AL_SOURCE_STATE, &state);
  // Initial and paused both count as alive, which keeps a voice that was started during a pause.
  return state != AL_STOPPED;
}

double AudioSystem::VoiceTime(const AudioVoice& v) const {
  if (!v.alSource) return v.time;
  Use();
  ALfloat offset = 0;
  al.GetSourcef(v.alSource, AL_SEC_OFFSET, &offset);
  return offset;
}

void AudioSystem::SeekVoice(AudioVoice& v, double seconds) {
  v.time = seconds;
  if (!v.alSource) return;
  Use();
  al.Sourcef(v.alSource, AL_SEC_OFFSET, static_cast<float>(seconds));
}

void AudioSystem::Frame() {
  const double dt = engine_.time().DeltaTime();
  for (AudioSource* s : sources_) {
    if (s->voices_.empty()) continue;
    SyncSource(*s);
    // Unlike on a device, a pitch of 0 or below stops the clock completely.
    const double rate = std::max(0.0f, std::isfinite(s->pitch) ? s->pitch : 1.0f);
    for (AudioVoice& v : s->voices_) {
      if (v.done) continue;
      if (v.alSource) {
        if (!VoiceAlive(v)) StopVoice(v);
        continue;
      }
      // No device (or no voice left on it): the clock is game time, held by either pause.
      if (paused_ || s->paused_) continue;
      // A voice without a clip has length 0 and ends in its first unpaused frame.
      const double length = v.clip ? v.clip->length() : 0;
      v.time += dt * rate;
      // The same slack as delayed calls: 25 frames of 0.02 s end a 0.5 s clip although they add up to a hair less.
      if (v.time >= length - 1e-6) {
        // The remainder carries over: 0.51 s into a 0.5 s loop continues at 0.01 s.
        if (v.main && s->loop && length > 0) v.time = std::fmod(v.time, length);
        else StopVoice(v);
      }
    }
    std::erase_if(s->voices_, [](const AudioVoice& v) { return v.done; });
  }
}

}  // namespace qr
