// The HUD's progress bar on the shipped HUD in a level with four progress items: its elements' fill, the order in
// which they fill, the completion sound, UpdateProgress and the callbacks of the steps it shows, the progress
// explanations, and how the bar fits its level.
#include <gtest/gtest.h>

#include "elements/ProgressHandBehavior.h"
#include "elements/ProgressWorld.h"
#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "runtime/GameObject.h"
#include "runtime/animation/Animator.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/RectTransform.h"
#include "support/TestSupport.h"
#include "ui/InfoScreenBehavior.h"
#include "ui/IngameCanvas.h"
#include "ui/ProgressBarLayout.h"
#include "ui/ProgressElementController.h"
#include "ui/ShowInfoScreen.h"

using quill::ProgressElementController;

namespace {

constexpr const char* kFillSound = "sounds/ui/progress_fill.json";
constexpr const char* kCompleteSound = "sounds/ui/progress_complete.json";

// The base fixture supplies the level, the HUD and the helpers used below. The level starts
// paused, so a test that expects an animated element to move has to call Play() first. An element
// has three separate values: progressValue() is the target, CurrentValue is how far the fill has
// got, and Shown() is what the image displays.
class ProgressBar : public progress_test::ProgressWorld {
 protected:
  float Shown(int i) { return Element(i)->ScalerElement->fillAmount; }
  // Fixed steps until element i shows full; -1 if it does not within `limit`.
  int StepsUntilFull(int i, int limit = 600) {
    // The step runs before the check, so an element that is already full gives 1, not 0. The world
    // is left at the very step the element became full, which lets a caller check what else
    // happened in that step.
    for (int n = 1; n <= limit; ++n) {
      engine->Frame();
      if (Element(i)->IsFull()) return n;
    }
    return -1;
  }
  int InfoScreens() { return static_cast<int>(engine->FindObjectsOfType<quill::InfoScreenBehavior>().size()); }
};

TEST_F(ProgressBar, TheBarShowsOneElementPerItemOfTheLevel) {
  auto* layout = engine->FindObjectOfType<quill::ProgressBarLayout>();
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->shownElements, 4);
  // The HUD has five elements, one more than this level needs, so the fifth must exist but be
  // switched off.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Element(i)->gameObject()->activeSelf(), i < 4) << i;
  for (int i = 0; i < 4; ++i) {
    // Elements stand 58 apart from 80: x is 80, 138, 196 and 254.
    EXPECT_FLOAT_EQ(Element(i)->GetComponent<qr::RectTransform>()->anchoredPosition.x, 80 + 58.0f * i);
    EXPECT_EQ(Element(i)->previousElement.Get(), i > 0 ? Element(i - 1) : nullptr) << "the HUD links them";
  }
  EXPECT_FLOAT_EQ(layout->GetComponent<qr::RectTransform>()->sizeDelta.x, 80 + 3 * 58 + 26 + 14);
  EXPECT_FALSE(hud()->IsProgressFilling());
}

TEST_F(ProgressBar, ALevelWithoutItemsHasNoBar) {
  auto def = testing_support::CompileScene(*engine, R"({"format":1,"objects":[
    {"components":[{"type":"GInstance"}]},
    {"id":"level","components":[{"type":"LevelData","IdeasToSpawn":1,"canvas":{"object":"hud","component":"IngameCanvas"}}]},
    {"id":"hud","instance":"ui/IngameHud"}]})");
  ASSERT_TRUE(def);
  ASSERT_TRUE(engine->LoadSceneNow(def));
  engine->Frame();
  // Passing true includes inactive objects in the search. The bar is expected to be switched off
  // here, so a plain search could not tell a hidden bar from a missing one.
  auto* layout = engine->FindObjectOfType<quill::ProgressBarLayout>(true);
  ASSERT_NE(layout, nullptr);
  EXPECT_FALSE(layout->gameObject()->activeSelf());
}

TEST_F(ProgressBar, ProgressValuesAreClampedAndAJumpingElementShowsItsTargetAtOnce) {
  ProgressElementController* e = Element(0);
  struct Case {
    float set, stored;
  };
  // The order matters: the last case leaves a target of 0.4, so the check after the loop compares
  // a target that is not zero with a fill that has had no step to move.
  const Case cases[] = {{1.5f, 1}, {-0.3f, 0}, {0.4f, 0.4f}};
  for (const Case& c : cases) {
    e->SetProgressValue(c.set);
    EXPECT_FLOAT_EQ(e->progressValue(), c.stored) << c.set;
  }
  EXPECT_FLOAT_EQ(Shown(0), 0) << "an animated element has not moved yet";
  e->fillOverTime = false;
  Play();
  // The count is taken after Play(), so the comparison covers only what setting the target to 1
  // causes.
  const int completes = hudSounds->Count(kCompleteSound);
  e->SetProgressValue(1);
  EXPECT_FLOAT_EQ(Shown(0), 1) << "without fillOverTime the target shows at once";
  EXPECT_TRUE(e->IsFull());
  Frames(5);
  EXPECT_EQ(hudSounds->Count(kCompleteSound), completes) << "and never raises the completion";
}

