// Ladders with ideas on them (the climbing area's rules, leaving while paused, climbing through the platform at
// the top) and removing placed tools in remove mode.
#include <gtest/gtest.h>

#include "agent/IdeaBehavior.h"
#include "elements/IActivateable.h"
#include "placement/IIgnoreNextPointer.h"
#include "placement/ToolRemovable.h"
#include "placement/ToolWorld.h"
#include "runtime/GameObject.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/render/SpriteRenderer.h"
#include "ui/IngameCanvas.h"

using quill::EBuildMode;
using quill::IdeaBehavior;
using quill::IdeaStates;
using quill::LadderBehavior;
using tool_test::ToolWorld;

namespace {

// The ladder of these tests stands at x -0.5 from the floor (y -4) to the shelf (y -1). Its climbing area is
// 0.8 wide and reaches from -4 to -1.05: its centre strip is x -0.54 .. -0.46, its middle at y -2.525.
constexpr float kLadderX = -0.5f;

// Every test begins with one placed ladder whose foot is on the floor and whose top is at the
// Shelf. ToolWorld::SetUp has to run first, because Placed needs the loaded level.
class Ladders : public ToolWorld {
 protected:
  void SetUp() override {
    ToolWorld::SetUp();
    ladderObj = Placed("tools/Ladder", {kLadderX, -2.5f, 0});
    ladderRef = ladderObj;
    ladder = Ladder(ladderObj);
  }
  bool Listed(IdeaBehavior* idea) const {
    for (auto& r : ladder->ideas)
      if (r.Get() == idea) return true;
    return false;
  }
  qr::Collider2D& Body(IdeaBehavior* idea) const { return *idea->collider2d.Get(); }
  // The exemption is asked for one pair of colliders, so this tells only whether this idea passes
  // through the Shelf, not whether others do.
  bool PassesShelf(IdeaBehavior* idea) const {
    auto* world = engine->GetSystem<qr::PhysicsWorld>();
    return world->IsIgnoringCollision(idea->collider2d.Get(), engine->Find("Shelf")->GetComponent<qr::Collider2D>());
  }
  // ladderObj and ladder are plain pointers and dangle once the ladder is destroyed; after a
  // removal only ladderRef may be read.
  qr::GameObject* ladderObj = nullptr;
  qr::Ref<qr::GameObject> ladderRef;  // reads none once the ladder is gone
  LadderBehavior* ladder = nullptr;
};

TEST_F(Ladders, TheLowerHalfCatchesAndTheMiddleTenthClimbs) {
  struct Case {
    const char* what;
    float x, y;
    bool listed, climbs;
  };
  // Both limits are strict. The strip is a tenth of 0.8, so 0.04 to each side: an offset of 0.03
  // climbs, 0.04 on the edge does not. An idea is caught only below y -2.525, so -3.0 is listed
  // while -2.525 itself is not.
  const Case cases[] = {
      {"lower half, on the centre line", kLadderX, -3.7f, true, true},
      {"lower half, inside the strip", kLadderX + 0.03f, -3.0f, true, true},
      {"lower half, beside the strip", kLadderX + 0.2f, -3.7f, true, false},
      {"lower half, on the strip's edge", kLadderX + 0.04f, -3.7f, true, false},
      {"upper half", kLadderX, -1.8f, false, false},
      {"exactly at the middle", kLadderX, -2.525f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IdeaBehavior* idea = PlaceIdea({c.x, c.y, 0});
    engine->Frame();  // the idea starts; the level is paused, so nothing moves
    // The position is set again after the starting frame because the rows on the strip's edge and
    // at the exact middle allow no drift.
    idea->transform()->SetPosition({c.x, c.y, 0});
    ladder->OnTriggerStay2D(Body(idea));
    EXPECT_EQ(Listed(idea), c.listed);
    EXPECT_EQ(idea->IsInClimbState(), c.climbs);
    // An idea left in the list would count as the one before the next row's newcomer, and the list
    // would go on naming an idea that is about to be destroyed.
    ladder->ideas.clear();
    engine->Destroy(idea->gameObject());
    engine->Frame();
  }
}

TEST_F(Ladders, ANewcomerBesideTheStripPullsTheIdeaBeforeItOntoTheLadder) {
  IdeaBehavior* first = PlaceIdea({kLadderX + 0.25f, -3.7f, 0});
  IdeaBehavior* second = PlaceIdea({kLadderX - 0.25f, -3.7f, 0});
  engine->Frame();
  ladder->OnTriggerStay2D(Body(first));
  EXPECT_FALSE(first->IsInClimbState()) << "alone beside the strip it waits";
  // At 0.25 from the centre line both ideas are inside the area, which reaches 0.4 to each side,
  // but outside the strip's 0.04. The arrival of second therefore sends first up, not itself.
  ladder->OnTriggerStay2D(Body(second));
  EXPECT_TRUE(first->IsInClimbState());
  EXPECT_FLOAT_EQ(first->transform()->position().x, kLadderX) << "moved onto the ladder's centre line";
  EXPECT_FLOAT_EQ(first->transform()->position().y, -3.7f);
  EXPECT_FALSE(second->IsInClimbState());

  // The next newcomer pulls the one that arrived just before it.
  IdeaBehavior* third = PlaceIdea({kLadderX + 0.3f, -3.7f, 0});
  engine->Frame();
  ladder->OnTriggerStay2D(Body(third));
  EXPECT_TRUE(second->IsInClimbState());
  EXPECT_FALSE(third->IsInClimbState());

  // With the one before the newest already climbing, nobody is pulled.
  third->transform()->SetPosition({kLadderX, -3.7f, 0});
  ladder->OnTriggerStay2D(Body(third));
  ASSERT_TRUE(third->IsInClimbState());
  IdeaBehavior* fourth = PlaceIdea({kLadderX - 0.3f, -3.7f, 0});
  engine->Frame();
  ladder->OnTriggerStay2D(Body(fourth));
  EXPECT_FALSE(fourth->IsInClimbState());
  EXPECT_FLOAT_EQ(fourth->transform()->position().x, kLadderX - 0.3f);
  EXPECT_EQ(ladder->ideas.size(), 4u) << "each idea is listed once";
  // A stay event repeats for as long as an idea is inside, so the handler must not add it twice.
  ladder->OnTriggerStay2D(Body(fourth));
  EXPECT_EQ(ladder->ideas.size(), 4u);
}

TEST_F(Ladders, LeavingWhilePausedIsIgnoredWhileStillDeepInside) {
  IdeaBehavior* idea = PlaceIdea({kLadderX, -3.0f, 0});
  engine->Frame();
  ladder->OnTriggerStay2D(Body(idea));
  ASSERT_TRUE(idea->IsInClimbState());
  ASSERT_TRUE(ld()->IsGamePaused());
  // Pausing takes an idea's body out of the physics world, which can look like a leave. At (-0.5,
  // -3.0) the idea is 0.4 from either side and 1.0 above the area's bottom, far deeper than 0.1,
  // so the ladder keeps it.
  ladder->OnTriggerExit2D(Body(idea));
  EXPECT_TRUE(idea->IsInClimbState()) << "paused and more than 0.1 inside: not a real leave";
  EXPECT_TRUE(Listed(idea));

  ladder->ignoreTriggerExitOnPause = false;
  ladder->OnTriggerExit2D(Body(idea));
  EXPECT_FALSE(idea->IsInClimbState()) << "every leave counts with the setting off";
  EXPECT_FALSE(Listed(idea));
}

TEST_F(Ladders, AnIdeaWalksInClimbsThroughTheShelfsEndAndWalksOnUpThere) {
  IdeaBehavior* idea = PlaceIdea({-3, -3.69f, 0}, 0, 1);
  Play();
  ASSERT_TRUE(RunUntil([&] { return idea->IsInClimbState(); }, 400));
  EXPECT_NEAR(idea->transform()->position().x, kLadderX, 0.05f);
  EXPECT_TRUE(PassesShelf(idea)) << "the shelf does not block an idea climbing this ladder";

  // A pause mid-climb takes the body out of the world; the ladder keeps it.
  Frames(20);
  // OnPlayClicked toggles, so this first call pauses and the one below resumes.
  hud()->OnPlayClicked();
  Frames(5);
  EXPECT_TRUE(idea->IsInClimbState());
  hud()->OnPlayClicked();

  ASSERT_TRUE(RunUntil([&] { return !idea->IsInClimbState(); }, 400));
  EXPECT_FALSE(PassesShelf(idea)) << "the shelf is solid again once the idea has left the ladder";
  // Leaving the ladder comes before settling, so these frames let the idea come to stand on the
  // shelf and walk clear of the ladder.
  Frames(150);
  EXPECT_GT(idea->transform()->position().y, -1.0f) << "standing on the shelf";
  EXPECT_GT(idea->transform()->position().x, kLadderX + 0.5f) << "and walking on along it";
  EXPECT_EQ(idea->state(), IdeaStates::Walking);
}

// ---- removal ---------------------------------------------------------------------------------------------------

TEST_F(Ladders, RemovingALadderReleasesItsClimbersAndEndsRemoveMode) {
  IdeaBehavior* a = PlaceIdea({kLadderX, -3.0f, 0});
  IdeaBehavior* b = PlaceIdea({kLadderX, -2.0f, 0});
  engine->Frame();
  // b is at y -2.0, above the middle at -2.525, where the ladder catches nobody, so it is made a
  // climber and listed by hand. a is at -3.0 on the centre line and gets there through the
  // handler. Removal must release both.
  b->StartClimb();
  ladder->ideas.emplace_back(b);
  ladder->OnTriggerStay2D(Body(a));
  ASSERT_TRUE(a->IsInClimbState());
  ASSERT_TRUE(PassesShelf(a));
  const int stock = ld()->placeables[0].currentAmmount;

  hud()->OnRemoveClicked();
  ASSERT_EQ(ld()->buildMode(), EBuildMode::BM_Remove);
  EXPECT_EQ(ladderObj->GetComponent<qr::SpriteRenderer>()->sortingLayerName(), "GameInfoLayer")
      << "lifted above the dimming";
  // The press travels through the input queue, each call running one frame, so it covers finding
  // the ladder under the pointer as well as removing it.
  Down({kLadderX, -3.3f});
  Up({kLadderX, -3.3f});
  EXPECT_FALSE(a->IsInClimbState());
  EXPECT_FALSE(b->IsInClimbState());
  EXPECT_FALSE(PassesShelf(a));
  engine->Frame();
  EXPECT_FALSE(ladderRef) << "the ladder is gone";
  EXPECT_FALSE(ld()->IsInBuildMode());
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_None);
  EXPECT_EQ(ld()->placeables[0].currentAmmount, stock) << "no refund";
  EXPECT_EQ(ld()->toolsRemoved, 1);
  EXPECT_EQ(levelSounds()->Count("ui_remove_object"), 1);
  EXPECT_TRUE(ld()->removableTools.empty());
}

TEST_F(Ladders, APressOutsideRemoveModeRemovesNothing) {
  Down({kLadderX, -3.3f});
  Up({kLadderX, -3.3f});
  EXPECT_TRUE(ladderRef);
  // Nor while a tool is being positioned: build mode, but not remove mode.
  ld()->SetBuildMode(true);
  // Calling the click handler directly skips the pointer path, so it is ToolRemovable's own check
  // of the mode that keeps the ladder.
  ladderObj->GetComponent<quill::ToolRemovable>()->OnObjectClicked();
  EXPECT_TRUE(ladderRef);
  EXPECT_EQ(ld()->toolsRemoved, 0);
  ld()->SetBuildMode(false);
  EXPECT_EQ(ladderObj->GetComponent<qr::SpriteRenderer>()->sortingLayerName(), "Default");
}

// An element that can be switched off in remove mode, and an object-click opener that is told to skip the press.
class FakeLine : public qr::Component, public quill::IActivateable {
 public:
  bool on = true;
  // Counts DeActivate calls, since the flag alone could not show a second call on an element that
  // is already off.
  int offs = 0;
  void Activate() override { on = true; }
  void DeActivate() override {
    on = false;
    ++offs;
  }
  bool IsActivated() const override { return on; }
  bool CanBeActivated() const override { return true; }
};
class FakeOpener : public qr::Component, public quill::IIgnoreNextPointer {
 public:
  int told = 0;
  void IgnoreNextPointer() override { ++told; }
};

TEST_F(Ladders, DisablingSwitchesTheElementOffAndStaysRegistered) {
  qr::GameObject* go = engine->CreateObject("Line");
  auto* line = go->AddComponent<FakeLine>();
  // The opener sits on a child object, so the search for openers to tell has to go below the
  // object that holds the ToolRemovable.
  auto* opener = engine->CreateObject("Opener", go->transform())->AddComponent<FakeOpener>();
  auto* removable = go->AddComponent<quill::ToolRemovable>();
  removable->RemoveBehavior = quill::ERemovableBehavior::E_DISABLE;
  engine->Frame();

  hud()->OnRemoveClicked();
  removable->OnObjectClicked();
  EXPECT_FALSE(line->on);
  EXPECT_EQ(opener->told, 1) << "the same press opens no explanation";
  engine->Frame();
  EXPECT_TRUE(qr::Ref<qr::GameObject>(go)) << "switched off, not destroyed";
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_None) << "remove mode ends";
  EXPECT_EQ(levelSounds()->Count("ui_remove_object"), 0) << "no remove sound for a switch-off";

