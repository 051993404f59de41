// What the shipped scenes say and play: every label the player reads carries its localizing component and shows a
// text of the table (no bare key is left on screen), every key written in the data has a text, and every menu,
// level and result scene plays its music.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "runtime/Engine.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/canvas/InputField.h"
#include "runtime/canvas/Text.h"
#include "services/LocalizationDatabase.h"
#include "services/SoundBankPlayer.h"
#include "services/TextLocalization.h"
#include "services/VersionNumberText.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The scenes a player meets (the sample and physics playground scenes are for developers).
const char* const kPlayerScenes[] = {
    "MainMenu",     "Level1",       "Level2",       "Level3",       "Level4",       "Level5",       "Level6",
    "Level7",       "Level8",       "Level9",       "Level1Result", "Level2Result", "Level3Result", "Level4Result",
    "Level5Result", "Level6Result", "Level7Result", "Level8Result", "Level9Result"};

// Keys are dotted lower-camel words ("menu.play", "result.level1.heading").
bool LooksLikeKey(const std::string& s) {
  static const std::regex key(R"(^[a-z][A-Za-z0-9]*(\.[A-Za-z0-9]+)+$)");
  return std::regex_match(s, key);
}

void CollectStrings(const nlohmann::json& j, std::vector<std::string>& out) {
  if (j.is_string()) out.push_back(j.get<std::string>());
  else if (j.is_array() || j.is_object())
    for (const auto& v : j) CollectStrings(v, out);
}

TEST(ShippedTexts, EveryKeyWrittenInTheDataHasAText) {
  auto engine = testing_support::MakeEngine();
  int keys = 0;
  for (const char* folder : {"scenes", "templates"})
    for (const auto& e : fs::recursive_directory_iterator(testing_support::DataDir() / folder)) {
      if (e.path().extension() != ".json") continue;
      std::ifstream in(e.path());
      nlohmann::json doc = nlohmann::json::parse(in);
      std::vector<std::string> strings;
      CollectStrings(doc, strings);
      for (const std::string& s : strings) {
        if (!LooksLikeKey(s) || s.rfind("sprites/", 0) == 0) continue;
        if (s.find('/') != std::string::npos) continue;
        ++keys;
        EXPECT_NE(quill::LocalizationDatabase::Find(*engine, s), nullptr) << e.path().filename() << ": " << s;
      }
    }
  EXPECT_GT(keys, 30);
}

TEST(ShippedTexts, EveryLabelAPlayerReadsShowsATextOfTheTable) {
  auto engine = testing_support::MakeEngine();
  ASSERT_TRUE(engine->LoadSceneNow("MainMenu"));
  for (const char* scene : kPlayerScenes) {
    SCOPED_TRACE(scene);
    engine->LoadScene(scene);
    for (int i = 0; i < 3; ++i) engine->Frame();
    ASSERT_EQ(engine->ActiveSceneName(), scene);
    int labels = 0;
    for (qr::Text* t : engine->FindObjectsOfType<qr::Text>(true)) {
      if (t->gameObject()->name() == "Label" && t->text == "Button") continue;  // a hidden template's placeholder
      if (t->GetComponent<quill::VersionNumberText>()) continue;  // the build's version, no text of the table
      // What the player types (their name) is theirs, never a key of the table.
      if (auto* field = t->gameObject()->GetComponentInParent<qr::InputField>(); field && field->textComponent.Get() == t)
        continue;
      ++labels;
      EXPECT_NE(t->GetComponent<quill::TextLocalization>(), nullptr) << t->gameObject()->name() << ": " << t->text;
      if (t->gameObject()->activeInHierarchy()) {
        EXPECT_FALSE(LooksLikeKey(t->text)) << t->gameObject()->name();
      }
    }
    EXPECT_GT(labels, 0);
  }
}

TEST(ShippedMusic, EveryMenuLevelAndResultScenePlaysItsMusic) {
  auto engine = testing_support::MakeEngine();
  ASSERT_TRUE(engine->LoadSceneNow("MainMenu"));
  for (const char* scene : kPlayerScenes) {
    SCOPED_TRACE(scene);
    engine->LoadScene(scene);
    for (int i = 0; i < 3; ++i) engine->Frame();
    std::vector<std::string> music;
    for (auto* player : engine->FindObjectsOfType<quill::SoundBankPlayer>()) {
      if (!player->playMusicAtStart) continue;
      qr::AudioSource* source = player->GetComponent<qr::AudioSource>();
      ASSERT_NE(source, nullptr);
      EXPECT_TRUE(source->isPlaying());
      EXPECT_TRUE(source->loop);
      ASSERT_TRUE(source->clip);
      music.push_back(source->clip->path);
    }
    const bool level = std::string(scene).rfind("Level", 0) == 0 && std::string(scene).find("Result") == std::string::npos;
    EXPECT_EQ(music, std::vector<std::string>{level ? "sounds/music/level.json" : "sounds/music/menu.json"});
  }
}

}  // namespace
