#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qr {

// Decoded sound: 16-bit PCM, interleaved when stereo. Made from a synthesis description (data/sounds/*.json,
// format in docs/audio.md) or a WAV file (data/sounds/*.wav); immutable once loaded.
struct AudioClip {
  std::string path;  // as named in data
  int sampleRate = 44100;
  int channels = 1;  // 1 or 2; only mono clips are placed in space
  // Interleaved by channel. A synthesised clip loaded as an asset renders them on first use: call Render() before
  // reading them (the audio system does).
  mutable std::vector<int16_t> samples;

  size_t frames() const {
    if (pendingRender_) return pendingFrames_;
    return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0;
  }
  // Fills `samples` if they are still to be rendered; cheap afterwards.
  void Render() const {
    if (!pendingRender_) return;
    auto render = std::move(pendingRender_);
    pendingRender_ = nullptr;
    render(samples);
  }
  bool rendered() const { return !pendingRender_; }
  void SetPendingRender(size_t frames, std::function<void(std::vector<int16_t>&)> render) {
    pendingFrames_ = frames;
    pendingRender_ = std::move(render);
  }
  // Seconds.
  float length() const { return sampleRate > 0 ? static_cast<float>(frames()) / static_cast<float>(sampleRate) : 0; }

 private:
  size_t pendingFrames_ = 0;
  mutable std::function<void(std::vector<int16_t>&)> pendingRender_;
};

// A synthesis description -> clip. Every problem becomes one line "<file>: <json path>: <reason>"; none is
// returned when there was one.
// `renderNow` false leaves the samples to Render().
std::shared_ptr<AudioClip> SynthesizeAudioClip(const nlohmann::json& doc, const std::string& file,
                                               std::vector<std::string>& errors, bool renderNow = true);
std::shared_ptr<AudioClip> SynthesizeAudioClipText(std::string_view text, const std::string& file,
                                                   std::vector<std::string>& errors, bool renderNow = true);
// RIFF WAVE, PCM 8/16/24/32-bit or 32-bit float, mono or stereo (more channels are mixed down to mono).
std::shared_ptr<AudioClip> DecodeWav(std::string_view bytes, const std::string& file, std::vector<std::string>& errors);
// By extension: .json is synthesised, .wav decoded. The asset loader.
std::shared_ptr<AudioClip> LoadAudioClipFile(const std::filesystem::path& file, const std::string& rel,
                                             std::vector<std::string>& errors);

}  // namespace qr
