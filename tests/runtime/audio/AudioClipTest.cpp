// Sounds from descriptions and WAV files: lengths, pitch, envelopes, layering, and the errors of bad files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/audio/AudioTestSupport.h"
#include "support/TestSupport.h"

using namespace qr;
using audio_test::Synth;
using audio_test::ZeroCrossings;

namespace {

// Builds sounds from JSON descriptions and from hand-made WAV bytes, measures the samples, and
// compares the error text of bad input word for word. Two parameterized suites run tables of
// cases, one for the length of good descriptions and one for the errors of bad ones. Single tests
// cover pitch, envelope, layering and noise, the WAV decoder and the shipped files. The last test
// writes its own data folder to show at which call a description is read, rendered and reported.
struct SynthCase {
  const char* name;
  const char* json;
  int sampleRate;
  size_t frames;
};
// ctest shows a case by its name, not by its bytes.
void PrintTo(const SynthCase& c, std::ostream* os) { *os << c.name; }

class SynthLengths : public ::testing::TestWithParam<SynthCase> {};

TEST_P(SynthLengths, SampleCountFollowsDurationAndRate) {
  auto c = Synth(GetParam().json);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->sampleRate(), GetParam().sampleRate);
  EXPECT_EQ(c->channels(), 1);
  EXPECT_EQ(c->frames(), GetParam().frames);
}

// In partsSetTheLength the last part ends at 0.2 + 0.05 = 0.25 s, which is 11025 frames. In
// partsFillTheDuration the parts carry no duration of their own, and the sound's 0.3 s gives
// 13230.
INSTANTIATE_TEST_SUITE_P(
    Cases, SynthLengths,
    ::testing::Values(
        SynthCase{"oneTone", R"({"format":1,"wave":"sine","frequency":440,"duration":0.5})", 44100, 22050},
        SynthCase{"ownRate", R"({"format":1,"sampleRate":22050,"wave":"square","frequency":200,"duration":0.1})",
                  22050, 2205},
        // Without a clip duration the sound lasts until its last part ends.
        SynthCase{"partsSetTheLength", R"({"format":1,"parts":[
            {"wave":"saw","frequency":300,"duration":0.1},
            {"wave":"triangle","frequency":600,"start":0.2,"duration":0.05}]})", 44100, 11025},
        SynthCase{"partsFillTheDuration", R"({"format":1,"duration":0.3,"parts":[
            {"wave":"noise","start":0.1},{"wave":"sine","frequency":100}]})", 44100, 13230}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Synthesis, WavesHaveTheirPitch) {
  for (const char* wave : {"sine", "square", "triangle", "saw"}) {
    // Attack and release are 0 so that no fade at either end weakens the wave and disturbs the
    // count of crossings.
    auto c = Synth(std::string(R"({"format":1,"frequency":440,"duration":1,"envelope":{"attack":0,"release":0},"wave":")") +
                   wave + "\"}");
    ASSERT_TRUE(c);
    // 440 cycles cross zero twice each.
    EXPECT_NEAR(ZeroCrossings(c->samples, 100), 880, 4) << wave;
  }
}

TEST(Synthesis, SweepRisesAndEnvelopeStartsAndEndsSilent) {
  auto c = Synth(R"({"format":1,"wave":"sine","frequency":200,"frequencyEnd":800,"duration":1,
                     "envelope":{"attack":0.05,"decay":0.1,"sustain":0.5,"release":0.2}})");
  ASSERT_TRUE(c);
  const auto& s = c->samples;
  // A quarter of a second from each end. Comparing the two counts tests that the pitch rises
  // without fixing the shape of the sweep between 200 and 800 Hz.
  std::vector<int16_t> first(s.begin(), s.begin() + 11025), last(s.end() - 11025, s.end());
  EXPECT_LT(ZeroCrossings(first, 50), ZeroCrossings(last, 50));
  EXPECT_EQ(s.front(), 0);
  EXPECT_EQ(s.back(), 0);  // sounds end without a click
  // Sustain at half the peak: the middle is about half as loud as the loudest point of the attack.
  int16_t peak = 0, mid = 0;
  // The first 0.1 s contains the end of the 0.05 s attack, where the sound is loudest.
  for (size_t i = 0; i < 4410; ++i) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s[i])));
  // This slice runs from 0.5 to 0.55 s. Attack and decay are over at 0.15 s and the release takes
  // the last 0.2 s, so it holds sustain alone.
  for (size_t i = 22050; i < 22050 + 2205; ++i) mid = std::max<int16_t>(mid, static_cast<int16_t>(std::abs(s[i])));
  EXPECT_NEAR(static_cast<double>(mid) / peak, 0.5, 0.05);
}

