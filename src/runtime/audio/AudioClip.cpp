/*
 * Turns sound files into 16-bit clips: WAV bytes are decoded at load, while JSON descriptions are
 * synthesised in two delayed steps. LoadAudioClipFile keeps the JSON text in a pending read, which
 * later passes through SynthesizeAudioClipText. There Synth checks the parts, settles the length
 * and leaves a second closure that mixes the samples when Render() is called on the clip. Problems
 * are gathered as strings, and a description with errors yields no clip.
 */
#include "runtime/audio/AudioClip.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "runtime/Codec.h"
#include "runtime/Log.h"

namespace qr {
namespace fs = std::filesystem;

namespace {

constexpr int kDefaultRate = 44100;
// Longest sound a description may ask for: these are effects and jingles, and a typo (60 instead of 0.6) should
// be an error, not a minute of memory.
constexpr float kMaxSeconds = 30;
// What one sound may cost to make: its parts, and the seconds of tone they add up to. Synthesis runs when a sound is
// first mixed, in the middle of play.
constexpr size_t kMaxParts = 32;
constexpr float kMaxPartSeconds = 60;

const DataFileKind kSoundFile{"a sound description"};

enum class Wave { Sine, Square, Triangle, Saw, Noise };
enum class Sweep { Linear, Exponential };

// Attack, decay and release are in seconds; sustain is a level from 0 to 1.
struct Envelope {
  float attack = 0.005f, decay = 0, sustain = 1, release = -1;  // release < 0: the default, see Render()
};

// One layer as written; -1 marks what the file left out.
struct PartDesc {
  Wave wave = Wave::Sine;
  float frequency = -1;
  float frequencyEnd = -1;  // < 0: no sweep
  Sweep sweep = Sweep::Linear;
  float start = 0;
  float duration = -1;  // < 0: to the end of the clip
  float volume = 1;
  float duty = 0.5f;
  uint32_t seed = 0;
  Envelope envelope;
};

// The whole file: the sound's own keys, and either "parts" or the keys of its one part.
struct SoundDesc : PartDesc {
  int sampleRate = kDefaultRate;
  // The top-level "volume" and "duration" keys fill these two fields, so the inherited part fields
  // of the same meaning keep their defaults.
  float soundVolume = 1;
  float soundDuration = -1;
  std::vector<PartDesc> parts;
};

// Numbers in messages as the author would write them (0.3, not 0.30000001192092896).
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Keys refused at the top level beside "parts". "volume" and "duration" are not listed because
// there they apply to the whole sound.
const char* const kPartKeys[] = {"wave", "frequency", "frequencyEnd", "sweep", "start", "duty", "seed", "envelope"};

// Shared by both records, so a one-part sound accepts the same keys and ranges at the top level as
// an entry of "parts".
template <class R>
void PartFields(RecordBuilder<R>& b) {
  b.Field("wave", &R::wave)
      .Field("frequency", &R::frequency)
      .Range(1, 20000)
      .Field("frequencyEnd", &R::frequencyEnd)
      .Range(1, 20000)
      .Field("sweep", &R::sweep)
      .Field("start", &R::start)
      .Range(0, kMaxSeconds)
      .Field("duty", &R::duty)
      .Range(0.01, 0.99)
      .Field("seed", &R::seed)
      .Field("envelope", &R::envelope);
}

class Synth {
 public:
  explicit Synth(CompileContext& ctx) : ctx_(ctx) {}