TEST_F(ProgressBar, AnAnimatedElementFillsAtItsSpeedAndCompletesOnce) {
  Play();
  ProgressElementController* e = Element(0);
  e->fillSpeed = 0.2f;  // the component's own default: a whole element in 5 s
  int completes = 0;
  hud()->OnProgressCompletedEvent.AddListener([&] { ++completes; });
  // This only sets the target. The fill itself advances in the engine steps that StepsUntilFull
  // runs.
  e->SetProgressValue(1);
  const int steps = StepsUntilFull(0);
  // 0.004 a step: 250 steps, give or take the last one (250 single-precision additions are not exactly 1).
  EXPECT_NEAR(steps, 250, 1);
  EXPECT_FLOAT_EQ(e->CurrentValue, 1) << "the last step lands on the target";
  EXPECT_FLOAT_EQ(Shown(0), 1);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(hudSounds->Count(kCompleteSound), 1);
  EXPECT_TRUE(e->GetComponent<qr::Animator>()->IsInState("Full")) << "it swells";
  Frames(30);
  EXPECT_EQ(completes, 1) << "once per filling";

  // Falling is not animated: at 0.004 a step, going from 1 to 0.3 would take 175 steps, but a
  // single one must do.
  e->SetProgressValue(0.3f);
  engine->Frame();
  EXPECT_FLOAT_EQ(Shown(0), 0.3f) << "a lower target shows on the next step";
}

TEST_F(ProgressBar, AnElementWaitsUntilTheOneBeforeItIsFull) {
  Play();
  Element(0)->SetProgressValue(0.6f);
  Element(1)->SetProgressValue(1);
  // Sixty steps are twice what element 0 needs for 0.6 at 0.02 a step, so it has come to rest.
  // Element 1 had time to move as well, and stays at 0 only because it waits.
  Frames(60);
  EXPECT_FLOAT_EQ(Element(0)->CurrentValue, 0.6f);
  EXPECT_FLOAT_EQ(Element(1)->CurrentValue, 0) << "the element before it stands at 0.6";
  EXPECT_FALSE(hud()->IsProgressFilling()) << "the first element that is not full is not filling";
  Element(0)->SetProgressValue(1);
  // No step has run since the target rose, so the answer has to come from the gap between 0.6 and
  // 1, not from movement.
  EXPECT_TRUE(hud()->IsProgressFilling());
  EXPECT_NEAR(StepsUntilFull(0), 20, 1) << "0.4 at 1 a second";
  // The bar's elements step in order, so the next one starts in the very step the one before it became full.
  EXPECT_FLOAT_EQ(Element(1)->CurrentValue, 0.02f);
  // Element 1 already has 0.02 from the step that filled element 0, and the remaining 0.98 takes
  // 49 more.
  EXPECT_NEAR(StepsUntilFull(1), 49, 1);
}

TEST_F(ProgressBar, ThePauseHoldsTheFill) {
  ASSERT_TRUE(ld()->IsGamePaused());
  Element(0)->SetProgressValue(1);
  Frames(30);
  EXPECT_FLOAT_EQ(Element(0)->CurrentValue, 0) << "a step's benefit waits for its fill, so the fill waits for play";
  // Play() has to run at least one step itself, because the fill is checked straight after it.
  Play();
  EXPECT_GT(Element(0)->CurrentValue, 0);
}

TEST_F(ProgressBar, UpdateProgressFillsTheCollectedStepsAndStartsTheNext) {
  int called = 0;
  // With nothing collected, the element at index 0 is the next step and gets the first fill of
  // 0.2. The empty callback is never needed.
  hud()->UpdateProgress(0, {});
  EXPECT_FLOAT_EQ(Element(0)->progressValue(), 0.2f);
  EXPECT_EQ(hudSounds->Count(kFillSound), 0) << "no fill sound for no steps";

  // Elements below the count get a target of 1, and the one at the count gets 0.2. The callback is
  // passed once but runs for each of the two steps, as its element fills.
  hud()->UpdateProgress(2, [&] { ++called; });
  EXPECT_FLOAT_EQ(Element(0)->progressValue(), 1);
  EXPECT_FLOAT_EQ(Element(1)->progressValue(), 1);
  EXPECT_FLOAT_EQ(Element(2)->progressValue(), 0.2f) << "a first fill of the next step";
  EXPECT_FLOAT_EQ(Element(3)->progressValue(), 0);
  EXPECT_EQ(hudSounds->Count(kFillSound), 1);
  EXPECT_EQ(called, 0) << "each step's callback waits for its element";
  Play();
  // Play() has already used some steps, so the exact number is not checked, only that the limit
  // was not reached, which would give -1.
  EXPECT_GT(StepsUntilFull(0), 0);
  EXPECT_EQ(called, 1) << "in the step the element shows full";
  EXPECT_GT(StepsUntilFull(1), 0);
  EXPECT_EQ(called, 2) << "once per element that newly shows a step";
  EXPECT_TRUE(hud()->IsProgressFilling()) << "element 2 fills towards its first 0.2";
}

