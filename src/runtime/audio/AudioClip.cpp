#include "runtime/audio/AudioClip.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "runtime/Codec.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"

namespace qr {
namespace fs = std::filesystem;

namespace {

constexpr int kFormatVersion = 1;
constexpr int kDefaultRate = 44100;
// Longest sound a description may ask for: these are effects and jingles, and a typo (60 instead of 0.6) should
// be an error, not a minute of memory.
constexpr float kMaxSeconds = 30;

enum class Wave { Sine, Square, Triangle, Saw, Noise };
enum class Sweep { Linear, Exponential };

struct Envelope {
  float attack = 0.005f, decay = 0, sustain = 1, release = -1;  // release < 0: the default, see Part()
};

struct PartDesc {
  Wave wave = Wave::Sine;
  float frequency = 440;
  float frequencyEnd = -1;  // < 0: no sweep
  Sweep sweep = Sweep::Linear;
  float start = 0;
  float duration = -1;  // < 0: to the end of the clip
  float volume = 1;
  float duty = 0.5f;
  uint32_t seed = 0;
  Envelope envelope;
};

// Numbers in messages as the author would write them (0.3, not 0.30000001192092896).
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

bool IsCommentKey(const std::string& k) { return k == "comment" || k.rfind("//", 0) == 0; }

const char* const kPartKeys[] = {"wave", "frequency", "frequencyEnd", "sweep", "start", "duration",
                                 "volume", "duty", "seed", "envelope"};

bool IsPartKey(const std::string& k) {
  for (const char* p : kPartKeys)
    if (k == p) return true;
  return false;
}

class Synth {
 public:
  explicit Synth(CompileContext& ctx) : ctx_(ctx) {}

  std::shared_ptr<AudioClip> Run(const json& doc, const std::string& file) {
    if (!doc.is_object()) {
      ctx_.Error("$", "expected a sound description object, got " + JsonTypeName(doc));
      return nullptr;
    }
    const bool layered = doc.contains("parts");
    for (auto& [k, v] : doc.items()) {
      if (IsCommentKey(k) || k == "format" || k == "sampleRate" || k == "volume" || k == "duration" || k == "parts")
        continue;
      if (IsPartKey(k)) {
        if (layered && k != "duration")
          ctx_.Error("$." + k, "with \"parts\" every part carries its own \"" + k + "\"");
        continue;
      }
      ctx_.Error("$." + k, "unknown key of a sound description");
    }
    if (!doc.contains("format")) ctx_.Error("$", "missing \"format\" (the current format is 1)");
    else if (doc["format"] != kFormatVersion)
      ctx_.Error("$.format", "unsupported format " + doc["format"].dump() + " (the current format is 1)");

    int rate = kDefaultRate;
    if (doc.contains("sampleRate")) {
      const json& r = doc["sampleRate"];
      if (!r.is_number_integer() || r.get<int>() < 8000 || r.get<int>() > 96000)
        ctx_.Error("$.sampleRate", "expected an integer from 8000 to 96000, got " + JsonTypeName(r));
      else rate = r.get<int>();
    }
    float volume = 1;
    Number(doc, "volume", "$", volume, 0, 1);
    float duration = -1;
    if (doc.contains("duration")) Number(doc, "duration", "$", duration, 0, kMaxSeconds);

    std::vector<PartDesc> parts;
    if (layered) {
      const json& ps = doc["parts"];
      if (!ps.is_array() || ps.empty()) {
        ctx_.Error("$.parts", "expected a non-empty array of parts, got " + JsonTypeName(ps));
      } else {
        for (size_t i = 0; i < ps.size(); ++i) {
          std::string path = "$.parts[" + std::to_string(i) + "]";
          if (!ps[i].is_object()) {
            ctx_.Error(path, "expected a part object, got " + JsonTypeName(ps[i]));
            continue;
          }
          for (auto& [k, v] : ps[i].items())
            if (!IsCommentKey(k) && !IsPartKey(k)) ctx_.Error(path + "." + k, "unknown key of a sound part");
          parts.push_back(Part(ps[i], path, static_cast<uint32_t>(i)));
        }
      }
    } else {
      json single = json::object();
      for (auto& [k, v] : doc.items())
        // "duration" and "volume" at the top are the whole sound's; the one part takes the rest.
        if (IsPartKey(k) && k != "duration" && k != "volume") single[k] = v;
      parts.push_back(Part(single, "$", 0));
    }

    // The clip lasts as long as asked, or until its last part ends.
    float end = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      PartDesc& p = parts[i];
      if (p.duration < 0) {
        if (duration < 0) {
          if (doc.contains("duration")) continue;  // already reported as out of range
          ctx_.Error(layered ? "$.parts[" + std::to_string(i) + "]" : "$",
                     "missing \"duration\" (give it here or for the whole sound)");
          continue;
        }
        p.duration = std::max(0.0f, duration - p.start);
      }
      end = std::max(end, p.start + p.duration);
    }
    if (duration >= 0 && end > duration + 1e-6f)
      ctx_.Error("$.duration", "the sound is " + Num(duration) + " s long but a part ends at " +
                                   Num(end) + " s");
    if (duration < 0) duration = end;
    if (!ctx_.ok()) return nullptr;