  std::shared_ptr<AudioClip> Run(const Json& doc, const SoundDesc& desc, const std::string& file) {
    const bool layered = doc.contains("parts");
    std::vector<PartDesc> parts;
    if (layered) {
      for (const char* k : kPartKeys)
        if (doc.contains(k)) ctx_.Error(std::string("$.") + k, std::string("with \"parts\" every part carries its own \"") + k + "\"");
      for (size_t i = 0; i < desc.parts.size(); ++i) {
        parts.push_back(desc.parts[i]);
        // The raw JSON goes along because Check() must tell an omitted key from one written with
        // the default value.
        Check(doc["parts"][i], "$.parts[" + std::to_string(i) + "]", parts.back());
      }
    } else {
      PartDesc one = desc;
      // "duration" and "volume" at the top are the whole sound's; the one part takes the rest.
      one.duration = -1;
      one.volume = 1;
      Check(doc, "$", one);
      parts.push_back(one);
    }

    float duration = desc.soundDuration;
    // The clip lasts as long as asked, or until its last part ends.
    float end = 0, toneSeconds = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      PartDesc& p = parts[i];
      if (p.duration < 0) {
        if (duration < 0) {
          ctx_.Error(layered ? "$.parts[" + std::to_string(i) + "]" : "$",
                     "missing \"duration\" (give it here or for the whole sound)");
          continue;
        }
        // In a 0.5 s sound, a part starting at 0.2 gets 0.3 s. One starting at 0.6 gets 0 s, but
        // its end of 0.6 then fails the length check below.
        p.duration = std::max(0.0f, duration - p.start);
      }
      end = std::max(end, p.start + p.duration);
      // Overlapping parts count in full, since each costs its own rendering: three 25 s parts
      // starting together make 75 s and exceed the limit of 60.
      toneSeconds += p.duration;
    }
    // The small tolerance absorbs float rounding in start + duration.
    if (duration >= 0 && end > duration + 1e-6f)
      ctx_.Error("$.duration", "the sound is " + Num(duration) + " s long but a part ends at " +
                                   Num(end) + " s");
    if (toneSeconds > kMaxPartSeconds)
      ctx_.Error(layered ? "$.parts" : "$", "the parts add up to " + Num(toneSeconds) + " s of tone; at most " +
                                                Num(kMaxPartSeconds) + " s");
    if (duration < 0) duration = end;
    // The checks above record errors and carry on, so the author sees them together; this is where
    // a bad description stops.
    if (!ctx_.ok()) return nullptr;

    auto clip = std::make_shared<AudioClip>();
    clip->path = file;
    const int rate = desc.sampleRate;
    const float volume = desc.soundVolume;
    clip->SetFormat(rate, 1);
    // A 0.3 s sound at 44100 Hz gets 13230 samples.
    const size_t n = static_cast<size_t>(std::lround(static_cast<double>(duration) * rate));
    // Captures copies, because desc and this Synth may be gone when the closure runs.
    clip->SetPendingRender(n, [parts, rate, n, volume](std::vector<int16_t>& samples) {
      std::vector<float> mix(n, 0.0f);
      for (const PartDesc& p : parts) Render(p, rate, mix);
      samples.resize(n);
      for (size_t i = 0; i < n; ++i) {
        // Layers add up, so two full-scale parts can reach 2.0; without the clamp the value would
        // not fit in 16 bits.
        float v = std::clamp(mix[i] * volume, -1.0f, 1.0f);
        samples[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
      }
    });
    return clip;
  }

 private:
  // What a part's keys mean together; the keys themselves were checked as they were read.
  void Check(const Json& j, const std::string& path, PartDesc& p) {
    if (!j.contains("wave")) ctx_.Error(path, "missing \"wave\" (sine, square, triangle, saw or noise)");
    if (p.wave == Wave::Noise) {
      // Frequency 0 makes Render() draw a new noise value for each sample.
      if (p.frequency < 0) p.frequency = 0;
    } else if (p.frequency < 0 && j.contains("wave")) {
      // Skipped when "wave" is missing too, so that mistake gives one error instead of two.
      ctx_.Error(path, "missing \"frequency\" (Hz)");
    }
    if (j.contains("sweep") && !j.contains("frequencyEnd")) ctx_.Error(path + ".sweep", "a sweep needs \"frequencyEnd\"");
    // Parts are numbered so that two noise parts without a seed still differ.
    if (!j.contains("seed")) p.seed = 0x9E3779B9u * static_cast<uint32_t>(partIndex_ + 1);
    ++partIndex_;
  }

