// Progress steps through the whole level: a walking idea picks an item up, the shipped bar shows the step, and only
// then does the step's benefit reveal its platform and add its tools (the tool button swelling); the same with a
// pause in between, and with two items picked up in one step; and what the run report says of it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "elements/PFxBehaviour.h"
#include "elements/PlatformBase.h"
#include "elements/ProgressWorld.h"
#include "flow/LevelData.h"
#include "runtime/GameObject.h"
#include "runtime/Transform.h"
#include "runtime/animation/Animator.h"
#include "runtime/canvas/Text.h"
#include "ui/IngameCanvas.h"
#include "ui/ProgressElementController.h"
#include "ui/ToolButtonController.h"

namespace {

constexpr const char* kFillSound = "sounds/ui/progress_fill.json";
constexpr const char* kCompleteSound = "sounds/ui/progress_complete.json";

// From the step an item arrives to the step its benefit comes: the first element fills from 0 at 1 a second, 0.02 a
// step; fifty additions of 0.02 fall just short of 1 in single precision, and the 51st lands on it.
constexpr int kStepsToShowTheFirstStep = 51;
// From the first fill of 0.2 that the next element shows meanwhile: 0.8 to go, in 40 additions and a last short one.
constexpr int kStepsFromAFirstFill = 41;

class ProgressSteps : public progress_test::ProgressWorld {
 protected:
  // Runs until `done` holds; the number of frames, or -1 after `limit`.
  template <class F>
  int FramesUntil(F done, int limit = 400) {
    for (int n = 1; n <= limit; ++n) {
      engine->Frame();
      if (done()) return n;
    }
    return -1;
  }
  bool Sparkling(const std::string& platform) {
    for (auto* fx : engine->FindObjectsOfType<quill::PFxBehaviour>())
      if (fx->transform()->parent() == Platform(platform)->transform()) return true;
    return false;
  }
};

TEST_F(ProgressSteps, AStepsBenefitComesOnlyOnceTheBarHasShownIt) {
  Play();
  TouchWithIdea("ItemA");
  ASSERT_GT(FramesUntil([&] { return ld()->CurrentNSBProgress == 1; }), 0);
  // The step is added and the bar told: the fill sound, the element's target full, the next one's first fill.
  EXPECT_EQ(hudSounds->Count(kFillSound), 1);
  EXPECT_FLOAT_EQ(Element(0)->progressValue(), 1);
  EXPECT_FLOAT_EQ(Element(1)->progressValue(), 0.2f);
  EXPECT_FALSE(Element(0)->IsFull());
  EXPECT_FALSE(Revealed("Bridge")) << "nothing before the bar shows the step";
  EXPECT_EQ(Stock(0), 1);

  const int steps = FramesUntil([&] { return Revealed("Bridge"); });
  EXPECT_EQ(steps, kStepsToShowTheFirstStep);
  EXPECT_TRUE(Element(0)->IsFull()) << "in the step the element shows full";
  EXPECT_EQ(hudSounds->Count(kCompleteSound), 1);
  EXPECT_EQ(Stock(0), 4) << "1 + 2 ladders";
  EXPECT_EQ(levelSounds->Count("event_toolcount_increase"), 1);
  EXPECT_TRUE(Sparkling("Bridge")) << "the reveal effect plays";

  engine->Frame();  // the controller pushes the stock into the tool bar
  EXPECT_EQ(ToolButton(0)->AmountElement->text, "4x");
  EXPECT_TRUE(ToolButton(0)->anim->IsInState("Increase")) << "the button swells for the tools added";
  EXPECT_EQ(Item("ItemA"), nullptr);
  EXPECT_EQ(ld()->elementsRevealed, 1);
}

TEST_F(ProgressSteps, APauseWhileTheBarFillsHoldsTheBenefitWithTheLevel) {
  // Where the carrying idea is when the platform appears must not depend on a pause: the bar fills only while the
  // level runs.
  struct Run {
    int pauseAfter;  // steps after the arrival; -1: no pause
    int unpausedSteps = -1;
    float ideaX = 0;
  };
  Run runs[] = {{-1}, {10}, {49}};
  for (Run& run : runs) {
    SCOPED_TRACE(run.pauseAfter);
    TearDown();
    SetUp();
    Play();
    quill::IdeaBehavior* idea = TouchWithIdea("ItemB");
    ASSERT_GT(FramesUntil([&] { return ld()->CurrentNSBProgress == 1; }), 0);
    int unpaused = 0;
    for (int n = 0; n < 400 && !Revealed("Shelf") && !Revealed("Bridge"); ++n) {
      if (n == run.pauseAfter) {
        ld()->SetGamePaused(true);
        Frames(40);
        EXPECT_FALSE(Revealed("Bridge")) << "held while paused";
        ld()->SetGamePaused(false);
      }
      engine->Frame();
      ++unpaused;
    }
    run.unpausedSteps = unpaused;
    run.ideaX = idea->transform()->position().x;
  }
  for (const Run& run : runs) {
    EXPECT_EQ(run.unpausedSteps, kStepsToShowTheFirstStep) << run.pauseAfter;
    EXPECT_FLOAT_EQ(run.ideaX, runs[0].ideaX) << run.pauseAfter;
  }
}

TEST_F(ProgressSteps, TwoItemsPickedUpInOneStepEachHandOutTheirOwnStepInTurn) {
  Play();
  // Two ideas the same distance behind their items, walking the same way: both arrive in the same step.
  TouchWithIdea("ItemA");
  TouchWithIdea("ItemB");
  ASSERT_GT(FramesUntil([&] { return ld()->CurrentNSBProgress > 0; }), 0);
  ASSERT_EQ(ld()->CurrentNSBProgress, 2) << "both steps in one fixed step";
  EXPECT_EQ(hudSounds->Count(kFillSound), 2);

  EXPECT_EQ(FramesUntil([&] { return Revealed("Bridge"); }), kStepsToShowTheFirstStep);
  EXPECT_EQ(Stock(0), 4) << "step 1's tools, not step 2's";
  EXPECT_FALSE(Revealed("Shelf")) << "step 2 waits for its own element";
  EXPECT_FALSE(Element(1)->IsFull());

  // The second element follows the first, from nothing (it could not start its first fill meanwhile).
  const int second = FramesUntil([&] { return Revealed("Shelf"); });
  EXPECT_NEAR(second, kStepsToShowTheFirstStep, 1);
  EXPECT_TRUE(Element(1)->IsFull());
  EXPECT_EQ(Stock(0), 4) << "step 2 adds no tools";
  EXPECT_EQ(levelSounds->Count("event_toolcount_increase"), 1);
  EXPECT_EQ(hudSounds->Count(kCompleteSound), 2);
  engine->Frame();
  EXPECT_EQ(Item("ItemA"), nullptr);
  EXPECT_EQ(Item("ItemB"), nullptr);

  const nlohmann::json report = engine->BuildReport();
  EXPECT_EQ(report["progressSteps"], 2);
  EXPECT_EQ(report["elementsRevealed"], 2) << "Bridge and Shelf; the Ledge was there already";
}

TEST_F(ProgressSteps, TheNextStepsFirstFillShortensItsWait) {
  Play();
  TouchWithIdea("ItemA");
  ASSERT_GT(FramesUntil([&] { return Revealed("Bridge"); }), 0);
  ASSERT_GT(FramesUntil([&] { return Element(1)->CurrentValue == 0.2f; }), 0) << "it shows its first fill";
  TouchWithIdea("ItemB");
  ASSERT_GT(FramesUntil([&] { return ld()->CurrentNSBProgress == 2; }), 0);
  EXPECT_EQ(FramesUntil([&] { return Revealed("Shelf"); }), kStepsFromAFirstFill);
}

TEST_F(ProgressSteps, TheRunReportStartsWithNoStepsAndNothingRevealed) {
  const nlohmann::json report = engine->BuildReport();
  EXPECT_EQ(report["progressSteps"], 0);
  EXPECT_EQ(report["elementsRevealed"], 0);
}

}  // namespace
