#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qr {

// Decoded sound: 16-bit PCM, interleaved when stereo. Made from a synthesis description (data/sounds/*.json,
// format in docs/audio.md) or a WAV file (data/sounds/*.wav); immutable once loaded.
//
// A description loaded as an asset is not even read at load: the first call that needs the clip's format or length
// parses and checks it, and Render() makes the samples when they are first mixed. A game loads every sound of its
// bank and a short run plays a few of them; --validate reads them all (see ReadDescription).
struct AudioClip {
  std::string path;  // as named in data
  // Interleaved by channel. Call Render() before reading them (the audio system does).
  mutable std::vector<int16_t> samples;

  int sampleRate() const {
    Read();
    return sampleRate_;
  }
  int channels() const {  // 1 or 2; only mono clips are placed in space
    Read();
    return channels_;
  }
  void SetFormat(int sampleRate, int channels) {
    sampleRate_ = sampleRate;
    channels_ = channels;
  }
  size_t frames() const {
    Read();
    if (pendingRender_) return pendingFrames_;
    return channels_ > 0 ? samples.size() / static_cast<size_t>(channels_) : 0;
  }
  // Fills `samples` if they are still to be rendered; cheap afterwards.
  void Render() const {
    Read();
    if (!pendingRender_) return;
    auto render = std::move(pendingRender_);
    pendingRender_ = nullptr;
    render(samples);
  }
  bool rendered() const { return !pendingRead_ && !pendingRender_; }
  void SetPendingRender(size_t frames, std::function<void(std::vector<int16_t>&)> render) {
    pendingFrames_ = frames;
    pendingRender_ = std::move(render);
  }
  // Seconds.
  float length() const {
    const int rate = sampleRate();
    return rate > 0 ? static_cast<float>(frames()) / static_cast<float>(rate) : 0;
  }

  // A description still to be read: `read` fills the clip, or appends its problems and leaves it silent.
  void SetPendingRead(std::function<void(AudioClip&, std::vector<std::string>& errors)> read) {
    pendingRead_ = std::move(read);
  }
  // Reads a pending description now and gives every problem it had (also when it was read before); empty when the
  // clip is sound. Play reads implicitly and logs the problems as warnings instead.
  const std::vector<std::string>& ReadDescription() const;

 private:
  void Read() const {
    if (pendingRead_) ReadPending(true);
  }
  void ReadPending(bool warn) const;
  int sampleRate_ = 44100;
  int channels_ = 1;
  size_t pendingFrames_ = 0;
  mutable std::function<void(std::vector<int16_t>&)> pendingRender_;
  mutable std::function<void(AudioClip&, std::vector<std::string>&)> pendingRead_;
  mutable std::vector<std::string> readErrors_;
};

class Registry;

// A synthesis description -> clip, read through the registry's records (RegisterAudioRecords). Every problem
// becomes one line "<file>: <json path>: <reason>"; none is returned when there was one.
// `renderNow` false leaves the samples to Render().
std::shared_ptr<AudioClip> SynthesizeAudioClipText(std::string_view text, const std::string& file,
                                                   const Registry& registry, std::vector<std::string>& errors,
                                                   bool renderNow = true);
void RegisterAudioRecords(Registry& registry);
// RIFF WAVE, PCM 8/16/24/32-bit or 32-bit float, mono or stereo (more channels are mixed down to mono).
std::shared_ptr<AudioClip> DecodeWav(std::string_view bytes, const std::string& file, std::vector<std::string>& errors);

// By extension: .json is synthesised (read on first use), .wav decoded. The asset loader; the registry must outlive
// the clips it makes.
std::shared_ptr<AudioClip> LoadAudioClipFile(const std::filesystem::path& file, const std::string& rel,
                                             const Registry& registry, std::vector<std::string>& errors);

}  // namespace qr