  // Adds one part to the mix. The envelope is laid over the part's samples so that its last sample is exactly 0
  // whenever there is a release: sounds end without a click.
  static void Render(const PartDesc& p, int rate, std::vector<float>& mix) {
    const size_t first = static_cast<size_t>(std::lround(static_cast<double>(p.start) * rate));
    const size_t count = static_cast<size_t>(std::lround(static_cast<double>(p.duration) * rate));
    if (count == 0 || first >= mix.size()) return;
    // Rounding start and duration separately can put the part's end a sample past the mix, so the
    // write is cut there. The envelope below still uses the full count.
    const size_t n = std::min(count, mix.size() - first);
    const double span = count > 1 ? static_cast<double>(count - 1) / rate : 0.0;  // time of the last sample
    const Envelope& env = p.envelope;
    // The default release is 10 ms, or a quarter of a short part: a span of 0.02 s gives 0.005 s.
    const double release = env.release >= 0 ? env.release : std::min(0.01, span / 4);
    const double releaseAt = std::max(0.0, span - release);
    // Level before the release. With attack 0.1, decay 0.2 and sustain 0.5, t = 0.2 gives 1 - 0.5
    // * 0.1 / 0.2 = 0.75. A zero attack or decay fails its strict comparison, so neither division
    // sees a zero.
    auto shape = [&](double t) {
      if (t < env.attack) return t / env.attack;
      if (t < env.attack + env.decay) return 1.0 - (1.0 - env.sustain) * (t - env.attack) / env.decay;
      return static_cast<double>(env.sustain);
    };
    // The release falls from the level reached at its start, so it joins without a jump even when
    // it begins during the attack.
    const double releaseLevel = shape(releaseAt);
    // The xorshift steps below would turn a zero state into zero forever.
    uint32_t noise = p.seed ? p.seed : 1;
    double noiseValue = 0;
    auto nextNoise = [&] {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      // Half of the largest 32-bit value is the divisor, so the result spans about -1 to 1.
      return static_cast<double>(noise) / 2147483647.5 - 1.0;
    };
    // Counts cycles and grows by f / rate per sample. Summing it up, rather than using f * t,
    // keeps the wave continuous while the frequency sweeps.
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / rate;
      const double u = span > 0 ? t / span : 0;
      double f = p.frequency;
      if (p.frequencyEnd > 0) {
        // Halfway from 200 to 800 Hz the exponential sweep is at 400 (equal ratios) and the linear
        // one at 500 (equal steps).
        f = p.sweep == Sweep::Exponential ? p.frequency * std::pow(p.frequencyEnd / p.frequency, u)
                                          : p.frequency + (p.frequencyEnd - p.frequency) * u;
      }
      const double x = phase - std::floor(phase);
      double v = 0;
      switch (p.wave) {
        case Wave::Sine: v = std::sin(2.0 * 3.14159265358979323846 * x); break;
        case Wave::Square: v = x < p.duty ? 1.0 : -1.0; break;
        // The shift by a quarter cycle starts the wave at 0: x = 0, 0.25, 0.5, 0.75 gives 0, 1, 0,
        // -1.
        case Wave::Triangle: v = 1.0 - 4.0 * std::abs(std::fmod(x + 0.25, 1.0) - 0.5); break;
        // Starts at 0, climbs towards 1 and jumps to -1 at x = 0.5.
        case Wave::Saw: v = 2.0 * std::fmod(x + 0.5, 1.0) - 1.0; break;
        case Wave::Noise:
          // With a frequency the noise holds each value for one cycle: a pitched, gritty noise.
          if (f <= 0 || i == 0 || std::floor(phase) != std::floor(phase - f / rate)) noiseValue = nextNoise();
          v = noiseValue;
          break;
      }
      // A release of 0 stays on the plain shape and avoids the division.
      const double a = release > 0 && t >= releaseAt ? releaseLevel * std::max(0.0, (span - t) / release) : shape(t);
      mix[first + i] += static_cast<float>(v * a * p.volume);
      phase += f / rate;
    }
  }