TEST(Synthesis, DefaultEnvelopeEndsSilentAndLayersAdd) {
  // At a volume of 0.25 two equal layers have room to add up without reaching the sample limit,
  // which would flatten the sum and spoil the comparison.
  auto one = Synth(R"({"format":1,"wave":"square","frequency":100,"duration":0.2,"volume":0.25})");
  auto two = Synth(R"({"format":1,"volume":0.25,"parts":[
      {"wave":"square","frequency":100,"duration":0.2},{"wave":"square","frequency":100,"duration":0.2}]})");
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->samples.back(), 0);
  // Identical parts run in phase, so their amplitudes add and the RMS doubles; unrelated sounds
  // would grow by only about 1.4 times.
  EXPECT_NEAR(audio_test::Rms(two->samples), 2 * audio_test::Rms(one->samples), 2.0);
}

TEST(Synthesis, NoiseIsTheSameEveryRun) {
  const char* desc = R"({"format":1,"wave":"noise","duration":0.05,"seed":7})";
  // Two separate runs of one description. They match sample for sample only if the first leaves no
  // generator state behind that changes the second.
  auto a = Synth(desc), b = Synth(desc);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->samples, b->samples);
  // Rules out a match between two silent buffers.
  EXPECT_GT(audio_test::Rms(a->samples), 1000);
}

// The expected text leaves out the file name, which the test puts in front, so a case holds just
// the JSON path and the reason.
struct BadSound {
  const char* name;
  const char* json;
  const char* expected;
};
void PrintTo(const BadSound& c, std::ostream* os) { *os << c.name; }

class SoundLoadErrors : public ::testing::TestWithParam<BadSound> {};

TEST_P(SoundLoadErrors, NameFilePathAndReason) {
  std::vector<std::string> errors;
  EXPECT_FALSE(SynthesizeAudioClipText(GetParam().json, "sounds/test.json", testing_support::TestRegistry(), errors));
  // A bad description must give one error and no follow-on messages. The failure text checks for
  // an empty list first, because a wrong count includes zero and errors[0] would then not exist.
  ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(errors[0], std::string("sounds/test.json: ") + GetParam().expected);
}

// Several cases sit just beyond one limit while keeping within the others. The 33 short parts
// total 3.3 s, so it is their number that fails; the three 30 s parts are each allowed, but their
// sum of 90 s is over 60. In partPastTheEnd, 0.4 + 0.2 = 0.6 s overruns the 0.5 s sound. 4.4e4 is
// refused although its value is whole, because it is written as a float.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundLoadErrors,
    ::testing::Values(
        BadSound{"unknownWave", R"({"format":1,"wave":"pulse","frequency":440,"duration":1})",
                 "$.wave: expected one of the Wave values (sine, square, triangle, saw, noise), got \"pulse\""},
        BadSound{"noDuration", R"({"format":1,"wave":"sine","frequency":440})",
                 "$: missing \"duration\" (give it here or for the whole sound)"},
        BadSound{"inaudible", R"({"format":1,"wave":"sine","frequency":0,"duration":1})",
                 "$.frequency: expected a number from 1 to 20000, got 0"},
        BadSound{"partPastTheEnd", R"({"format":1,"duration":0.5,"parts":[{"wave":"sine","frequency":440,"start":0.4,"duration":0.2}]})",
                 "$.duration: the sound is 0.5 s long but a part ends at 0.6 s"},
        BadSound{"typoInEnvelope", R"({"format":1,"wave":"sine","frequency":440,"duration":1,"envelope":{"atack":0.1}})",
                 "$.envelope.atack: unknown key of an envelope"},
        BadSound{"partKeyBesideParts", R"({"format":1,"wave":"sine","parts":[{"wave":"sine","frequency":440,"duration":1}]})",
                 "$.wave: with \"parts\" every part carries its own \"wave\""},
        BadSound{"tooLong", R"({"format":1,"wave":"sine","frequency":440,"duration":600})",
                 "$.duration: expected a number from 0 to 30, got 600"},
        // What a sound may cost to make on its first play: a frozen first click otherwise.
        BadSound{"tooManyParts", R"({"format":1,"parts":[{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1},{"wave":"sine","frequency":440,"duration":0.1}]})",
                 "$.parts: expected 1 to 32 items, got 33"},
        BadSound{"tooMuchTone", R"({"format":1,"parts":[{"wave":"sine","frequency":440,"duration":30},{"wave":"sine","frequency":440,"duration":30},{"wave":"sine","frequency":440,"duration":30}]})",
                 "$.parts: the parts add up to 90 s of tone; at most 60 s"},
        BadSound{"sampleRateAsFloat", R"({"format":1,"wave":"sine","frequency":440,"duration":1,"sampleRate":4.4e4})",
                 "$.sampleRate: expected an integer, got the number 44000"}),
    [](const auto& info) { return std::string(info.param.name); });

