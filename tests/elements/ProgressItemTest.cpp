// Progress items on their own: the flight to the idea that touches them, who collects them, a pause, and what a
// step's benefit hands out. The HUD here is a stand-in that shows each step at once, so every benefit comes in the
// step its item arrives (the bar's own timing is in tests/ui and tests/flow).
#include <gtest/gtest.h>

#include "elements/PFxBehaviour.h"
#include "elements/PlatformBase.h"
#include "elements/ProgressHandBehavior.h"
#include "elements/ProgressWorld.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/Transform.h"
#include "flow/GInstance.h"

using quill::ProgressHandBehavior;

namespace {

// Pauses the level from inside its first fixed step, after the ideas made earlier have had theirs.
class PauseInStep : public qr::Component {
 public:
  void FixedUpdate() override {
    if (done) return;
    done = true;
    quill::GInstance::LD(engine())->SetGamePaused(true);
  }
  bool done = false;
};

// Keeps each step's callback instead of showing the step: the item waits, finished, for its benefit.
class HoldingHud : public idea_test::CountingHud {
 public:
  std::vector<std::function<void()>> held;
  void UpdateProgress(int, std::function<void()> callback) override { held.push_back(std::move(callback)); }
};

class ProgressItems : public progress_test::ProgressWorld {
 protected:
  void SetUp() override {
    ProgressWorld::SetUp();
    standIn = AddHud();
  }
  // A standing point for an item to fly to, `distance` to its right.
  qr::Transform* PointBeside(ProgressHandBehavior* item, float distance) {
    qr::GameObject* point = engine->CreateObject("Point");
    point->transform()->SetPosition(item->transform()->position() + qr::Vector3(distance, 0, 0));
    return point->transform();
  }
  // Frames until the level has `steps` progress steps; the number of frames it took, or -1.
  int FramesUntilStep(int steps, int limit = 400) {
    for (int i = 1; i <= limit; ++i) {
      engine->Frame();
      if (ld()->CurrentNSBProgress >= steps) return i;
    }
    return -1;
  }
  idea_test::CountingHud* standIn = nullptr;
};

TEST_F(ProgressItems, AnItemFliesStraightToAStandingTargetAtItsSpeedAndAddsItsStepOnArrival) {
  struct Case {
    float distance;
    int steps;  // fixed steps of flight, the last one adding the step
  };
  // 0.05 units a step: 1.0 takes 20 steps, 0.51 takes 11 (ten whole steps and a short one), a target where the
  // item is takes the first step.
  const Case cases[] = {{1.0f, 20}, {0.51f, 11}, {0.05f, 1}, {0.0f, 1}};
  const char* items[] = {"ItemA", "ItemB", "ItemC", "ItemD"};
  ld()->canvas = engine->CreateObject("HoldingHud")->AddComponent<HoldingHud>();
  Play();
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].distance);
    qr::Ref<ProgressHandBehavior> item = Item(items[k]);
    qr::Transform* target = PointBeside(item.Get(), cases[k].distance);
    const qr::Vector3 goal = target->position();
    item->wasCollected = true;
    item->target = target;
    const int before = ld()->CurrentNSBProgress;
    int step = 0;
    while (ld()->CurrentNSBProgress == before && step < 100) {
      ++step;
      engine->Frame();
      if (ld()->CurrentNSBProgress == before) {
        EXPECT_NE(item->transform()->position(), goal) << "arrived early";
      }
    }
    EXPECT_EQ(step, cases[k].steps);
    EXPECT_TRUE(item->collectionSequenceStarted);
  }
}

