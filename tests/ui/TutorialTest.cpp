// Tutorial sequences, on the shipped levels' tutorials: next through every page, back off the first page, reopening
// (also by the HUD's help button), skip remembered for the next level, a jump to a chosen page on skip, a sequence
// that ignores the skip, and the first page waiting for the scene's fade-in when asked to.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/canvas/Button.h"
#include "support/TestSupport.h"
#include "ui/IngameCanvas.h"
#include "ui/InfoScreenBehavior.h"
#include "ui/ShowTutorialScreens.h"

using namespace quill;

namespace {

struct TutorialStage {
  std::unique_ptr<qr::Engine> engine = testing_support::MakeEngine();
  ShowTutorialScreens* tutorial = nullptr;
  TutorialStage() {
    EXPECT_TRUE(engine->LoadSceneNow("MainMenu"));
    Frames(1);
  }
  // Loads a level; `before` adjusts its tutorial before it starts.
  void Enter(const std::string& level, const std::function<void(ShowTutorialScreens&)>& before = {}) {
    ASSERT_TRUE(engine->LoadSceneNow(level));
    tutorial = engine->FindObjectOfType<ShowTutorialScreens>();
    ASSERT_NE(tutorial, nullptr);
    if (before) before(*tutorial);
    Frames(1);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame();
  }
  // The page showing, or none.
  InfoScreenBehavior* Page() const {
    InfoScreenBehavior* open = nullptr;
    for (const auto& ref : InfoScreenBehavior::currentScreens(*engine))
      if (InfoScreenBehavior* s = ref.Get(); s && !s->isClosed()) open = s;
    return open;
  }
  // Presses one of the page's buttons and lets the next page start.
  void Press(void (InfoScreenBehavior::*button)()) {
    InfoScreenBehavior* page = Page();
    ASSERT_NE(page, nullptr);
    (page->*button)();
    Frames(2);
  }
  LevelData* level() const { return GInstance::LD(*engine); }
  GInstance* gi() const { return GInstance::Get(*engine); }
};

// Three pages, next three times: pages 0, 1, 2 in turn, each with the back, skip and next buttons; after the third
// nothing opens and the level is as it began (paused, waiting for play), with the clock running again.
TEST(Tutorial, NextStepsThroughEveryPage) {
  TutorialStage s;
  s.Enter("Level1");
  ASSERT_EQ(s.tutorial->tutorialScreens.size(), 3u);
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    InfoScreenBehavior* open = s.Page();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(s.tutorial->currentScreenIndex, page);
    EXPECT_EQ(s.tutorial->infoScreen.Get(), open);
    EXPECT_TRUE(open->TutorialBtnPanel->activeSelf()) << "back, skip and next";
    EXPECT_FALSE(open->InfoBtnPanel->activeSelf());
    EXPECT_TRUE(s.level()->IsGamePaused());
    const float clock = s.level()->PlayTime;
    s.Frames(10);
    EXPECT_EQ(s.level()->PlayTime, clock) << "the clock stands while a page is open";
    s.Press(&InfoScreenBehavior::OnInfoPressed);
  }
  EXPECT_EQ(s.Page(), nullptr);
  EXPECT_EQ(s.tutorial->currentScreenIndex, 3);
  EXPECT_FALSE(InfoScreenBehavior::isInfoScreenVisible(*s.engine));
  EXPECT_TRUE(s.level()->IsGamePaused()) << "a level that begins paused stays paused";
  const float clock = s.level()->PlayTime;
  s.Frames(10);
  EXPECT_GT(s.level()->PlayTime, clock);
}