    auto clip = std::make_shared<AudioClip>();
    clip->path = file;
    clip->SetFormat(rate, 1);
    const size_t n = static_cast<size_t>(std::lround(static_cast<double>(duration) * rate));
    clip->SetPendingRender(n, [parts, rate, n, volume](std::vector<int16_t>& samples) {
      std::vector<float> mix(n, 0.0f);
      for (const PartDesc& p : parts) Render(p, rate, mix);
      samples.resize(n);
      for (size_t i = 0; i < n; ++i) {
        float v = std::clamp(mix[i] * volume, -1.0f, 1.0f);
        samples[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
      }
    });
    return clip;
  }

 private:
  bool Number(const json& j, const char* key, const std::string& path, float& out, float lo, float hi) {
    if (!j.contains(key)) return false;
    const json& v = j[key];
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi) {
      ctx_.Error(path + "." + key, "expected a number from " + Num(lo) + " to " + Num(hi) + ", got " +
                                       (v.is_number() ? v.dump() : JsonTypeName(v)));
      return false;
    }
    out = v.get<float>();
    return true;
  }

  PartDesc Part(const json& j, const std::string& path, uint32_t index) {
    PartDesc p;
    p.seed = 0x9E3779B9u * (index + 1);
    if (!j.contains("wave")) {
      ctx_.Error(path, "missing \"wave\" (sine, square, triangle, saw or noise)");
    } else {
      const json& w = j["wave"];
      if (w == "sine") p.wave = Wave::Sine;
      else if (w == "square") p.wave = Wave::Square;
      else if (w == "triangle") p.wave = Wave::Triangle;
      else if (w == "saw") p.wave = Wave::Saw;
      else if (w == "noise") p.wave = Wave::Noise;
      else ctx_.Error(path + ".wave", "expected sine, square, triangle, saw or noise, got " + JsonTypeName(w));
    }
    if (!j.contains("frequency") && p.wave != Wave::Noise) ctx_.Error(path, "missing \"frequency\" (Hz)");
    if (p.wave == Wave::Noise) p.frequency = 0;
    Number(j, "frequency", path, p.frequency, 1, 20000);
    Number(j, "frequencyEnd", path, p.frequencyEnd, 1, 20000);
    if (j.contains("sweep")) {
      const json& s = j["sweep"];
      if (s == "linear") p.sweep = Sweep::Linear;
      else if (s == "exponential") p.sweep = Sweep::Exponential;
      else ctx_.Error(path + ".sweep", "expected \"linear\" or \"exponential\", got " + JsonTypeName(s));
      if (!j.contains("frequencyEnd")) ctx_.Error(path + ".sweep", "a sweep needs \"frequencyEnd\"");
    }
    Number(j, "start", path, p.start, 0, kMaxSeconds);
    Number(j, "duration", path, p.duration, 0, kMaxSeconds);
    Number(j, "volume", path, p.volume, 0, 1);
    Number(j, "duty", path, p.duty, 0.01f, 0.99f);
    if (j.contains("seed")) {
      if (j["seed"].is_number_unsigned()) p.seed = j["seed"].get<uint32_t>();
      else ctx_.Error(path + ".seed", "expected a whole number of at least 0, got " + JsonTypeName(j["seed"]));
    }
    if (j.contains("envelope")) {
      const json& e = j["envelope"];
      std::string ep = path + ".envelope";
      if (!e.is_object()) {
        ctx_.Error(ep, "expected {\"attack\", \"decay\", \"sustain\", \"release\"}, got " + JsonTypeName(e));
      } else {
        for (auto& [k, v] : e.items())
          if (!IsCommentKey(k) && k != "attack" && k != "decay" && k != "sustain" && k != "release")
            ctx_.Error(ep + "." + k, "unknown key of an envelope");
        Number(e, "attack", ep, p.envelope.attack, 0, kMaxSeconds);
        Number(e, "decay", ep, p.envelope.decay, 0, kMaxSeconds);
        Number(e, "sustain", ep, p.envelope.sustain, 0, 1);
        Number(e, "release", ep, p.envelope.release, 0, kMaxSeconds);
      }
    }
    return p;
  }