  CompileContext& ctx_;
  int partIndex_ = 0;
};

// Little-endian reads that work at any alignment. The cast on the top byte keeps the shift out of
// the sign bit of int.
uint32_t U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// The ranges here exclude -1, so a frequency, duration or release that is still negative after
// reading means the key was left out.
void RegisterAudioRecords(Registry& r) {
  r.Enum<Wave>("Wave", {{"sine", Wave::Sine},
                        {"square", Wave::Square},
                        {"triangle", Wave::Triangle},
                        {"saw", Wave::Saw},
                        {"noise", Wave::Noise}});
  r.Enum<Sweep>("Sweep", {{"linear", Sweep::Linear}, {"exponential", Sweep::Exponential}});
  r.Record<Envelope>("an envelope")
      .Field("attack", &Envelope::attack)
      .Range(0, kMaxSeconds)
      .Field("decay", &Envelope::decay)
      .Range(0, kMaxSeconds)
      .Field("sustain", &Envelope::sustain)
      .Range(0, 1)
      .Field("release", &Envelope::release)
      .Range(0, kMaxSeconds);
  auto part = r.Record<PartDesc>("a sound part");
  PartFields(part);
  part.Field("duration", &PartDesc::duration).Range(0, kMaxSeconds).Field("volume", &PartDesc::volume).Range(0, 1);
  auto sound = r.Record<SoundDesc>("a sound description");
  PartFields(sound);
  sound.Field("sampleRate", &SoundDesc::sampleRate)
      .Range(8000, 96000)
      .Field("volume", &SoundDesc::soundVolume)
      .Range(0, 1)
      .Field("duration", &SoundDesc::soundDuration)
      .Range(0, kMaxSeconds)
      .Field("parts", &SoundDesc::parts)
      .Items(1, kMaxParts);
}

std::shared_ptr<AudioClip> SynthesizeAudioClipText(std::string_view text, const std::string& file,
                                                   const Registry& registry, std::vector<std::string>& errors,
                                                   bool renderNow) {
  CompileContext ctx(file, registry, nullptr, nullptr);
  Json doc;
  int format = 0;
  SoundDesc desc;
  std::shared_ptr<AudioClip> clip;
  if (OpenDataFile(text, kSoundFile, ctx, doc, format) && ReadRecord(doc, "$", ctx, desc))
    clip = Synth(ctx).Run(doc, desc, file);
  // Copied before the test below, so the caller gets the reasons along with the null result.
  errors.insert(errors.end(), ctx.errors().begin(), ctx.errors().end());
  if (!ctx.ok()) return nullptr;
  if (clip && renderNow) clip->Render();
  return clip;
}

void AudioClip::ReadPending(bool warn) const {
  // The closure assigns a whole new clip over this one, pendingRead_ included, so it must run from
  // a local or it would destroy itself while running. Clearing the member also stops the accessors
  // from starting the read again.
  auto read = std::move(pendingRead_);
  pendingRead_ = nullptr;
  std::vector<std::string> problems;
  // Clips are made by the loaders (never const) and only shared as const, so filling one in place is sound.
  read(const_cast<AudioClip&>(*this), problems);
  // Stored after the read, because that assignment replaces readErrors_ as well.
  readErrors_ = std::move(problems);
  if (warn)
    for (const std::string& e : readErrors_) Log::Warning(e + " (the sound is silent)");
}

const std::vector<std::string>& AudioClip::ReadDescription() const {
  // No warnings here: the caller receives the problems instead.
  if (pendingRead_) ReadPending(false);
  return readErrors_;
}

// Walks the chunks to collect the format and the data range, validates them together, then
// converts through floats in -1 to 1. Checking after the walk means the two chunks may come in
// either order.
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
      // The extensible form keeps the real format code at the start of its sub-format field, 24
      // bytes into the chunk.
      if (format == 0xFFFE && len >= 26 && avail >= 26) format = U16(body + 24);  // WAVE_FORMAT_EXTENSIBLE
    } else if (std::memcmp(d + at, "data", 4) == 0) {
      data = body;
      dataSize = std::min<size_t>(len, avail);  // a file cut short keeps what it has
    }
    // Chunks are padded to an even length: a 5-byte body advances by 8 + 5 + 1 = 14.
    at += 8 + static_cast<size_t>(len) + (len & 1);
  }
  if (format < 0) return fail("no fmt chunk");
  if (!data) return fail("no data chunk");
  // A rate too big for int turns negative and is caught here, and ruling out 0 channels protects
  // the division below.
  if (channels < 1 || rate < 1000 || rate > 384000) return fail("unsupported channel count or sample rate");
  bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  bool flt = format == 3 && bits == 32;
  if (!pcm && !flt)
    return fail("unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) +
                " bits (PCM 8/16/24/32 or 32-bit float)");
  const size_t width = static_cast<size_t>(bits / 8);
  // Rounds down to whole frames: 10 bytes of 16-bit stereo make 2 frames and the last 2 bytes are
  // ignored.
  const size_t frames = dataSize / (width * static_cast<size_t>(channels));
  auto sample = [&](size_t frame, int ch) -> float {
    const unsigned char* p = data + (frame * static_cast<size_t>(channels) + static_cast<size_t>(ch)) * width;
    if (flt) {
      float f;
      std::memcpy(&f, p, 4);
      // Clamping would let NaN through to lround, so non-finite values become silence.
      return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
    }
    switch (bits) {
      // 8-bit WAV samples are unsigned with silence at 128, unlike the wider formats.
      case 8: return (p[0] - 128) / 128.0f;
      case 16: return static_cast<int16_t>(U16(p)) / 32768.0f;
      case 24: {
        // The three bytes fill the top of the word so that the shift back down carries the sign:
        // FF FF FF becomes -1.
        uint32_t u = static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 24;
        return static_cast<float>(static_cast<int32_t>(u) >> 8) / 8388608.0f;
      }
      default: return static_cast<float>(static_cast<int32_t>(U32(p))) / 2147483648.0f;
    }
  };
  auto clip = std::make_shared<AudioClip>();
  clip->path = file;
  // Has to precede the resize, which takes its channel count from the clip.
  clip->SetFormat(rate, channels == 2 ? 2 : 1);
  clip->samples.resize(frames * static_cast<size_t>(clip->channels()));
  for (size_t f = 0; f < frames; ++f) {
    if (channels == 2) {
      clip->samples[f * 2] = static_cast<int16_t>(std::lround(sample(f, 0) * 32767.0f));
      clip->samples[f * 2 + 1] = static_cast<int16_t>(std::lround(sample(f, 1) * 32767.0f));
    } else {
      float sum = 0;
      for (int c = 0; c < channels; ++c) sum += sample(f, c);
      // The average keeps the level in range: channels at 0.9, 0.3 and 0 give 0.4.
      clip->samples[f] = static_cast<int16_t>(std::lround(std::clamp(sum / channels, -1.0f, 1.0f) * 32767.0f));
    }
  }
  return clip;
}

