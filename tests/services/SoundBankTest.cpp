// The sound bank: the shipped table, lookups, the pitch of each play, the warnings, and bank files with errors.
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SoundTestSupport.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/audio/AudioSource.h"
#include "services/SoundBank.h"
#include "services/SoundPlayer.h"
#include "support/TestSupport.h"

using namespace quill;
using qr::LogLevel;
using sound_test::Bank;
using sound_test::Clip;
using testing_support::MakeEngine;

namespace {

// Every identifier the game's own code plays, and the interface sounds scenes name by default.
const char* const kGameSoundIDs[] = {
    "ui_button_push", "ui_open_menu", "ui_close_menu", "ui_place_object", "ui_place_object_fail",
    "ui_remove_object", "ui_progress_fill", "ui_progress_complete", "ui_score_increase", "ui_score_count_bulb",
    "event_level_start", "event_level_transition", "event_reset_level", "event_reset_game", "event_game_pause",
    "event_game_unpause", "event_game_speed_increase", "event_game_speed_decrease", "event_game_over",
    "event_levelobject_appears", "event_toolcount_increase", "bulb_fall", "bulb_connection", "bulb_trampoline",
};

// Loads the shipped bank anew for each test through a default engine, so the tests below check the
// real data and not a bank built in code.
class ShippedBank : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = MakeEngine();
    std::vector<std::string> errors;
    bank = engine->assets().Load<SoundBank>("sounds/SoundBank.bank", errors);
    // Every load error is reported as a failure of its own before the fatal check on the bank, so
    // a broken table shows all its messages at once.
    for (auto& e : errors) ADD_FAILURE() << e;
    ASSERT_TRUE(bank);
  }
  // Members are destroyed in reverse order, so the bank is released before the engine whose assets
  // loaded it.
  std::unique_ptr<qr::Engine> engine;
  qr::Asset<SoundBank> bank;
};

TEST_F(ShippedBank, HoldsEveryIdentifierTheGamePlaysWithAClip) {
  for (const char* id : kGameSoundIDs) {
    // The lookup answers an unknown identifier with null. That check and the one on the clip are
    // fatal because the lines after them dereference both; length and volume are only expected, so
    // the loop goes on to the next identifier.
    const SoundBank::Entry* e = bank->FindSound(id);
    ASSERT_NE(e, nullptr) << id;
    ASSERT_TRUE(e->Sound) << id;
    EXPECT_GT(e->Sound->length(), 0.01f) << id;
    EXPECT_GT(e->Volume, 0.0f) << id;
  }
}

TEST_F(ShippedBank, NoTwoIdentifiersShareADescription) {
  std::set<std::string> ids, paths, texts;
  // A set's insert returns false in its second member when the value is already there. The three
  // sets thus catch a repeated identifier, two entries naming one file, and two files with
  // different names but equal text.
  for (const SoundBank::Entry& e : bank->Entries) {
    EXPECT_TRUE(ids.insert(e.SoundID).second) << "listed twice: " << e.SoundID;
    EXPECT_TRUE(paths.insert(e.Sound->path).second) << e.SoundID << " reuses " << e.Sound->path;
    // The clip's path is relative to the data directory, so it has to be joined to that before the
    // description can be read as plain text.
    std::ifstream in(engine->assets().dataDir() / e.Sound->path);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_TRUE(texts.insert(s.str()).second) << e.SoundID << " is a copy of another description";
  }
}

// ---- lookups and pitch --------------------------------------------------------------------------------------

TEST(SoundBankLookup, FirstOfDuplicatesWinsAndMatchingIsExact) {
  // Each entry gets a clip of its own, so comparing the Sound of a result shows which entry the
  // lookup chose. The two spelled "hit" stand first and last, with "Hit" between them.
  auto first = Clip(0.1f, 300), second = Clip(0.1f, 600);
  auto bank = Bank({{"hit", first}, {"Hit", Clip(0.1f, 500)}, {"hit", second}});
  ASSERT_NE(bank->FindSound("hit"), nullptr);
  EXPECT_EQ(bank->FindSound("hit")->Sound, first);
  EXPECT_NE(bank->FindSound("Hit")->Sound, first);
  // Nothing is trimmed or folded: a trailing space or another case makes a different identifier,
  // and the empty one matches no entry here.
  EXPECT_EQ(bank->FindSound("hit "), nullptr);
  EXPECT_EQ(bank->FindSound("HIT"), nullptr);
  EXPECT_EQ(bank->FindSound(""), nullptr);
}