// A minimal RIFF file around the given sample bytes.
std::string Wav(int format, int channels, int rate, int bits, const std::string& data) {
  // RIFF stores numbers with the low byte first whatever the host does: 44100 is 0xAC44 and
  // becomes 44 AC 00 00.
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  // After the rate come bytes per second and bytes per frame: 16-bit mono at 8000 Hz gives 16000
  // and 2.
  std::string fmt = u16(format) + u16(channels) + u32(rate) + u32(rate * channels * bits / 8) +
                    u16(channels * bits / 8) + u16(bits);
  // The 16 is the size of fmt: 2 + 2 + 4 + 4 + 2 + 2 bytes. RIFF pads chunks of odd length and no
  // padding is written here, so data must have an even length, as it does in the calls below.
  std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + "data" + u32(data.size()) + data;
  // The RIFF size counts from "WAVE" onward and leaves out the 8 bytes of tag and size before it.
  return "RIFF" + u32(body.size()) + body;
}

TEST(WavFiles, DecodeFormats) {
  std::vector<std::string> errors;
  // 16-bit mono: 0, 16384, -16384
  auto m16 = DecodeWav(Wav(1, 1, 8000, 16, std::string("\x00\x00\x00\x40\x00\xC0", 6)), "sounds/a.wav", errors);
  ASSERT_TRUE(m16);
  EXPECT_EQ(m16->samples, (std::vector<int16_t>{0, 16384, -16384}));
  EXPECT_EQ(m16->sampleRate(), 8000);
  // 8-bit stereo keeps both channels: (255, 0) is nearly full scale each way.
  auto s8 = DecodeWav(Wav(1, 2, 11025, 8, std::string("\xFF\x00\x80\x80", 4)), "sounds/b.wav", errors);
  ASSERT_TRUE(s8);
  EXPECT_EQ(s8->channels(), 2);
  EXPECT_EQ(s8->frames(), 2u);
  EXPECT_GT(s8->samples[0], 32000);
  EXPECT_LT(s8->samples[1], -32000);
  EXPECT_EQ(s8->samples[2], 0);
  // 32-bit float
  float f[2] = {0.5f, -1.0f};
  // Format 3 is IEEE float. The bytes are taken from memory as they lie, so the host has to be
  // little-endian like the file.
  auto fl = DecodeWav(Wav(3, 1, 44100, 32, std::string(reinterpret_cast<char*>(f), 8)), "sounds/c.wav", errors);
  ASSERT_TRUE(fl);
  // Full scale is 32767, as the exact value for -1.0 below shows, so 0.5 falls on 16383.5 and may
  // round either way.
  EXPECT_NEAR(fl->samples[0], 16384, 1);
  EXPECT_EQ(fl->samples[1], -32767);
  EXPECT_TRUE(errors.empty());
}