TEST_F(ProgressBar, AStepNoElementNewlyShowsIsHandedOutAtOnce) {
  Play();
  for (ProgressElementController* e : {Element(0), Element(1), Element(2), Element(3)}) e->fillOverTime = false;
  int called = 0;
  hud()->UpdateProgress(4, [&] { ++called; });
  EXPECT_EQ(called, 4) << "jumping elements show their steps at once";
  // Each call adds its own power of ten, so the total shows which callbacks ran and how often.
  // Here 4 + 10 = 14 means the repeated call ran its callback once, not once for each of the four
  // steps already shown.
  hud()->UpdateProgress(4, [&] { called += 10; });
  EXPECT_EQ(called, 14) << "a step already shown";
  hud()->UpdateProgress(5, [&] { called += 100; });
  EXPECT_EQ(called, 114) << "the fifth element is off in a level of four items";
  hud()->UpdateProgress(6, [&] { called += 1000; });
  EXPECT_EQ(called, 1114) << "beyond the bar";
}

TEST_F(ProgressBar, TriggerInfoScreenWithoutAnOpenerLeavesTheCallbackUnrun) {
  ProgressElementController* e = Element(0);
  // Running a step after the destruction means TriggerInfoScreen meets a reference whose object is
  // gone.
  engine->Destroy(e->showInfoScreenHelper.Get());
  engine->Frame();
  bool ran = false;
  e->TriggerInfoScreen([&] { ran = true; });
  Frames(3);
  EXPECT_FALSE(ran);
  EXPECT_EQ(InfoScreens(), 0);
}

TEST_F(ProgressBar, InALevelThatExplainsItsStepsTheBenefitComesWhenTheExplanationCloses) {
  ld()->ShowProgressInfoScreensOnPickup = true;
  Play();
  TouchWithIdea("ItemA");
  // The pickup takes some steps after the touch. The wait ends in the step the progress rises, so
  // the next checks see the screen just as it opens.
  ASSERT_TRUE(RunUntil([&] { return ld()->CurrentNSBProgress == 1; }, 100));
  ASSERT_EQ(InfoScreens(), 1) << "the step's explanation opens on pickup";
  EXPECT_TRUE(ld()->IsGamePaused());
  auto* lifted = Element(0)->GetComponent<qr::Canvas>();
  ASSERT_NE(lifted, nullptr);
  EXPECT_TRUE(lifted->overrideSorting);
  EXPECT_EQ(lifted->sortingLayerID(),
            quill::InfoScreenBehavior::GetSortingLayerID(*engine, quill::SelectableSortingLayer::GameInfoLayer))
      << "the element stands above the dimming";
  // At 0.02 a step a whole element takes 50 steps, so 80 are plenty. The fill runs on here
  // although the game is paused, unlike under the pause at the level's start.
  Frames(80);
  EXPECT_TRUE(Element(0)->IsFull()) << "and fills behind the screen";
  EXPECT_FALSE(Revealed("Bridge")) << "but the benefit waits for the player";
  EXPECT_EQ(Stock(0), 1);

  // Closing the screen hands out the benefit within this call: the bridge and the stock, which
  // goes from 1 to 4, are checked without another step.
  engine->FindObjectOfType<quill::InfoScreenBehavior>()->OnInfoPressed();
  EXPECT_TRUE(Revealed("Bridge"));
  EXPECT_EQ(Stock(0), 4);
  EXPECT_FALSE(ld()->IsGamePaused()) << "the level runs on as before";
}

TEST_F(ProgressBar, InALevelThatExplainsItsStepsAStepWithoutAnExplanationIsHandedOutAtOnce) {
  ld()->ShowProgressInfoScreensOnPickup = true;
  // Element 0 has no screen to show; element 1's opener is a trigger-based one that has been used up.
  Element(0)->showInfoScreenHelper->InfoScreenPrefab = {};
  Element(1)->showInfoScreenHelper->IsTriggerBased = true;
  Element(1)->showInfoScreenHelper->wasTriggered = true;
  Play();
  for (const char* item : {"ItemA", "ItemB"}) {
    SCOPED_TRACE(item);
    // Read before the touch, so each pass waits for its own item: 1 for ItemA, then 2 for ItemB.
    const int step = ld()->CurrentNSBProgress + 1;
    TouchWithIdea(item);
    ASSERT_TRUE(RunUntil([&] { return ld()->CurrentNSBProgress == step; }, 100));
    EXPECT_EQ(InfoScreens(), 0);
    EXPECT_FALSE(ld()->IsGamePaused());
  }
  EXPECT_TRUE(Revealed("Bridge"));
  EXPECT_TRUE(Revealed("Shelf"));
  // The step's benefit has already been handed out, so its callback must not stay behind in the
  // opener, where it could be run again.
  EXPECT_FALSE(Element(1)->showInfoScreenHelper->_OnResetCallback) << "the opener keeps no stale step";
}

}  // namespace