  // Adds one part to the mix. The envelope is laid over the part's samples so that its last sample is exactly 0
  // whenever there is a release: sounds end without a click.
  static void Render(const PartDesc& p, int rate, std::vector<float>& mix) {
    const size_t first = static_cast<size_t>(std::lround(static_cast<double>(p.start) * rate));
    const size_t count = static_cast<size_t>(std::lround(static_cast<double>(p.duration) * rate));
    if (count == 0 || first >= mix.size()) return;
    const size_t n = std::min(count, mix.size() - first);
    const double span = count > 1 ? static_cast<double>(count - 1) / rate : 0.0;  // time of the last sample
    const Envelope& env = p.envelope;
    const double release = env.release >= 0 ? env.release : std::min(0.01, span / 4);
    const double releaseAt = std::max(0.0, span - release);
    auto shape = [&](double t) {
      if (t < env.attack) return t / env.attack;
      if (t < env.attack + env.decay) return 1.0 - (1.0 - env.sustain) * (t - env.attack) / env.decay;
      return static_cast<double>(env.sustain);
    };
    const double releaseLevel = shape(releaseAt);
    uint32_t noise = p.seed ? p.seed : 1;
    double noiseValue = 0;
    auto nextNoise = [&] {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      return static_cast<double>(noise) / 2147483647.5 - 1.0;
    };
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / rate;
      const double u = span > 0 ? t / span : 0;
      double f = p.frequency;
      if (p.frequencyEnd > 0) {
        f = p.sweep == Sweep::Exponential ? p.frequency * std::pow(p.frequencyEnd / p.frequency, u)
                                          : p.frequency + (p.frequencyEnd - p.frequency) * u;
      }
      const double x = phase - std::floor(phase);
      double v = 0;
      switch (p.wave) {
        case Wave::Sine: v = std::sin(2.0 * 3.14159265358979323846 * x); break;
        case Wave::Square: v = x < p.duty ? 1.0 : -1.0; break;
        case Wave::Triangle: v = 1.0 - 4.0 * std::abs(std::fmod(x + 0.25, 1.0) - 0.5); break;
        case Wave::Saw: v = 2.0 * std::fmod(x + 0.5, 1.0) - 1.0; break;
        case Wave::Noise:
          // With a frequency the noise holds each value for one cycle: a pitched, gritty noise.
          if (f <= 0 || i == 0 || std::floor(phase) != std::floor(phase - f / rate)) noiseValue = nextNoise();
          v = noiseValue;
          break;
      }
      const double a = release > 0 && t >= releaseAt ? releaseLevel * std::max(0.0, (span - t) / release) : shape(t);
      mix[first + i] += static_cast<float>(v * a * p.volume);
      phase += f / rate;
    }
  }

  CompileContext& ctx_;
};

uint32_t U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::shared_ptr<AudioClip> SynthesizeAudioClip(const json& doc, const std::string& file,
                                               std::vector<std::string>& errors, bool renderNow) {
  CompileContext ctx(file, Registry::Global(), nullptr, nullptr);
  auto clip = Synth(ctx).Run(doc, file);
  errors.insert(errors.end(), ctx.errors().begin(), ctx.errors().end());
  if (!ctx.ok()) return nullptr;
  if (clip && renderNow) clip->Render();
  return clip;
}

std::shared_ptr<AudioClip> SynthesizeAudioClipText(std::string_view text, const std::string& file,
                                                   std::vector<std::string>& errors, bool renderNow) {
  json doc;
  std::string reason;
  if (!ParseJsonText(text, doc, reason)) {
    errors.push_back(file + ": $: " + reason);
    return nullptr;
  }
  return SynthesizeAudioClip(doc, file, errors, renderNow);
}

void AudioClip::ReadPending(bool warn) const {
  auto read = std::move(pendingRead_);
  pendingRead_ = nullptr;
  std::vector<std::string> problems;
  // Clips are made by the loaders (never const) and only shared as const, so filling one in place is sound.
  read(const_cast<AudioClip&>(*this), problems);
  readErrors_ = std::move(problems);
  if (warn)
    for (const std::string& e : readErrors_) Log::Warning(e + " (the sound is silent)");
}