TEST(WavFiles, BrokenFilesNameTheFile) {
  struct Case {
    std::string bytes;
    const char* expected;
  };
  // Each input gets further than the one before. The last keeps 36 bytes, 12 of RIFF header and 24
  // of fmt chunk, so it ends just before the data chunk.
  const Case cases[] = {
      {"hello", "sounds/x.wav: not a RIFF WAVE file"},
      {Wav(2, 1, 8000, 4, "ab"), "sounds/x.wav: unsupported sample format 2 with 4 bits (PCM 8/16/24/32 or 32-bit float)"},
      {Wav(1, 1, 8000, 16, "").substr(0, 36), "sounds/x.wav: no data chunk"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    EXPECT_FALSE(DecodeWav(c.bytes, "sounds/x.wav", errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.expected);
  }
}

// Every sound shipped in data/sounds loads through the folders --validate walks.
TEST(ShippedSounds, AllLoad) {
  auto e = testing_support::MakeEngine();
  int files = 0;
  for (auto& kind : testing_support::TestRegistry().Folders()) {
    // The registry lists folders for other asset types as well, and those are passed over.
    if (kind.type != std::type_index(typeid(AudioClip))) continue;
    for (const std::string& rel : e->assets().FilesOf(kind)) {
      ++files;
      std::vector<std::string> errors;
      EXPECT_TRUE(e->assets().LoadAs(kind.type, rel, errors)) << rel;
      // Errors are added as failures without stopping, so one run names all the broken files.
      for (auto& err : errors) ADD_FAILURE() << err;
    }
  }
  // Without this floor the test would pass on an empty or misplaced folder, having loaded nothing.
  EXPECT_GE(files, 2);
}

// A bank names every sound and a run plays a few, so a description is read when first needed, not at load. A bad
// one then warns once and stays silent in play, while validation still names it.
TEST(SoundAssets, DescriptionsAreReadOnFirstUseAndValidationStillNamesTheirErrors) {
  auto dir = testing_support::TempDir("lazy-sounds");
  std::filesystem::create_directories(dir / "sounds");
  std::filesystem::copy_file(testing_support::DataDir() / "project.json", dir / "project.json");
  // The stream is a temporary that dies at the end of the statement, which closes the file before
  // the engine reads it.
  std::ofstream(dir / "sounds" / "good.json") << R"({"format":1,"sampleRate":22050,"wave":"sine","frequency":440,"duration":0.5})";
  std::ofstream(dir / "sounds" / "bad.json") << R"({"format":1,"wave":"pulse","frequency":440,"duration":1})";
  const std::string badError = "sounds/bad.json: $.wave: expected one of the Wave values (sine, square, triangle, saw, noise), got \"pulse\"";
  auto engine = testing_support::MakeEngine(dir);
  std::vector<std::string> errors;

  auto good = engine->assets().Load<AudioClip>("sounds/good.json", errors);
  ASSERT_TRUE(good);
  EXPECT_FALSE(good->rendered());
  // The rate and the length come from the description alone, so asking for them must not make
  // samples. Render does that, and 0.5 s x 22050 Hz gives the 11025 checked below.
  EXPECT_EQ(good->sampleRate(), 22050);
  EXPECT_FLOAT_EQ(good->length(), 0.5f);
  EXPECT_FALSE(good->rendered()) << "knowing its length does not make its samples";
  good->Render();
  EXPECT_EQ(good->samples.size(), 11025u);
  EXPECT_EQ(good->path, "sounds/good.json");

  auto bad = engine->assets().Load<AudioClip>("sounds/bad.json", errors);
  ASSERT_TRUE(bad);
  // The wrong wave name has not been noticed yet, because Load has not looked at the description.
  EXPECT_TRUE(errors.empty());
  {
    LogCapture log;
    // This is the first read of the description, so the capture has to be open by now. The frames
    // and Render calls after it must not add a second line.
    EXPECT_EQ(bad->length(), 0.0f);
    EXPECT_EQ(bad->frames(), 0u);
    bad->Render();
    EXPECT_TRUE(bad->samples.empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, badError + " (the sound is silent)"));
  }
  // Validation reads the same way and reports the file, whether or not play has read it already.
  EXPECT_FALSE(engine->assets().LoadAs(typeid(AudioClip), "sounds/bad.json", errors));
  EXPECT_EQ(errors, std::vector<std::string>{badError});
  // A new engine has not touched bad.json in play, which covers the other order. The list is
  // cleared because it still holds the first engine's error and the comparison expects a single
  // entry.
  auto fresh = testing_support::MakeEngine(dir);
  errors.clear();
  EXPECT_FALSE(fresh->assets().LoadAs(typeid(AudioClip), "sounds/bad.json", errors));
  EXPECT_EQ(errors, std::vector<std::string>{badError});
  std::filesystem::remove_all(dir);
}

}  // namespace
