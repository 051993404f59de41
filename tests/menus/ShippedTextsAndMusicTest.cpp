// What the shipped scenes say and play: every label the player reads carries its localizing component and shows a
// text of the table (no bare key is left on screen), every key written in the data has a text, every one-line label
// fits its box and clears the others, and every menu, level and result scene plays its music.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "flow/GInstance.h"
#include "menus/MainMenu.h"
#include "results/ScoreHighscoreScreen.h"
#include "results/ScoreSubmitScreen.h"
#include "runtime/Engine.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/InputField.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/Text.h"
#include "runtime/render/TextMetrics.h"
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

// Where a one-line label's glyphs are drawn: its text's width on its line, placed in its box by its alignment. The
// line's top fifth of an em is the font's room above capitals and digits, where no glyph of ours reaches.
qr::Rect Ink(const qr::Text& t, qr::Rect box, int pixels, float width) {
  const float line = qr::TextMetrics::LineHeight(testing_support::DataDir(), pixels, t.bold);
  const int a = static_cast<int>(t.alignment);
  const int column = a % 3, row = a / 3;  // left, centre, right; upper, middle, lower (screen y grows upwards)
  const float x = column == 0 ? box.x : column == 1 ? box.x + (box.width - width) / 2 : box.x + box.width - width;
  const float bottom = row == 0 ? box.y + box.height - line : row == 1 ? box.y + (box.height - line) / 2 : box.y;
  return {x, bottom, width, line - 0.2f * pixels};
}

bool Overlap(const qr::Rect& a, const qr::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A label that does not wrap runs past its box when its text is too long for it: into the button's rim, over the
// next label. Every shown one-line label of the menus, the levels' HUDs and the result scenes (counted to the end,
// so the name field and the leaderboard button show) is measured with the font the game draws with, at 1280x720:
// it fits its box, and its glyphs stay clear of every other label's.
TEST(ShippedTexts, OneLineLabelsFitTheirBoxesAndKeepClearOfEachOther) {
  auto engine = testing_support::MakeEngine();
  engine->SetScreenSize(1280, 720);
  ASSERT_TRUE(engine->LoadSceneNow("MainMenu"));
  int measured = 0;
  auto measure = [&](const char* what) {
    SCOPED_TRACE(what);
    qr::CanvasSystem::Of(*engine)->Layout();
    std::vector<std::pair<const qr::Text*, qr::Rect>> inks;
    for (qr::Text* t : engine->FindObjectsOfType<qr::Text>()) {
      const qr::RectTransform* rt = t->GetComponent<qr::RectTransform>();
      if (!t->isActiveAndEnabled() || t->wrap || t->text.empty() || !rt || rt->rect().height <= 0 || t->color.a <= 0)
        continue;
      const qr::Rect box = rt->screenRect();
      const int pixels = static_cast<int>(std::lround(t->fontSize * box.height / rt->rect().height));
      float width = qr::TextMetrics::Width(testing_support::DataDir(), t->text, pixels, t->bold);
      if (t->ellipsis) width = std::min(width, box.width);  // it is cut to its box
      ++measured;
      EXPECT_LE(width, box.width + 1) << t->gameObject()->name() << " \"" << t->text << "\" is " << width
                                      << " px wide in a box of " << box.width;
      inks.emplace_back(t, Ink(*t, box, pixels, width));
    }
    for (size_t i = 0; i < inks.size(); ++i)
      for (size_t j = i + 1; j < inks.size(); ++j) {
        // An outline drawn as a second copy of the label lies exactly under it.
        const bool copy = inks[i].first->text == inks[j].first->text && inks[i].second == inks[j].second;
        EXPECT_FALSE(!copy && Overlap(inks[i].second, inks[j].second))
            << inks[i].first->gameObject()->name() << " \"" << inks[i].first->text << "\" and "
            << inks[j].first->gameObject()->name() << " \"" << inks[j].first->text << "\" overlap";
      }
  };
  for (const char* scene : kPlayerScenes) {
    SCOPED_TRACE(scene);
    if (auto* gi = quill::GInstance::Get(*engine)) {
      gi->IdeasFinished = {40, 0, 100};  // a result with an idea that finished and a score of some width
      gi->ToolsOnFinish = {2, 0, 1, 0};
      gi->PlayTime = 64;
    }
    engine->LoadScene(scene);
    for (int i = 0; i < 3; ++i) engine->Frame();
    ASSERT_EQ(engine->ActiveSceneName(), scene);
    auto* screen = engine->FindObjectOfType<quill::ScoreSubmitScreen>();
    if (screen)
      for (int i = 0; i < 1500 && !(screen->ScoreCalculationFinished && screen->displayedScore == screen->levelScore); ++i)
        engine->Frame();
    measure("as it opens");
    // The highscore list, where the menu or the result has one.
    auto* menu = engine->FindObjectOfType<quill::MainMenu>();
    if (menu) menu->OnHigscorePressed();
    if (screen) screen->OnHighscoresPressed();
    if (menu || screen) {
      for (int i = 0; i < 3; ++i) engine->Frame();
      ASSERT_NE(engine->FindObjectOfType<quill::ScoreHighscoreScreen>(), nullptr) << "the list opened";
      measure("the highscore list");
    }
  }
  EXPECT_GT(measured, 40);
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