TEST_F(ProgressItems, TheIdeaThatTouchesItCollectsItAndCarriesItOverItsHeadUntilTheBarCallsBack) {
  auto* holding = engine->CreateObject("HoldingHud")->AddComponent<HoldingHud>();
  ld()->canvas = holding;
  Play();
  quill::IdeaBehavior* idea = TouchWithIdea("ItemB");
  qr::Ref<ProgressHandBehavior> item = Item("ItemB");
  engine->Frame();
  EXPECT_TRUE(item->wasCollected);
  EXPECT_EQ(item->target.Get(), idea->CollectMoveToPos.Get());
  // 0.55 over the idea's centre, and the idea walks on meanwhile: more than the 11 steps a standing target takes.
  EXPECT_GT(FramesUntilStep(1), 11);
  EXPECT_TRUE(item->finished);
  EXPECT_EQ(item->progressStep, 1);
  // It reaches the point in its own step; the idea then walks on in the physics step, one step's walk ahead.
  auto lag = [&] { return (item->transform()->position() - idea->CollectMoveToPos->position()).Magnitude(); };
  EXPECT_LT(lag(), 0.02f) << "it arrives at the point";
  Frames(25);
  EXPECT_LT(lag(), 0.02f) << "and rides there";
  EXPECT_FALSE(Revealed("Bridge")) << "no benefit before the bar calls back";
  ASSERT_EQ(holding->held.size(), 1u) << "one step, added once";
  holding->held[0]();
  EXPECT_TRUE(Revealed("Bridge"));
  engine->Frame();
  EXPECT_FALSE(item) << "gone with its benefit";
}

TEST_F(ProgressItems, TwoIdeasTouchingItInOneStepGiveOneStepToTheFirst) {
  Play();
  quill::IdeaBehavior* first = TouchWithIdea("ItemC", 1);
  quill::IdeaBehavior* second = TouchWithIdea("ItemC", -1);
  qr::Ref<ProgressHandBehavior> item = Item("ItemC");
  engine->Frame();
  ASSERT_TRUE(item->wasCollected);
  qr::Transform* carrier = item->target.Get();
  EXPECT_TRUE(carrier == first->CollectMoveToPos.Get() || carrier == second->CollectMoveToPos.Get());
  quill::IdeaBehavior* late = TouchWithIdea("ItemC");
  Frames(3);
  EXPECT_EQ(item->target.Get(), carrier) << "a later touch changes nothing";
  Frames(60);
  EXPECT_EQ(ld()->CurrentNSBProgress, 1) << "one item, one step";
  (void)late;
}

TEST_F(ProgressItems, AnItemWhoseIdeaIsGoneFinishesWhereItIs) {
  Play();
  quill::IdeaBehavior* idea = TouchWithIdea("ItemA");
  qr::Ref<ProgressHandBehavior> item = Item("ItemA");
  auto* holding = engine->CreateObject("HoldingHud")->AddComponent<HoldingHud>();
  ld()->canvas = holding;  // so that the item stays to be looked at
  engine->Frame();
  ASSERT_TRUE(item->wasCollected);
  engine->Frame();  // one step of flight
  engine->Destroy(idea->gameObject());
  engine->Frame();  // still there in this step; gone at its end
  const qr::Vector3 where = item->transform()->position();
  ASSERT_EQ(ld()->CurrentNSBProgress, 0);
  engine->Frame();
  EXPECT_EQ(ld()->CurrentNSBProgress, 1) << "finishes at once";
  EXPECT_EQ(item->transform()->position(), where);
}

TEST_F(ProgressItems, AnItemTouchedWhileThePauseHoldsWaitsForPlay) {
  // A pause that begins inside a fixed step (an info screen opening there) leaves that step's physics to run: an
  // idea still awake touches the item while the level is already paused.
  Play();
  qr::Ref<ProgressHandBehavior> item = Item("ItemD");
  const qr::Vector3 lying = item->transform()->position();
  TouchWithIdea("ItemD");
  engine->CreateObject("Pauser")->AddComponent<PauseInStep>();
  engine->Frame();
  ASSERT_TRUE(ld()->IsGamePaused());
  EXPECT_TRUE(item->wasCollected) << "touched while paused";
  Frames(30);
  EXPECT_FALSE(item->collectionSequenceStarted);
  EXPECT_EQ(item->transform()->position(), lying) << "it stands still";
  item->OnFinished();
  EXPECT_EQ(ld()->CurrentNSBProgress, 0) << "and does not finish while paused";

  ld()->SetGamePaused(false);
  Frames(3);
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->collectionSequenceStarted);
  const qr::Vector3 flying = item->transform()->position();
  EXPECT_NE(flying, lying);
  ld()->SetGamePaused(true);
  Frames(20);
  EXPECT_EQ(item->transform()->position(), flying) << "a pause in flight holds it";
  EXPECT_EQ(ld()->CurrentNSBProgress, 0);
  ld()->SetGamePaused(false);
  EXPECT_GT(FramesUntilStep(1), 0);
  EXPECT_TRUE(Revealed("Bridge"));
}

