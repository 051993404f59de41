// The trampoline tool on the ToolWorld fixture: its placement rule as a table, a ladder under its foot, its cell,
// a trampoline at a ladder's top refusing the ladder, its look and colliders while positioned, its bounce and sound.
#include <gtest/gtest.h>

#include "elements/GroundBehaviour.h"
#include "placement/ToolWorld.h"
#include "placement/TrampolineBehavior.h"
#include "runtime/GameObject.h"
#include "runtime/animation/Animator.h"
#include "runtime/physics/BoxCollider2D.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/render/SpriteRenderer.h"

using quill::TrampolineBehavior;
using tool_test::ToolWorld;

namespace {

// A trampoline's object stands 0.35 above the floor of its cell: the cell centre plus its placing offset (0, -0.15).
constexpr float kFloorY = -3.5f - 0.15f;  // on the floors (top at y -4)
constexpr float kShelfY = -0.5f - 0.15f;  // on the shelves (top at y -1)
constexpr float kLadderY = -2.5f;

class TrampolineRules : public ToolWorld {
 protected:
  void SetUp() override {
    ToolWorld::SetUp();
    // The right floor counts as ground for tools; the left floor and the ledge are plain Ground.
    engine->Find("FloorRight")->AddComponent<quill::GroundBehaviour>();
    // A small trigger on Tools in the right floor's top at x 9.5: under a trampoline's foot, clear of its boxes.
    qr::GameObject* marker = engine->CreateObject("Marker");
    marker->SetLayer(12);  // Tools
    marker->transform()->SetPosition({9.5f, -4.1f, 0});
    auto* box = marker->AddComponent<qr::BoxCollider2D>();
    box->SetSize({0.2f, 0.1f});
    box->SetIsTrigger(true);
  }
  TrampolineBehavior* Trampoline(qr::GameObject* go) const { return go->GetComponent<TrampolineBehavior>(); }
};

TEST_F(TrampolineRules, ItNeedsAVisiblePlatformOrMarkedGroundAClearBoxAndAFreeCell) {
  struct Case {
    const char* what;
    float x, y;
    bool placeable;
  };
  const Case cases[] = {
      {"a revealed platform", 0.5f, kShelfY, true},
      {"ground marked by a GroundBehaviour", 5.5f, kFloorY, true},
      {"a hidden platform", -3.5f, kShelfY, false},
      {"plain ground without a GroundBehaviour", -5.5f, kFloorY, false},
      {"a ledge that is neither", -8.5f, kShelfY, false},
      {"over the hole: a trigger pad on Tools, passed over", 1.5f, kFloorY, false},
      {"a trigger on the ladder layer reaching into the clearance box", 7.5f, kFloorY, false},
      {"a marker on Tools under the foot that is neither support nor ladder, passed over", 9.5f, kFloorY, true},
      {"a post inside the clearance box", 8.5f, kFloorY, false},
      {"a wall reaching into the clearance box", 3.5f, kFloorY, false},
      {"in the air", 6.5f, kLadderY, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qr::GameObject* go = Spawn("tools/Trampoline", {c.x, c.y, 0});
    EXPECT_EQ(Trampoline(go)->IsPlaceable(), c.placeable);
    EXPECT_EQ(SpriteOf(go), c.placeable ? "trampoline_placing.svg" : "trampoline_refused.svg");
    engine->Destroy(go);
    engine->Frame();
  }
}

TEST_F(TrampolineRules, ALadderUnderItsFootRefusesItEvenOnAPlatform) {
  Placed("tools/Ladder", {2.5f, kLadderY, 0});
  qr::GameObject* go = Spawn("tools/Trampoline", {2.5f, kShelfY, 0});
  EXPECT_FALSE(Trampoline(go)->IsPlaceable()) << "the ladder's top reaches into the shelf under the trampoline";
  EXPECT_EQ(SpriteOf(go), "trampoline_refused.svg");
  qr::GameObject* next = Spawn("tools/Trampoline", {1.5f, kShelfY, 0});
  EXPECT_TRUE(Trampoline(next)->IsPlaceable()) << "the next cell of the same shelf";
}

TEST_F(TrampolineRules, AnOccupiedCellRefusesIt) {
  Placed("tools/Trampoline", {5.5f, kFloorY, 0});
  qr::GameObject* same = Spawn("tools/Trampoline", {5.5f, kFloorY, 0});
  EXPECT_FALSE(Trampoline(same)->IsPlaceable());
  // Blind to tools in the clearance test, the free-cell test (the snapped cell, the offset taken off) still finds it.
  Trampoline(same)->PlacingCheckLayerMask = {};
  EXPECT_FALSE(Trampoline(same)->IsPlaceable());
  qr::GameObject* next = Spawn("tools/Trampoline", {4.5f, kFloorY, 0});
  EXPECT_TRUE(Trampoline(next)->IsPlaceable()) << "trampolines may stand side by side";
  Placed("tools/Stopper", {6.5f, -3.5f, 0});
  qr::GameObject* onStopper = Spawn("tools/Trampoline", {6.5f, kFloorY, 0});
  Trampoline(onStopper)->PlacingCheckLayerMask = {};
  EXPECT_FALSE(Trampoline(onStopper)->IsPlaceable()) << "a stopper's cell is taken too";
}

TEST_F(TrampolineRules, ATrampolineAtALaddersTopRefusesTheLadder) {
  Placed("tools/Trampoline", {2.5f, kShelfY, 0});
  qr::GameObject* ladder = Spawn("tools/Ladder", {2.5f, kLadderY, 0});
  EXPECT_FALSE(Ladder(ladder)->IsPlaceable()) << "even on a revealed platform";
  EXPECT_EQ(SpriteOf(ladder), "ladder_refused.svg");
  qr::GameObject* beside = Spawn("tools/Ladder", {-0.5f, kLadderY, 0});
  EXPECT_TRUE(Ladder(beside)->IsPlaceable()) << "only the column under the trampoline is barred";
}

TEST_F(TrampolineRules, WithoutItsTestPointItIsRefusedAndKeepsItsLook) {
  qr::GameObject* go = Spawn("tools/Trampoline", {0.5f, kShelfY, 0});
  Trampoline(go)->bottomCheck = nullptr;
  EXPECT_FALSE(Trampoline(go)->IsPlaceable());
  EXPECT_EQ(SpriteOf(go), "trampoline_placing.svg");
}

TEST_F(TrampolineRules, WhilePositionedItNeitherBouncesNorCatchesAndPlacedItDoes) {
  qr::GameObject* go = Spawn("tools/Trampoline", {0.5f, kShelfY, 0});
  TrampolineBehavior* t = Trampoline(go);
  EXPECT_EQ(SpriteOf(go), "trampoline_placing.svg");
  ASSERT_TRUE(t->anim);
  EXPECT_FALSE(t->anim->enabled());
  for (qr::Collider2D* c : {t->triggerCollider2d.Get(), t->blockingCollider.Get(), t->ladderCollider.Get()}) {
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->enabled());
  }
  EXPECT_EQ(t->GetPlacingOffset().y, -0.15f);
  EXPECT_TRUE(t->IsGridBased());
  t->OnPlaced();
  EXPECT_EQ(SpriteOf(go), "trampoline.svg");
  EXPECT_TRUE(t->anim->enabled());
  for (qr::Collider2D* c : {t->triggerCollider2d.Get(), t->blockingCollider.Get(), t->ladderCollider.Get()})
    EXPECT_TRUE(c->enabled());
}

TEST_F(TrampolineRules, ItsBounceIsAnAnimationThatCallsForItsSound) {
  qr::GameObject* go = Placed("tools/Trampoline", {0.5f, kShelfY, 0});
  TrampolineBehavior* t = Trampoline(go);
  auto* sounds = go->AddComponent<idea_test::RecordingSounds>();
  t->sounds = sounds;
  t->PlayTrampolineSound();
  EXPECT_EQ(sounds->Count("bulb_trampoline"), 1);
  t->PlayTrampolineAnimation();
  EXPECT_TRUE(t->anim->GetTrigger("Bounce"));
  engine->Frame();
  EXPECT_TRUE(t->anim->IsInState("bounce"));
  EXPECT_EQ(SpriteOf(go), "trampoline_squash.svg");
  Frames(3);
  EXPECT_EQ(sounds->Count("bulb_trampoline"), 2) << "the clip's event";
  Frames(30);
  EXPECT_TRUE(t->anim->IsInState("idle"));
  EXPECT_EQ(SpriteOf(go), "trampoline.svg") << "settled on its normal look";
}

// Dragged from a tool button, as the player does: it stands at the snapped cell plus its offset.
TEST_F(TrampolineRules, DraggedFromTheToolBarItLandsOnItsCell) {
  ld()->placeables[0].prefab = qr::TemplateRef(&engine->assets(), "tools/Trampoline");
  DragTool(0, {5.3f, -4.4f});
  ASSERT_EQ(CountTools("Trampoline"), 1);
  const TrampolineBehavior* t = engine->FindObjectOfType<TrampolineBehavior>();
  EXPECT_FLOAT_EQ(t->transform()->position().x, 5.5f);
  EXPECT_FLOAT_EQ(t->transform()->position().y, kFloorY);
  EXPECT_TRUE(t->triggerCollider2d->enabled());
  EXPECT_EQ(ld()->placeables[0].currentAmmount, 1);
}

}  // namespace