// Back on the first page ends the sequence at -1; reopening starts at the first page again, by the button handler
// and by the HUD's help button.
TEST(Tutorial, BackOnTheFirstPageEndsItAndItCanBeReopened) {
  TutorialStage s;
  s.Enter("Level1");
  s.Press(&InfoScreenBehavior::OnInfoPressed);
  s.Press(&InfoScreenBehavior::OnBackPressed);
  EXPECT_EQ(s.tutorial->currentScreenIndex, 0) << "back a page";
  ASSERT_NE(s.Page(), nullptr);
  s.Press(&InfoScreenBehavior::OnBackPressed);
  EXPECT_EQ(s.tutorial->currentScreenIndex, -1);
  EXPECT_EQ(s.Page(), nullptr);
  s.tutorial->OnOpenTutorialsPressed();
  s.Frames(1);
  EXPECT_EQ(s.tutorial->currentScreenIndex, 0);
  ASSERT_NE(s.Page(), nullptr);
  s.tutorial->OnOpenTutorialsPressed();  // a second press while the page shows opens no second page
  s.Frames(1);
  EXPECT_EQ(InfoScreenBehavior::currentScreens(*s.engine).size(), 1u);
  for (int i = 0; i < 3; ++i) s.Press(&InfoScreenBehavior::OnInfoPressed);
  EXPECT_EQ(s.Page(), nullptr);
  auto* hud = s.engine->FindObjectOfType<IngameCanvas>();
  ASSERT_NE(hud->HelpButton.Get(), nullptr);
  hud->HelpButton->Press();
  s.Frames(1);
  EXPECT_EQ(s.tutorial->currentScreenIndex, 0) << "the help button reopens the tutorial";
  EXPECT_NE(s.Page(), nullptr);
}

// Skip ends the sequence and is remembered: the next level's tutorial shows nothing, unless it ignores the skip.
TEST(Tutorial, SkipIsRememberedForTheNextLevels) {
  TutorialStage s;
  s.Enter("Level1");
  s.Press(&InfoScreenBehavior::OnInfoPressed);
  s.Press(&InfoScreenBehavior::OnSkipTutorialPressed);
  EXPECT_EQ(s.Page(), nullptr);
  EXPECT_EQ(s.tutorial->currentScreenIndex, 0);
  EXPECT_TRUE(s.gi()->SkipTutorials());
  s.Enter("Level3");
  EXPECT_EQ(s.Page(), nullptr) << "skipped in Level1, so Level3 starts without its pages";
  EXPECT_TRUE(s.gi()->SkipTutorials());
  s.Enter("Level4", [](ShowTutorialScreens& t) { t.ignoreSkipTutorial = true; });
  EXPECT_NE(s.Page(), nullptr) << "a sequence that ignores the skip shows its pages";
  // Resetting the game forgets the skip.
  s.gi()->ResetAll();
  s.Enter("Level3");
  EXPECT_NE(s.Page(), nullptr);
}

// Skip on page 1 with a jump to page 2: the skip is remembered and page 2 opens; next after it ends the sequence.
// A sequence that jumps on skip shows its first page even when tutorials are skipped.
TEST(Tutorial, SkipCanJumpToAChosenPage) {
  TutorialStage s;
  auto jump = [](ShowTutorialScreens& t) {
    t.JumpToIndexOnSkip = true;
    t.JumpToIndex = 2;
  };
  s.Enter("Level1", jump);
  s.Press(&InfoScreenBehavior::OnInfoPressed);
  s.Press(&InfoScreenBehavior::OnSkipTutorialPressed);
  EXPECT_TRUE(s.gi()->SkipTutorials());
  EXPECT_EQ(s.tutorial->currentScreenIndex, 2);
  ASSERT_NE(s.Page(), nullptr);
  s.Press(&InfoScreenBehavior::OnInfoPressed);
  EXPECT_EQ(s.Page(), nullptr);
  EXPECT_EQ(s.tutorial->currentScreenIndex, 3);
  s.Enter("Level1", jump);
  EXPECT_NE(s.Page(), nullptr) << "skipped, but this sequence jumps on skip: its first page shows";
  EXPECT_EQ(s.tutorial->currentScreenIndex, 0);
}

// Asked to wait for the scene's fade-in, the first page opens when the fade-in ends, not before; told not to, it
// opens as the level starts.
TEST(Tutorial, TheFirstPageCanWaitForTheFadeIn) {
  TutorialStage s;
  s.Enter("Level3", [](ShowTutorialScreens& t) { t.spawnOnTransitionEndEvent = true; });
  EXPECT_EQ(s.Page(), nullptr);
  s.Frames(20);
  EXPECT_EQ(s.Page(), nullptr) << "the fade-in still covers the scene";
  s.Frames(10);
  EXPECT_NE(s.Page(), nullptr);
  s.Enter("Level3");
  EXPECT_NE(s.Page(), nullptr) << "at once";
  s.Enter("Level3", [](ShowTutorialScreens& t) { t.spawnOnLevelStart = false; });
  s.Frames(40);
  EXPECT_EQ(s.Page(), nullptr) << "only when asked";
}

}  // namespace