std::shared_ptr<AudioClip> LoadAudioClipFile(const fs::path& file, const std::string& rel, const Registry& registry,
                                             std::vector<std::string>& errors) {
  std::string bytes;
  if (!ReadFileText(file, bytes)) {
    errors.push_back(rel + ": cannot be read");
    return nullptr;
  }
  std::string ext = file.extension().string();
  // Lower-casing lets ".WAV" match too; the unsigned char parameter keeps negative values away
  // from tolower.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".wav") return DecodeWav(bytes, rel, errors);
  // Checked now, rendered when first played: a silent run never pays for the sounds it does not mix.
  if (ext == ".json") {
    auto clip = std::make_shared<AudioClip>();
    clip->path = rel;
    clip->SetPendingRead([text = std::move(bytes), rel, &registry](AudioClip& self, std::vector<std::string>& problems) {
      auto described = SynthesizeAudioClipText(text, rel, registry, problems, /*renderNow=*/false);
      // The clip then keeps its default format and no samples, which plays as silence.
      if (!described) return;
      // Brings over the pending render too, so the samples are still unmade after the read.
      self = std::move(*described);
      self.path = rel;
    });
    return clip;
  }
  errors.push_back(rel + ": sounds are .json descriptions or .wav files");
  return nullptr;
}

}  // namespace qr