  hud()->OnRemoveClicked();
  removable->OnObjectClicked();
  EXPECT_EQ(line->offs, 1) << "an element already off is left alone";
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_Remove) << "and remove mode stays on";
  EXPECT_EQ(opener->told, 2) << "the openers are told before the behaviour decides";
  line->Activate();
  // Remove mode is still on from the click that did nothing, so it is not entered again here. With
  // this one, three clicks have made two switch-offs, and only those count in toolsRemoved.
  removable->OnObjectClicked();
  EXPECT_EQ(line->offs, 2) << "switched on again, it can be switched off again";
  EXPECT_EQ(ld()->toolsRemoved, 2);
}

TEST_F(Ladders, RemovalActsOnTheNamedObjectInsteadOfItself) {
  qr::GameObject* whole = engine->CreateObject("Whole");
  qr::Ref<qr::GameObject> wholeRef(whole);
  qr::GameObject* handle = engine->CreateObject("Handle", whole->transform());
  auto* removable = handle->AddComponent<quill::ToolRemovable>();
  // The component sits on the child but names the parent, so destroying the parent takes the
  // handle and the component with it; removable must not be used after the next frame.
  removable->ToRemoveIfNotSelf = whole;
  engine->Frame();
  hud()->OnRemoveClicked();
  removable->OnObjectClicked();
  engine->Frame();
  EXPECT_FALSE(wholeRef);
  EXPECT_TRUE(ladderRef);
}

}  // namespace