const std::vector<std::string>& AudioClip::ReadDescription() const {
  if (pendingRead_) ReadPending(false);
  return readErrors_;
}

std::shared_ptr<AudioClip> DecodeWav(std::string_view bytes, const std::string& file, std::vector<std::string>& errors) {
  auto fail = [&](const std::string& why) {
    errors.push_back(file + ": " + why);
    return nullptr;
  };
  const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
    return fail("not a RIFF WAVE file");
  int format = -1, channels = 0, rate = 0, bits = 0;
  const unsigned char* data = nullptr;
  size_t dataSize = 0;
  for (size_t at = 12; at + 8 <= size;) {
    uint32_t len = U32(d + at + 4);
    const unsigned char* body = d + at + 8;
    size_t avail = size - at - 8;
    if (std::memcmp(d + at, "fmt ", 4) == 0) {
      if (len < 16 || avail < 16) return fail("the fmt chunk is truncated");
      format = U16(body);
      channels = U16(body + 2);
      rate = static_cast<int>(U32(body + 4));
      bits = U16(body + 14);
      if (format == 0xFFFE && len >= 26 && avail >= 26) format = U16(body + 24);  // WAVE_FORMAT_EXTENSIBLE
    } else if (std::memcmp(d + at, "data", 4) == 0) {
      data = body;
      dataSize = std::min<size_t>(len, avail);  // a file cut short keeps what it has
    }
    at += 8 + static_cast<size_t>(len) + (len & 1);
  }
  if (format < 0) return fail("no fmt chunk");
  if (!data) return fail("no data chunk");
  if (channels < 1 || rate < 1000 || rate > 384000) return fail("unsupported channel count or sample rate");
  bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  bool flt = format == 3 && bits == 32;
  if (!pcm && !flt)
    return fail("unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) +
                " bits (PCM 8/16/24/32 or 32-bit float)");
  const size_t width = static_cast<size_t>(bits / 8);
  const size_t frames = dataSize / (width * static_cast<size_t>(channels));
  auto sample = [&](size_t frame, int ch) -> float {
    const unsigned char* p = data + (frame * static_cast<size_t>(channels) + static_cast<size_t>(ch)) * width;
    if (flt) {
      float f;
      std::memcpy(&f, p, 4);
      return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
    }
    switch (bits) {
      case 8: return (p[0] - 128) / 128.0f;
      case 16: return static_cast<int16_t>(U16(p)) / 32768.0f;
      case 24: {
        uint32_t u = static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 24;
        return static_cast<float>(static_cast<int32_t>(u) >> 8) / 8388608.0f;
      }
      default: return static_cast<float>(static_cast<int32_t>(U32(p))) / 2147483648.0f;
    }
  };
  auto clip = std::make_shared<AudioClip>();
  clip->path = file;
  clip->SetFormat(rate, channels == 2 ? 2 : 1);
  clip->samples.resize(frames * static_cast<size_t>(clip->channels()));
  for (size_t f = 0; f < frames; ++f) {
    if (channels == 2) {
      clip->samples[f * 2] = static_cast<int16_t>(std::lround(sample(f, 0) * 32767.0f));
      clip->samples[f * 2 + 1] = static_cast<int16_t>(std::lround(sample(f, 1) * 32767.0f));
    } else {
      float sum = 0;
      for (int c = 0; c < channels; ++c) sum += sample(f, c);
      clip->samples[f] = static_cast<int16_t>(std::lround(std::clamp(sum / channels, -1.0f, 1.0f) * 32767.0f));
    }
  }
  return clip;
}

std::shared_ptr<AudioClip> LoadAudioClipFile(const fs::path& file, const std::string& rel,
                                             std::vector<std::string>& errors) {
  std::string bytes;
  if (!ReadFileText(file, bytes)) {
    errors.push_back(rel + ": cannot be read");
    return nullptr;
  }
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".wav") return DecodeWav(bytes, rel, errors);
  // Checked now, rendered when first played: a silent run never pays for the sounds it does not mix.
  if (ext == ".json") {
    auto clip = std::make_shared<AudioClip>();
    clip->path = rel;
    clip->SetPendingRead([text = std::move(bytes), rel](AudioClip& self, std::vector<std::string>& problems) {
      auto described = SynthesizeAudioClipText(text, rel, problems, /*renderNow=*/false);
      if (!described) return;
      self = std::move(*described);
      self.path = rel;
    });
    return clip;
  }
  errors.push_back(rel + ": sounds are .json descriptions or .wav files");
  return nullptr;
}

}  // namespace qr