TEST_F(ProgressItems, EachStepHandsOutItsOwnBenefitAndStepsBeyondTheTableNothing) {
  // One item after another; the benefit of step n is the level's n-th entry.
  struct Case {
    const char* item;
    const char* revealed;  // the platform the step shows, or none
    int ladders, stoppers;  // stock afterwards
    int revealedTotal;      // elementsRevealed afterwards
    int toolSounds;         // "event_toolcount_increase" so far
  };
  const Case cases[] = {
      // Step 1: Bridge (Ledge is already visible and does not count; the empty slot is skipped), 1 + 2 ladders, one
      // sound for both entries.
      {"ItemA", "Bridge", 4, 0, 1, 1},
      {"ItemB", "Shelf", 4, 0, 2, 1},  // no tools: no sound
      {"ItemC", nullptr, 4, 1, 2, 2},
      {"ItemD", nullptr, 4, 1, 2, 2},  // step 4: beyond the table, the empty record
  };
  idea_test::RecordingSounds* bridgeSounds = RecordPlatform("Bridge");
  Play();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const int step = ld()->CurrentNSBProgress + 1;
    TouchWithIdea(c.item);
    ASSERT_GT(FramesUntilStep(step), 0);
    engine->Frame();
    EXPECT_EQ(Item(c.item), nullptr) << "the item goes with its benefit";
    if (c.revealed) {
      EXPECT_TRUE(Revealed(c.revealed));
    }
    EXPECT_EQ(Stock(0), c.ladders);
    EXPECT_EQ(Stock(1), c.stoppers);
    EXPECT_EQ(ld()->elementsRevealed, c.revealedTotal);
    EXPECT_EQ(levelSounds->Count("event_toolcount_increase"), c.toolSounds);
  }
  EXPECT_EQ(ld()->CurrentNSBProgress, 4) << "a step beyond the table still counts";
  EXPECT_FALSE(Revealed("Spare")) << "no step names it";
  EXPECT_EQ(bridgeSounds->Count("event_levelobject_appears"), 1);
  bool sparkled = false;
  for (auto* fx : engine->FindObjectsOfType<quill::PFxBehaviour>())
    sparkled = sparkled || fx->transform()->parent() == Platform("Bridge")->transform();
  EXPECT_TRUE(sparkled) << "the bridge's reveal effect plays";
}

TEST_F(ProgressItems, TheBenefitIsHandedOutOnceHoweverOftenTheBarCallsBack) {
  Play();
  auto* holding = engine->CreateObject("HoldingHud")->AddComponent<HoldingHud>();
  ld()->canvas = holding;
  TouchWithIdea("ItemA");
  ASSERT_GT(FramesUntilStep(1), 0);
  ASSERT_EQ(holding->held.size(), 1u);
  holding->held[0]();
  holding->held[0]();  // a bar that calls twice
  EXPECT_EQ(Stock(0), 4);
  EXPECT_EQ(levelSounds->Count("event_toolcount_increase"), 1);
}

TEST_F(ProgressItems, WithoutAHudAStepIsHandedOutWhenItsItemArrives) {
  ld()->canvas = nullptr;
  Play();
  TouchWithIdea("ItemA");
  ASSERT_GT(FramesUntilStep(1), 0);
  EXPECT_TRUE(Revealed("Bridge"));
  EXPECT_EQ(Stock(0), 4);
}

TEST_F(ProgressItems, ToolsForAToolTheLevelDoesNotHaveAreLeftOutWithAWarning) {
  ld()->placeables.resize(2);
  ld()->ProgressBenefits[0].ToolAmmounts = {{quill::EToolIndex::AdvertiseTool, 5},
                                            {quill::EToolIndex::ResearchTool, 1}};
  qr::LogCapture log;
  Play();
  TouchWithIdea("ItemA");
  ASSERT_GT(FramesUntilStep(1), 0);
  EXPECT_EQ(Stock(0), 2);
  EXPECT_TRUE(log.Contains(qr::LogLevel::Warning,
      "ProgressHandBehavior: progress step 1 adds tools at index 3, beyond the level's tool table"));
}

}  // namespace
