// The shipped main menu, fade screen and result scenes, driven the way a player drives them: pointer events from
// replay text, fed through the engine's input queue, clicking where the buttons are laid out on screen.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "flow/SceneTransitionFade.h"
#include "results/ScoreSubmitScreen.h"
#include "services/LocalizationDatabase.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/Replay.h"
#include "runtime/Transform.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/Text.h"
#include "support/TestSupport.h"
#include "ui/IngameCanvas.h"
#include "ui/OutlinedText.h"

namespace {
namespace fs = std::filesystem;

// A 0.5 s fade at 0.02 s steps completes in its 25th step; a little slack on either side for the checks.
constexpr int kFadeFrames = 25;
constexpr int kSettleFrames = kFadeFrames + 5;

class ShippedMenus : public testing::Test {
 protected:
  void SetUp() override {
    // The old engine goes first: engines restore the "current" one in the order they were made.
    engine.reset();
    engine = testing_support::MakeEngine();
    // As the executable boots: the first scene, then (optionally) the one asked for by the normal scene change.
    ASSERT_TRUE(engine->LoadSceneNow("MainMenu"));
  }

  quill::GInstance* game() const { return quill::GInstance::Get(*engine); }
  std::string scene() const { return engine->ActiveSceneName(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame();
  }

  void Open(const std::string& name) {
    engine->LoadScene(name);
    Frames(1);
    ASSERT_EQ(scene(), name);
  }

  // Where the player would tap the object named `name`: the centre of its laid-out rectangle, in window pixels
  // (origin top left, as replays write them).
  qr::Vector2 TapPoint(const std::string& name) const {
    qr::GameObject* go = engine->Find(name);
    EXPECT_NE(go, nullptr) << name;
    return go ? TapPoint(go) : qr::Vector2{};
  }
  qr::Vector2 TapPoint(qr::GameObject* go) const {
    // Headless runs lay the canvas out only when something is drawn or pointed at.
    if (auto* cs = qr::CanvasSystem::Of(*engine)) cs->Layout();
    auto* rt = go->GetComponent<qr::RectTransform>();
    EXPECT_NE(rt, nullptr) << go->name();
    if (!rt) return {};
    qr::Rect r = rt->screenRect();
    EXPECT_GT(r.width, 0) << go->name() << " was never laid out";
    return {r.x + r.width / 2, engine->screenHeight() - (r.y + r.height / 2)};
  }

  // Queues a tap (down and up in the same frame, as a quick click) `fromNow` frames ahead, written as replay text.
  void TapIn(int fromNow, const std::string& name) { TapAt(fromNow, TapPoint(name)); }
  void TapIn(int fromNow, qr::GameObject* go) { TapAt(fromNow, TapPoint(go)); }
  void TapAt(int fromNow, qr::Vector2 p) {
    long long f = engine->time().FrameCount() + fromNow;
    std::string text = "quillory-replay 1\n" + std::to_string(f) + " down " + std::to_string(p.x) + " " +
                       std::to_string(p.y) + "\n" + std::to_string(f) + " up " + std::to_string(p.x) + " " +
                       std::to_string(p.y) + "\n";
    qr::Replay replay;
    std::vector<std::string> errors;
    ASSERT_TRUE(qr::Replay::Parse(text, "<tap>", replay, errors)) << testing::PrintToString(errors);
    for (auto& e : replay.events) engine->input().Push(e);
  }

  std::vector<bool> Completed() const {
    std::vector<bool> flags;
    for (const auto& s : game()->Scenes) flags.push_back(s.SceneCompleted);
    return flags;
  }
  // Completion flags for the whole level list, written as the first ones ("110": the first two done) and the rest
  // not done; "*" is every level done, "*0" every level but the last.
  std::vector<bool> Flags(const std::string& pattern) const {
    const size_t n = game()->Scenes.size();
    std::vector<bool> flags(n, false);
    if (pattern == "*" || pattern == "*0") {
      for (size_t i = 0; i < n; ++i) flags[i] = pattern == "*" || i + 1 < n;
      return flags;
    }
    for (size_t i = 0; i < pattern.size() && i < n; ++i) flags[i] = pattern[i] == '1';
    return flags;
  }
  // A scene name with "<last>" standing for the last level of the list.
  std::string Scene(const std::string& name) const {
    const std::string marker = "<last>";
    const size_t at = name.find(marker);
    if (at == std::string::npos) return name;
    return name.substr(0, at) + game()->Scenes.back().SceneName + name.substr(at + marker.size());
  }

  quill::SceneTransitionFade* Fade() const { return engine->FindObjectOfType<quill::SceneTransitionFade>(true); }

  std::unique_ptr<qr::Engine> engine;
};

TEST_F(ShippedMenus, MainMenuHoldsTheGameInstanceWithTheLevelList) {
  Frames(1);
  ASSERT_NE(game(), nullptr);
  EXPECT_EQ(game()->MainMenuSceenName, "MainMenu");
  std::vector<std::string> names;
  for (const auto& s : game()->Scenes) names.push_back(s.SceneName);
  EXPECT_EQ(names, (std::vector<std::string>{"Level1", "Level2", "Level3", "Level4", "Level5", "Level6", "Level7", "Level8", "Level9"}));
  EXPECT_EQ(Completed(), Flags(""));
  // Transition sounds need the source and a sound player on the instance's own object.
  EXPECT_NE(game()->audioSource.Get(), nullptr);
  EXPECT_NE(game()->sounds.Get(), nullptr);
  for (const auto& s : game()->Scenes) EXPECT_TRUE(engine->assets().SceneExists(s.SceneName)) << s.SceneName;
  EXPECT_TRUE(engine->assets().SceneExists("MainMenu"));
}

// The cover must hide the whole screen whatever its shape, start opaque and be gone once the fade-in ends.
TEST_F(ShippedMenus, FadeScreenCoversThePictureAndFadesIn) {
  struct Size {
    int w, h;
    qr::Rect picture;  // the 16:9 picture the camera is fitted to; the bars around it are black anyway
  };
  for (Size s : {Size{1280, 720, {0, 0, 1280, 720}}, Size{1920, 1080, {0, 0, 1920, 1080}},
                 Size{2400, 1080, {240, 0, 1920, 1080}}, Size{1024, 768, {0, 96, 1024, 576}}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    engine->SetScreenSize(s.w, s.h);
    Open("Level1Result");  // a fresh fade screen for each size
    quill::SceneTransitionFade* fade = Fade();
    ASSERT_NE(fade, nullptr);
    qr::CanvasSystem::Of(*engine)->Layout();
    EXPECT_TRUE(fade->gameObject()->activeInHierarchy());
    qr::Rect r = fade->GetComponent<qr::RectTransform>()->screenRect();
    EXPECT_NEAR(r.x, s.picture.x, 0.5);
    EXPECT_NEAR(r.y, s.picture.y, 0.5);
    EXPECT_NEAR(r.width, s.picture.width, 0.5);
    EXPECT_NEAR(r.height, s.picture.height, 0.5);
    auto* cover = fade->GetComponent<qr::Image>();
    ASSERT_NE(cover, nullptr);
    EXPECT_GT(cover->color.a, 0.9f);
    Frames(kSettleFrames);
    EXPECT_FALSE(fade->gameObject()->activeInHierarchy()) << "the cover should be gone after the fade-in";
  }
}

// Taps during the fade-in land on the cover; once it is gone, Play fades out and only then loads the first level.
TEST_F(ShippedMenus, PlayLoadsTheFirstLevelWhenTheFadeOutEnds) {
  struct Case {
    const char* what;
    int tapAfter;  // frames after the menu loaded
    const char* sceneAfterSettling;
  };
  const Case cases[] = {
      {"tap while the menu still fades in", 3, "MainMenu"},
      {"tap once the menu is shown", kSettleFrames + 5, "Level1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Frames(1);  // laid out
    TapIn(c.tapAfter - 1, "PlayButton");
    Frames(c.tapAfter - 1);
    Frames(kFadeFrames / 2);
    EXPECT_EQ(scene(), "MainMenu") << "nothing may load before the cover is complete";
    Frames(kSettleFrames);
    EXPECT_EQ(scene(), c.sceneAfterSettling);
  }
}

// The level to play is always the first not completed; a finished game starts over rather than reloading the menu.
TEST_F(ShippedMenus, PlayPicksTheFirstLevelNotCompleted) {
  struct Case {
    const char* completed;  // as Flags() reads it
    const char* loads;
    const char* completedAfter;
  };
  const Case cases[] = {
      {"", "Level1", ""},
      {"1", "Level2", "1"},
      {"111", "Level4", "111"},
      {"101", "Level2", "101"},
      {"*0", "<last>", "*0"},
      // Every level completed: there is none left, so Play leads to the menu again, which starts the game over.
      {"*", "MainMenu", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.completed);
    SetUp();
    Frames(kSettleFrames);
    const std::vector<bool> completed = Flags(c.completed);
    for (size_t i = 0; i < completed.size(); ++i) game()->Scenes[i].SceneCompleted = completed[i];
    TapIn(0, "PlayButton");
    Frames(kSettleFrames);
    EXPECT_EQ(scene(), Scene(c.loads));
    EXPECT_EQ(Completed(), Flags(c.completedAfter));
  }
}

struct ResultCase {
  const char* resultScene;  // "<last>" stands for the last level of the list
  bool anyFinished;         // false: no idea reached the goal, the screen offers a retry
  const char* completedBefore;  // as ShippedMenus::Flags() reads it
  const char* button;
  const char* loads;
  const char* completedAfter;
};
// ctest shows a case by its name, not by its bytes.
void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.button; }


class ResultButtons : public ShippedMenus, public testing::WithParamInterface<ResultCase> {};

TEST_P(ResultButtons, DoWhatTheySay) {
  const ResultCase& c = GetParam();
  Frames(kSettleFrames);
  const std::vector<bool> before = Flags(c.completedBefore), after = Flags(c.completedAfter);
  for (size_t i = 0; i < before.size(); ++i) game()->Scenes[i].SceneCompleted = before[i];
  game()->IdeasFinished = c.anyFinished ? std::vector<int32_t>{40, 0, 10} : std::vector<int32_t>{0, 0, 0};
  Open(Scene(c.resultScene));
  Frames(kSettleFrames);
  TapIn(0, c.button);
  Frames(kSettleFrames);
  EXPECT_EQ(scene(), Scene(c.loads));
  EXPECT_EQ(Completed(), after);
  // Completing a level is also written to the settings store, under the level's index.
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] && !before[i]) {
      EXPECT_EQ(engine->settings().GetInt(quill::GInstance::LevelKey(static_cast<int>(i)), 0), 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryLevel, ResultButtons,
    testing::Values(
        ResultCase{"Level1Result", true, "", "NextLevelButton", "Level2", "1"},
        ResultCase{"Level1Result", true, "", "PlayAgainButton", "Level1", ""},
        ResultCase{"Level1Result", true, "", "HomeButton", "MainMenu", "1"},
        ResultCase{"Level2Result", true, "1", "NextLevelButton", "Level3", "11"},
        ResultCase{"Level2Result", true, "1", "PlayAgainButton", "Level2", "1"},
        ResultCase{"Level2Result", true, "1", "HomeButton", "MainMenu", "11"},
        ResultCase{"Level3Result", true, "11", "NextLevelButton", "Level4", "111"},
        // The last level of the list has no next one: its button is greyed out, and home does not mark it.
        ResultCase{"<last>Result", true, "*0", "NextLevelButton", "<last>Result", "*0"},
        ResultCase{"<last>Result", true, "*0", "PlayAgainButton", "<last>", "*0"},
        ResultCase{"<last>Result", true, "*0", "HomeButton", "MainMenu", "*0"},
        // No idea finished: play again, or home without the level counting as played.
        ResultCase{"Level2Result", false, "1", "NextLevelButton", "Level2Result", "1"},
        ResultCase{"Level2Result", false, "1", "PlayAgainButton", "Level2", "1"},
        ResultCase{"Level2Result", false, "1", "HomeButton", "MainMenu", "1"}),
    [](const testing::TestParamInfo<ResultCase>& info) {
      std::string scene = info.param.resultScene;
      if (scene.rfind("<last>", 0) == 0) scene = "LastLevel" + scene.substr(6);
      return scene + "_" + info.param.button + (info.param.anyFinished ? "" : "_Retry");
    });

// Back on the menu its own game instance is a copy that removes itself; Play must still reach the live one.
TEST_F(ShippedMenus, PlayStillWorksOnTheSecondVisitToTheMenu) {
  Frames(kSettleFrames);
  quill::GInstance* first = game();
  game()->IdeasFinished = {40, 0, 40};
  Open("Level1Result");
  Frames(kSettleFrames);
  TapIn(0, "HomeButton");
  Frames(kSettleFrames);
  ASSERT_EQ(scene(), "MainMenu");
  EXPECT_EQ(game(), first);
  EXPECT_EQ(engine->FindObjectsOfType<quill::GInstance>(true).size(), 1u);
  qr::LogCapture log;
  TapIn(0, "PlayButton");
  Frames(kSettleFrames);
  EXPECT_EQ(scene(), "Level2");
  EXPECT_EQ(log.CountLevel(qr::LogLevel::Warning), 0);
  EXPECT_EQ(log.CountLevel(qr::LogLevel::Error), 0);
}

// The text of the child `child` of the object named `name`.
std::string ChildText(qr::Engine& engine, const std::string& name, const std::string& child) {
  qr::GameObject* go = engine.Find(name);
  EXPECT_NE(go, nullptr) << name;
  qr::Transform* c = go ? go->transform()->Find(child) : nullptr;
  EXPECT_NE(c, nullptr) << name << "/" << child;
  auto* t = c ? c->gameObject()->GetComponent<qr::Text>() : nullptr;
  return t ? t->text : std::string("<none>");
}

// The result scene counts up what the level left in the game instance: bulb by bulb, the tools left, the time left,
// to the level score; bulbs past the level's ideas are not shown. A level without a finished idea offers a retry.
TEST_F(ShippedMenus, ResultSceneCountsTheLastLevelsScore) {
  Frames(1);
  game()->IdeasFinished = {40, 0, 40, 0, 40, 0};
  game()->ToolsOnFinish = {1, 0, 0, 0};
  game()->PlayTime = 20.8f;  // 279.2 s under 5:00: 55 whole fragments of 5 s
  engine->LoadScene("Level1Result");
  auto* screen = [&]() -> quill::ScoreSubmitScreen* {
    Frames(1);
    return engine->FindObjectOfType<quill::ScoreSubmitScreen>();
  }();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(ChildText(*engine, "SubmitScorePanel", "Score"), "0") << "nothing counted before the fade-in ends";
  EXPECT_EQ(ChildText(*engine, "TimeCounter", "Amount"), "5:00") << "the time counter starts at the limit";
  for (int i = 0; i < 600 && !screen->ScoreCalculationFinished; ++i) Frames(1);
  ASSERT_TRUE(screen->ScoreCalculationFinished);
  Frames(200);  // the shown score catches up
  EXPECT_EQ(ChildText(*engine, "SubmitScorePanel", "Score"), "420") << "120 + 25 + 55 x 5";
  const char* bulbs[] = {"+40", "+0", "+40", "+0", "+40", "+0"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ChildText(*engine, "Bulb" + std::to_string(i), "Points"), bulbs[i]) << i;
  for (int i = 6; i < 10; ++i) EXPECT_EQ(engine->Find("Bulb" + std::to_string(i)), nullptr) << "no idea " << i;
  EXPECT_EQ(ChildText(*engine, "ToolCounter0", "Amount"), "1x");
  EXPECT_EQ(ChildText(*engine, "ToolCounter0", "Points"), "+25");
  EXPECT_EQ(ChildText(*engine, "ToolCounter1", "Points"), "+0");
  EXPECT_EQ(ChildText(*engine, "TimeCounter", "Amount"), "0:20");
  EXPECT_EQ(ChildText(*engine, "TimeCounter", "Points"), "+275");
  EXPECT_NE(engine->Find("SuccessPanel"), nullptr);
  EXPECT_EQ(engine->Find("RetryPanel"), nullptr);
  EXPECT_EQ(ChildText(*engine, "SpeechBubble", "Comment"), quill::LocalizationDatabase::Get(*engine, "result.comment.mid"))
      << "420 is above the middle mark (350), not above the high one (600)";

  // No finished idea: the retry line instead of the name field, and no next level.
  game()->IdeasFinished = {0, 0, 0};
  Open("Level2Result");
  Frames(2);
  EXPECT_NE(engine->Find("RetryPanel"), nullptr);
  EXPECT_EQ(engine->Find("SuccessPanel"), nullptr);
  EXPECT_FALSE(engine->Find("NextLevelButton")->GetComponent<qr::Button>()->interactable);
  EXPECT_EQ(ChildText(*engine, "SubmitScorePanel", "Score"), "0");
}

// A whole level played from its HUD: every sound it asks for is in the bank and has a source to play on, and the
// idea counter swells for releases and finishes and shrinks for losses.
TEST_F(ShippedMenus, ALevelPlayedThroughFindsEverySoundAndFlashesItsCounter) {
  Frames(1);
  Open("Level1");
  Frames(kSettleFrames);
  auto* hud = engine->FindObjectOfType<quill::IngameCanvas>();
  ASSERT_NE(hud, nullptr);
  ASSERT_NE(hud->IdeaCounterTextElement.Get(), nullptr);
  qr::Transform* counter = hud->IdeaCounterTextElement->gameObject()->transform();
  qr::LogCapture log;
  ASSERT_NE(hud->playButton.Get(), nullptr);
  TapIn(0, "SkipButton");  // the tutorial
  Frames(2);
  TapIn(1, hud->playButton->gameObject());
  float largest = 1, smallest = 1;
  for (int i = 0; i < 1200 && scene() == "Level1"; ++i) {
    Frames(1);
    if (scene() != "Level1") break;
    largest = std::max(largest, counter->localScale().x);
    smallest = std::min(smallest, counter->localScale().x);
  }
  EXPECT_EQ(scene(), "Level1Result") << "the level hands over to its result";
  EXPECT_GT(largest, 1.1f);
  EXPECT_LT(smallest, 0.9f) << "three of Level1's ideas fall into the gap";
  for (const qr::LogLine& line : log.Lines())
    EXPECT_LT(line.level, qr::LogLevel::Warning) << line.text;
}

// The way a player goes, by taps only: the menu's Play, each level's tutorial stepped through where it has one, its
// play button, its result counted up and posted, and "next". Level3 is played without its ladders (its solution is
// the level tests'): no idea makes it, so the result offers a retry, posts nothing, and home leaves Level3 the one
// to play.
TEST_F(ShippedMenus, AGameIsPlayedFromTheMenuThroughEveryLevelAndBack) {
  struct Leg {
    const char* level;
    int tutorialPages;
    const char* result;
    bool retry;         // no idea finished
    const char* leave;  // the result's button that goes on
    const char* afterwards;
  };
  const Leg legs[] = {{"Level1", 3, "Level1Result", false, "NextLevelButton", "Level2"},
                      {"Level2", 1, "Level2Result", false, "NextLevelButton", "Level3"},
                      {"Level3", 2, "Level3Result", true, "HomeButton", "MainMenu"}};
  auto settleInto = [&](const char* name, int frames) {
    for (int i = 0; i < frames && scene() != name; ++i) Frames(1);
    ASSERT_EQ(scene(), name);
    Frames(kSettleFrames);  // its fade-in
  };
  Frames(kSettleFrames);
  qr::LogCapture log;
  TapIn(0, "PlayButton");
  for (const Leg& leg : legs) {
    SCOPED_TRACE(leg.level);
    settleInto(leg.level, 3 * kSettleFrames);
    auto* hud = engine->FindObjectOfType<quill::IngameCanvas>();
    ASSERT_NE(hud, nullptr);
    if (leg.tutorialPages > 0) {
      // A tutorial page's dimming takes every tap until its buttons close it.
      TapIn(0, hud->playButton->gameObject());
      Frames(2);
      ASSERT_NE(quill::GInstance::LD(*engine), nullptr);
      EXPECT_TRUE(quill::GInstance::LD(*engine)->IsGamePaused()) << "a tap on play through the tutorial does nothing";
      for (int page = 0; page < leg.tutorialPages; ++page) {
        TapIn(0, "NextButton");
        Frames(2);
      }
      EXPECT_EQ(engine->Find("NextButton"), nullptr) << "the tutorial is over";
    }
    TapIn(0, hud->playButton->gameObject());
    settleInto(leg.result, 60 * 50);  // a minute of play is more than either level needs
    auto* screen = engine->FindObjectOfType<quill::ScoreSubmitScreen>();
    ASSERT_NE(screen, nullptr);
    for (int i = 0; i < 1000 && screen->displayedScore != static_cast<float>(screen->GetLevelScore()); ++i) Frames(1);
    EXPECT_TRUE(screen->ScoreCalculationFinished);
    EXPECT_EQ(screen->levelScore, screen->GetLevelScore()) << "the stages add up to the score";
    EXPECT_EQ(ChildText(*engine, "SubmitScorePanel", "Score"), std::to_string(screen->GetLevelScore()));
    EXPECT_EQ(screen->scorePosted, !leg.retry) << "signed in when the menu started: a score goes on the board";
    EXPECT_EQ(engine->Find("RetryPanel") != nullptr, leg.retry);
    TapIn(0, leg.leave);
    settleInto(leg.afterwards, 3 * kSettleFrames);
  }
  EXPECT_EQ(Completed(), Flags("11"));
  TapIn(0, "PlayButton");
  settleInto("Level3", 3 * kSettleFrames);
  for (const qr::LogLine& line : log.Lines()) EXPECT_LT(line.level, qr::LogLevel::Warning) << line.text;
}

TEST_F(ShippedMenus, EveryButtonHasItsLabel) {
  struct Case {
    const char* scene;
    const char* button;
    const char* label;
  };
  const Case cases[] = {
      {"MainMenu", "PlayButton", "Play"},
      {"Level1Result", "NextLevelButton", "Next level"},
      {"Level1Result", "PlayAgainButton", "Play again"},
      {"Level1Result", "HomeButton", "Home"},
      {"Level2Result", "NextLevelButton", "Next level"},
      {"Level3Result", "NextLevelButton", "Next level"},
      {"Level4Result", "NextLevelButton", "Next level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + "/" + c.button);
    if (scene() != c.scene) Open(c.scene);
    Frames(1);
    qr::GameObject* b = engine->Find(c.button);
    ASSERT_NE(b, nullptr);
    auto* label = b->GetComponentInChildren<qr::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, c.label);
  }
}

// The real executable: a replay taps Play on the menu and the run ends in the first level, without errors.
TEST(ShippedMenusExecutable, ReplayTapOnPlayEndsInTheFirstLevel) {
  fs::path dir = testing_support::TempDir("menus");
  setenv("QUILLORY_DATA_HOME", dir.c_str(), 1);
  // The Play button sits at canvas (0, -40) from the centre of a 1280x720 screen.
  const std::string replay = "quillory-replay 1\nscreen 1280 720\n40 down 640 400\n40 up 640 400\nend 80\n";
  fs::path file = dir / "play.replay";
  ASSERT_TRUE(std::ofstream(file) << replay);
  std::string out, err;
  ASSERT_EQ(testing_support::RunQuillory("--headless --replay '" + file.string() + "' --report", &out, &err), 0)
      << err;
  nlohmann::json r = nlohmann::json::parse(out);
  EXPECT_EQ(r["scene"], "Level1");
  EXPECT_EQ(r["errors"], 0) << err;
  fs::remove_all(dir);
}

}  // namespace