TEST(SoundBankPitch, EachPlayDrawsWithinTheSpreadAndZeroSpreadIsExact) {
  auto engine = MakeEngine();
  // The values are identifier, clip, volume, pitch and spread. Pitch 1.0 with a spread of 0.1
  // allows 0.9 to 1.1; no clip is needed because only the pitch is drawn.
  SoundBank::Entry spread{"x", {}, 1, 1.0f, 0.1f};
  // Both start outside the possible range on the wrong side, so the first draw replaces both.
  float lo = 10, hi = -10;
  for (int i = 0; i < 4000; ++i) {
    float p = SoundBank::DrawPitch(spread, engine->random());
    // The small slack allows for float rounding at the two ends of the range.
    ASSERT_GE(p, 0.9f - 1e-6f);
    ASSERT_LE(p, 1.1f + 1e-6f);
    lo = std::min(lo, p);
    hi = std::max(hi, p);
  }
  // The bound leaves the lowest 0.005 of a range 0.2 wide, or 2.5 percent. If draws are spread
  // evenly, missing it 4000 times in a row has a chance of 0.975 to the power 4000, which is
  // practically nil.
  EXPECT_LT(lo, 0.905f) << "the spread reaches down to Pitch - PitchVariation";
  EXPECT_GT(hi, 1.095f) << "and up to Pitch + PitchVariation";
  SoundBank::Entry fixed{"y", {}, 1, 1.25f, 0};
  // Compared exactly, not approximately: without a spread the result must be Pitch itself,
  // whatever the random generator holds.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(SoundBank::DrawPitch(fixed, engine->random()), 1.25f);
}

// ---- playing on a source, through a player, as music ----------------------------------------------------------

class BankPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = MakeEngine();
    auto def = testing_support::CompileScene(*engine, R"({"format":1,"objects":[
      {"id":"src","components":[{"type":"AudioSource"}]},
      {"id":"pool","components":[{"type":"SoundPlayer"}]}]})");
    ASSERT_TRUE(engine->LoadSceneNow(def));
    // Only "src" has an AudioSource in the scene text. The search is done before any play, since
    // the sound player makes further sources of its own.
    source = engine->FindObjectOfType<qr::AudioSource>();
    player = engine->FindObjectOfType<SoundPlayer>();
    // Both entries have a spread of 0, so the tests can expect fixed pitches. Volume and pitch
    // differ from each other and between the entries, so a mix-up would show.
    bank = Bank({{"blip", blip, 0.4f, 1.5f, 0}, {"song", song, 0.7f, 0.8f, 0}});
  }
  std::unique_ptr<qr::Engine> engine;
  // Both pointers are borrowed from the loaded scene, which the engine holds; the fixture must not
  // delete them.
  qr::AudioSource* source = nullptr;
  SoundPlayer* player = nullptr;
  qr::Asset<qr::AudioClip> blip = Clip(0.2f, 880), song = Clip(1.0f, 220);
  qr::Asset<SoundBank> bank;
};

TEST_F(BankPlay, OnASourceSetsPitchAndVolumeAndOverlapsWhatPlays) {
  source->clip = song;
  source->Play();
  // Play has started one voice with the song, and the one-shot adds a second beside it. Pitch and
  // volume are written to the source itself, while its clip stays the song.
  bank->PlaySound("blip", source);
  EXPECT_FLOAT_EQ(source->pitch, 1.5f);
  EXPECT_FLOAT_EQ(source->volume, 0.4f);
  EXPECT_EQ(source->clip, song) << "a one-shot leaves the source's own clip alone";
  EXPECT_EQ(source->VoiceCount(), 2);
  bank->PlaySound("blip", source);
  // Playing the same sound again adds a third voice and does not restart the second.
  EXPECT_EQ(source->VoiceCount(), 3);
}

TEST_F(BankPlay, AsMusicReplacesTheClipAndLoops) {
  source->clip = blip;
  source->Play();
  bank->PlayMusic("song", source);
  EXPECT_EQ(source->clip, song);
  EXPECT_TRUE(source->loop);
  EXPECT_FLOAT_EQ(source->volume, 0.7f);
  EXPECT_FLOAT_EQ(source->pitch, 0.8f);
  EXPECT_EQ(source->VoiceCount(), 1) << "music replaces what Play started";
  // The song lasts 1 second, or 1.25 seconds if pitch 0.8 slows it. Only looping can keep it
  // playing after two.
  for (int i = 0; i < 100; ++i) engine->Frame();  // two seconds: past the clip's end
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(BankPlay, ThroughAPlayerPassesVolumeAndPitchWithoutPlacingTheSound) {
  bank->PlaySound("blip", static_cast<SoundPlayerBase*>(player));
  ASSERT_EQ(player->InstanceCount(), 1);
  qr::AudioSource* made = nullptr;
  // The player creates an AudioSource for its instance. With one instance made, it is the only
  // source besides the fixture's own.
  for (auto* s : engine->FindObjectsOfType<qr::AudioSource>())
    if (s != source) made = s;
  ASSERT_NE(made, nullptr);
  EXPECT_FLOAT_EQ(made->volume, 0.4f);
  EXPECT_FLOAT_EQ(made->pitch, 1.5f);
  // A blend of 0 means the sound is not positioned in space, so its loudness does not depend on
  // where the instance sits.
  EXPECT_FLOAT_EQ(made->spatialBlend, 0.0f);
  EXPECT_TRUE(made->isPlaying());
}

// One call with its expected warnings in logging order; an empty list means the call must log
// nothing. Without a target, a null source or player is passed.
struct WarningCase {
  const char* name;
  const char* id;
  bool withTarget;
  int call;  // 0 source, 1 player, 2 music
  std::vector<std::string> expected;
};

TEST_F(BankPlay, MissingEntriesAndTargetsLogTheirWarningsInOrder) {
  // The identifier and the target are checked independently: an unknown identifier with no target
  // gives two warnings, the missing entry first. Music uses wording of its own for both.
  const WarningCase cases[] = {
      {"unknown on a source", "nope", true, 0, {"nope not found in SoundBank!"}},
      {"known, no source", "blip", false, 0, {"blip AudioSource = NULL!"}},
      {"unknown, no source", "nope", false, 0, {"nope not found in SoundBank!", "nope AudioSource = NULL!"}},
      {"unknown through a player", "nope", true, 1, {"nope not found in SoundBank!"}},
      {"known, no player", "blip", false, 1, {"blip SoundPlayer = NULL!"}},
      {"unknown, no player", "nope", false, 1, {"nope not found in SoundBank!", "nope SoundPlayer = NULL!"}},
      {"unknown music", "nope", true, 2, {"nope Music not found in SoundBank!"}},
      {"music, no source", "song", false, 2, {"song Music AudioSource = NULL!"}},
      {"unknown music, no source", "nope", false, 2,
       {"nope Music not found in SoundBank!", "nope Music AudioSource = NULL!"}},
      {"known on a source", "blip", true, 0, {}},
  };
  for (const WarningCase& c : cases) {
    // A fresh capture for each case keeps the lines of the case before out of the comparison.
    qr::LogCapture log;
    // The conditional gives the null pointer a type, and that type picks the overload. A bare
    // nullptr would fit both the source and the player version.
    if (c.call == 0) bank->PlaySound(c.id, c.withTarget ? source : static_cast<qr::AudioSource*>(nullptr));
    if (c.call == 1) bank->PlaySound(c.id, c.withTarget ? static_cast<SoundPlayerBase*>(player) : nullptr);
    if (c.call == 2) bank->PlayMusic(c.id, c.withTarget ? source : nullptr);
    std::vector<std::string> got;
    for (auto& l : log.Lines()) {
      EXPECT_EQ(l.level, LogLevel::Warning) << c.name;
      got.push_back(l.text);
    }
    // Comparing whole lists catches an extra line, a lacking one and a wrong order alike.
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// ---- bank files -----------------------------------------------------------------------------------------------

struct BadBank {
  const char* name;
  const char* text;
  const char* expected;  // the one error line
};

TEST(SoundBankFile, BadDataGivesOneLineNamingTheFileThePathAndTheReason) {
  auto engine = MakeEngine();
  // Each text has a single mistake and is otherwise valid, so exactly one line can be demanded.
  // The path starts at $ for the root and counts entries from 0. A spread equal to the pitch is
  // refused too: 0.5 minus 0.5 would allow a pitch of 0.
  const BadBank cases[] = {
      {"no format", R"({"Entries":[]})", "b.bank: $: missing \"format\" (this version reads format 1)"},
      {"other format", R"({"format":2,"Entries":[]})",
       "b.bank: $.format: unsupported format 2 (this version reads format 1)"},
      {"typo at the top", R"({"format":1,"Entries":[],"Entrys":[]})",
       "b.bank: $.Entrys: unknown key of a sound bank"},
      {"entries not a list", R"({"format":1,"Entries":{}})", "b.bank: $.Entries: expected an array, got an object"},
      {"no identifier", R"({"format":1,"Entries":[{"Sound":{"asset":"sounds/ui/button_push.json"}}]})",
       "b.bank: $.Entries[0]: missing \"SoundID\""},
      {"identifier not text", R"({"format":1,"Entries":[{"SoundID":3,"Sound":{"asset":"sounds/ui/button_push.json"}}]})",
       "b.bank: $.Entries[0].SoundID: expected a string, got the integer 3"},
      {"unknown field", R"({"format":1,"Entries":[{"SoundID":"a","Sound":{"asset":"sounds/ui/button_push.json"},"Volumen":1}]})",
       "b.bank: $.Entries[0].Volumen: unknown key of a sound bank entry"},
      {"volume out of range", R"({"format":1,"Entries":[{"SoundID":"a","Sound":{"asset":"sounds/ui/button_push.json"},"Volume":2}]})",
       "b.bank: $.Entries[0].Volume: expected a number from 0 to 1, got 2"},
      {"spread as wide as the pitch",
       R"({"format":1,"Entries":[{"SoundID":"a","Sound":{"asset":"sounds/ui/button_push.json"},"Pitch":0.5,"PitchVariation":0.5}]})",
       "b.bank: $.Entries[0].PitchVariation: must stay below Pitch, or some plays would have no pitch at all"},
      {"no clip", R"({"format":1,"Entries":[{"SoundID":"a"}]})",
       "b.bank: $.Entries[0]: missing \"Sound\""},
      {"clip not an asset", R"({"format":1,"Entries":[{"SoundID":"a","Sound":"sounds/x.json"}]})",
       "b.bank: $.Entries[0].Sound: expected an asset reference {\"asset\": \"path\"}, got the string \"sounds/x.json\""},
  };
  for (const BadBank& c : cases) {
    std::vector<std::string> errors;
    // The text is parsed directly, and "b.bank" serves as the name that starts each message.
    auto bank = ParseSoundBankText(c.text, "b.bank", engine->assets(), errors);
    EXPECT_EQ(bank, nullptr) << c.name;
    // Fatal, because the next line reads the first error and would be out of bounds on an empty
    // list.
    ASSERT_EQ(errors.size(), 1u) << c.name << ": " << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], c.expected) << c.name;
  }
}

TEST(SoundBankFile, AMissingClipOrBrokenJsonNamesTheBankFile) {
  auto dir = testing_support::TempDir("bank");
  std::filesystem::create_directories(dir / "sounds");
  // Each temporary stream closes its file at the end of its statement, so all three files are
  // complete on disk before the engine is made.
  std::ofstream(dir / "project.json") << R"({"format":1,"firstScene":"X","sortingLayers":["Default","GameInfoLayer"],"tags":["Untagged"]})";
  std::ofstream(dir / "sounds" / "missing.bank") << R"({"format":1,"Entries":[{"SoundID":"a","Sound":{"asset":"sounds/gone.json"}}]})";
  std::ofstream(dir / "sounds" / "broken.bank") << R"({"format":1,"Entries":[)";
  auto engine = MakeEngine(dir);
  std::vector<std::string> errors;
  EXPECT_FALSE(engine->assets().Load<SoundBank>("sounds/missing.bank", errors));
  ASSERT_FALSE(errors.empty());
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  // The rest of the message, the reason the clip failed to load, is left open.
  EXPECT_EQ(errors[0].rfind("sounds/missing.bank: $.Entries[0].Sound: ", 0), 0u) << errors[0];
  // Emptied so that the size check below counts only the errors of the second load.
  errors.clear();
  EXPECT_FALSE(engine->assets().Load<SoundBank>("sounds/broken.bank", errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("sounds/broken.bank: $: malformed JSON", 0), 0u) << errors[0];
  std::filesystem::remove_all(dir);
}

}  // namespace
