// Each tool's placement rule on the ToolWorld fixture, and the grid's snapping and lines.
#include <gtest/gtest.h>

#include <cmath>

#include "placement/GridRenderer.h"
#include "placement/ToolWorld.h"
#include "runtime/GameObject.h"
#include "runtime/physics/Collider2D.h"
#include "elements/PlatformBase.h"
#include "runtime/render/Camera.h"
#include "runtime/render/LineRenderer.h"
#include "support/TestSupport.h"

using quill::GridRenderer;
using quill::LadderBehavior;
using quill::StopperBehavior;
using tool_test::ToolWorld;

namespace {

// A ladder snapped to a cell centre stands with its foot on the floor (y -4) and its top on the shelves (y -1) when
// its object is at y -2.5.
constexpr float kLadderY = -2.5f;
// Half a cell above the surface the stopper stands on: the floor's top is at y -4, so -4 + 0.5 =
// -3.5.
constexpr float kFloorStopperY = -3.5f;
constexpr float kShelfStopperY = -0.5f;

class Rules : public ToolWorld {};

TEST_F(Rules, LadderNeedsFootTopAndClearance) {
  struct Case {
    const char* what;
    float x;
    bool placeable;
  };
  const Case cases[] = {
      {"floor below, revealed platform above", -0.5f, true},
      {"on the right floor under the platform", 2.5f, true},
      {"over the hole in the floor: no foot", 0.5f, false},
      {"a wall inside the clearance box", 3.5f, false},
      {"a hidden platform at the top", -3.5f, false},
      {"ground without a PlatformBase at the top", -7.5f, false},
      {"nothing at the top", 6.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qr::GameObject* go = Spawn("tools/Ladder", {c.x, kLadderY, 0});
    EXPECT_EQ(Ladder(go)->IsPlaceable(), c.placeable);
    EXPECT_EQ(SpriteOf(go), c.placeable ? "ladder_placing.svg" : "ladder_refused.svg");
    engine->Destroy(go);
    // One frame lets the destroyed ladder leave the world, so the next row meets only the
    // fixture's own scenery.
    engine->Frame();
  }
}

TEST_F(Rules, LadderBeingPositionedNeitherCatchesNorBlocks) {
  qr::GameObject* go = Spawn("tools/Ladder", {-0.5f, kLadderY, 0});
  LadderBehavior* ladder = Ladder(go);
  EXPECT_FALSE(ladder->collider2d->enabled());
  EXPECT_FALSE(ladder->blockingCollider->enabled());
  EXPECT_EQ(SpriteOf(go), "ladder_placing.svg");
  ladder->OnPlaced();
  EXPECT_TRUE(ladder->collider2d->enabled());
  EXPECT_TRUE(ladder->blockingCollider->enabled());
  EXPECT_EQ(SpriteOf(go), "ladder.svg");
}

TEST_F(Rules, AStopperAtTheTopForbidsALadderEvenOnARevealedPlatform) {
  // The ladder table accepts x 2.5 on the empty fixture, so a refusal here can only come from this
  // stopper, whose cell begins at y -1, where the ladder's top is.
  Placed("tools/Stopper", {2.5f, kShelfStopperY, 0});
  qr::GameObject* go = Spawn("tools/Ladder", {2.5f, kLadderY, 0});
  EXPECT_FALSE(Ladder(go)->IsPlaceable());
  EXPECT_EQ(SpriteOf(go), "ladder_refused.svg");
  qr::GameObject* beside = Spawn("tools/Ladder", {-0.5f, kLadderY, 0});
  EXPECT_TRUE(Ladder(beside)->IsPlaceable()) << "only the column under the stopper is barred";
}

TEST_F(Rules, ALaddersFootCountsOnlyOtherObjects) {
  // A placed ladder in the air has only its own climbing area under its foot.
  qr::GameObject* go = Placed("tools/Ladder", {-0.5f, 0.5f, 0});
  // A ladder's foot is 1.5 below its object and its top 1.5 above, so this one spans y -1 to 2.
  // Its colliders are already live, so a foot test that counted them would take the ladder for its
  // own support.
  EXPECT_FALSE(Ladder(go)->IsPlaceable());
  // The same foot test finds another ladder's area: a second ladder standing on top of the first is held there,
  // though its top (in the air) is not.
  qr::GameObject* low = Placed("tools/Ladder", {-0.5f, kLadderY, 0});
  EXPECT_TRUE(Ladder(low)->IsPlaceable()) << "a placed ladder's own colliders do not refuse it";
}

TEST_F(Rules, LadderWithoutTestPointsIsRefusedAndKeepsItsLook) {
  qr::GameObject* go = Spawn("tools/Ladder", {-0.5f, kLadderY, 0});
  // The spot is one the table accepts, so the refusal comes from the missing point alone.
  // IsPlaceable answers without changing the sprite, so here a false answer goes with the placing
  // look.
  Ladder(go)->topCheck = nullptr;
  EXPECT_FALSE(Ladder(go)->IsPlaceable());
  EXPECT_EQ(SpriteOf(go), "ladder_placing.svg");
}

TEST_F(Rules, StopperNeedsSupportNoLadderAndAFreeCell) {
  struct Case {
    const char* what;
    float x, y;
    bool placeable;
  };
  // x 1.5 is accepted at shelf height and refused at floor height: support has to lie directly
  // under the stopper. The two trigger rows show both sides of one rule, a trigger being no
  // support by itself and no obstacle where solid floor is there too.
  const Case cases[] = {
      {"plain solid ground", -5.5f, kFloorStopperY, true},
      {"a revealed platform", 1.5f, kShelfStopperY, true},
      {"a hidden platform's collider", -3.5f, kShelfStopperY, false},
      {"over the hole: nothing under it", 0.5f, kFloorStopperY, false},
      {"only a trigger under it, not part of a platform", 1.5f, kFloorStopperY, false},
      {"a trigger on the ladder layer does not cancel the floor", 7.5f, kFloorStopperY, true},
      {"a post inside the clearance box", 8.5f, kFloorStopperY, false},
      {"in the air", 6.5f, -2.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qr::GameObject* go = Spawn("tools/Stopper", {c.x, c.y, 0});
    EXPECT_EQ(Stopper(go)->IsPlaceable(), c.placeable);
    EXPECT_EQ(SpriteOf(go), c.placeable ? "stopper_placing.svg" : "stopper_refused.svg");
    engine->Destroy(go);
    engine->Frame();
  }
}

TEST_F(Rules, AStopperNeverStandsOnALadder) {
  Placed("tools/Ladder", {2.5f, kLadderY, 0});
  qr::GameObject* go = Spawn("tools/Stopper", {2.5f, kShelfStopperY, 0});
  EXPECT_FALSE(Stopper(go)->IsPlaceable()) << "the ladder's top reaches into the platform the stopper stands on";
  qr::GameObject* next = Spawn("tools/Stopper", {3.5f, kShelfStopperY, 0});
  EXPECT_TRUE(Stopper(next)->IsPlaceable()) << "the next cell of the same platform";
}

TEST_F(Rules, AnOccupiedCellRefusesAStopper) {
  Placed("tools/Stopper", {-5.5f, kFloorStopperY, 0});
  qr::GameObject* same = Spawn("tools/Stopper", {-5.5f, kFloorStopperY, 0});
  // Two tests can refuse here, the clearance box and the free cell, and this result does not tell
  // them apart; emptying the mask next leaves the free-cell test to answer.
  EXPECT_FALSE(Stopper(same)->IsPlaceable());
  // With the clearance test blind to tools, the free-cell test still finds the placed stopper in the cell.
  Stopper(same)->PlacingCheckLayerMask = {};
  EXPECT_FALSE(Stopper(same)->IsPlaceable());
  qr::GameObject* next = Spawn("tools/Stopper", {-4.5f, kFloorStopperY, 0});
  EXPECT_TRUE(Stopper(next)->IsPlaceable()) << "stoppers may stand side by side";
}

TEST_F(Rules, StopperBeingPositionedHasItsCollidersOff) {
  qr::GameObject* go = Spawn("tools/Stopper", {-5.5f, kFloorStopperY, 0});
  StopperBehavior* s = Stopper(go);
  for (qr::Collider2D* c : {s->collider2d.Get(), s->blockingCollider.Get(), s->ladderCollider.Get()}) {
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->enabled());
  }
  s->OnPlaced();
  for (qr::Collider2D* c : {s->collider2d.Get(), s->blockingCollider.Get(), s->ladderCollider.Get()})
    EXPECT_TRUE(c->enabled());
  EXPECT_EQ(SpriteOf(go), "stopper.svg");
}

TEST_F(Rules, RevealingThePlatformLetsTheToolsStand) {
  qr::GameObject* ladder = Spawn("tools/Ladder", {-3.5f, kLadderY, 0});
  qr::GameObject* stopper = Spawn("tools/Stopper", {-4.5f, kShelfStopperY, 0});
  EXPECT_FALSE(Ladder(ladder)->IsPlaceable());
  EXPECT_FALSE(Stopper(stopper)->IsPlaceable());
  // No frame runs and no tool is spawned again between the two rounds of checks, so IsPlaceable
  // has to look at the platform anew on each call, and Activate has to take effect at once.
  engine->Find("HiddenShelf")->GetComponent<quill::PlatformBase>()->Activate();
  EXPECT_TRUE(Ladder(ladder)->IsPlaceable());
  EXPECT_TRUE(Stopper(stopper)->IsPlaceable());
}

// ---- the grid ---------------------------------------------------------------------------------------------------

TEST(GridSnap, CutsTowardZeroSoBothCellsBesideZeroShareOne) {
  GridRenderer grid;
  struct Case {
    float w;
    qr::Vector3 in, out;
  };
  // Each expected x and y is the coordinate divided by the width, cut to a whole number,
  // multiplied back, plus half a cell. With w 1, -1.3 gives -1 + 0.5 = -0.5. With w 0.5, 1.2 gives
  // 2 * 0.5 + 0.25 = 1.25. With w 2, -3 gives -2 + 1 = -1. The z value passes through.
  const Case cases[] = {
      {1, {2.7f, -0.4f, 3}, {2.5f, 0.5f, 3}},   {1, {-1.3f, 0.2f, 0}, {-0.5f, 0.5f, 0}},
      {1, {0, 0, 0}, {0.5f, 0.5f, 0}},          {1, {-0.99f, -0.99f, 0}, {0.5f, 0.5f, 0}},
      {1, {-1, -2, 0}, {-0.5f, -1.5f, 0}},      {1, {-4.2f, -4.5f, 0}, {-3.5f, -3.5f, 0}},
      {0.5f, {1.2f, 0, 0}, {1.25f, 0.25f, 0}},  {0.5f, {-0.7f, 0.74f, 0}, {-0.25f, 0.75f, 0}},
      {2, {5, -3, 1}, {5, -1, 1}},
  };
  for (const Case& c : cases) {
    grid.GridWidth = c.w;
    const qr::Vector3 g = grid.GetGridPosition(c.in);
    EXPECT_FLOAT_EQ(g.x, c.out.x) << c.in.x << " with w " << c.w;
    EXPECT_FLOAT_EQ(g.y, c.out.y) << c.in.y << " with w " << c.w;
    EXPECT_FLOAT_EQ(g.z, c.out.z);
  }
}

// A scene with only a camera and a grid, to count the lines it builds.
class GridLines : public ::testing::Test {
 protected:
  // Every call replaces the engine, which destroys the one before it, so a GridRenderer from an
  // earlier Build must not be used afterwards.
  GridRenderer* Build(float orthoSize, qr::Vector2 camera, float width) {
    engine = testing_support::MakeEngine();
    char scene[1024];
    std::snprintf(scene, sizeof scene, R"({"format":1,"objects":[
      {"name":"Main Camera","position":[%g,%g,-10],"components":[{"type":"Camera","orthographicSize":%g},{"type":"FixedAspectRatio"}]},
      {"id":"grid","instance":"tools/Grid","set":{"GridRenderer":{"GridWidth":%g}}}]})",
                  camera.x, camera.y, orthoSize, width);
    auto def = testing_support::CompileScene(*engine, scene);
    EXPECT_TRUE(def);
    engine->LoadSceneNow(def);
    engine->Frame();
    return engine->FindObjectOfType<GridRenderer>();
  }
  // Returns one point per line, not both ends: its x for vertical lines or its y for horizontal
  // ones, with the other coordinates 0. A line is vertical when its two ends have the same x. The
  // order of gridLines is kept, so front() is the first match in that list.
  static std::vector<qr::Vector3> Ends(GridRenderer* g, bool vertical) {
    std::vector<qr::Vector3> out;
    for (auto& ref : g->gridLines) {
      auto* line = ref->GetComponent<qr::LineRenderer>();
      const qr::Vector3 a = line->GetPosition(0), b = line->GetPosition(1);
      if ((a.x == b.x) == vertical) out.push_back(vertical ? qr::Vector3{a.x, 0, 0} : qr::Vector3{0, a.y, 0});
    }
    return out;
  }
  std::unique_ptr<qr::Engine> engine;
};

TEST_F(GridLines, CountsAndPlaces) {
  struct Case {
    float ortho, cx, cy, w;
    int vertical, horizontal, store;
    float firstX, firstY;
  };
  // In the first row, whole x from -8 to 8 make 17 vertical lines, and 10 horizontal ones from -5
  // end at 4. With w 2, x goes -8, -6 up to 8 for 9 lines and y goes -4 to 4 for 5. In the first
  // three rows the store is one larger than the lines made: 28 for 27, 31 for 30, 15 for 14.
  const Case cases[] = {
      // 16:9 with half height 5: x from -8.89 to 8.89, y from -5 to 5.
      {5, 0, 0, 1, 17, 10, 28, -8, -5},
      // The shipped levels' camera: x from -9.78 to 9.78, y from -5.5 to 5.5.
      {5.5f, 0, 0, 1, 19, 11, 31, -9, -5},
      {5.5f, 0, 0, 2, 9, 5, 15, -8, -4},
      // A camera off a whole number: the lines start from the whole part of its position, and each direction can
      // make one line more than the store's term (29 lines in a store sized 28, which grows).
      {5, 0.5f, 0.25f, 1, 18, 11, 28, -8, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ortho " << c.ortho << " camera " << c.cx << "," << c.cy << " w " << c.w);
    GridRenderer* g = Build(c.ortho, {c.cx, c.cy}, c.w);
    ASSERT_NE(g, nullptr);
    auto v = Ends(g, true), h = Ends(g, false);
    EXPECT_EQ(static_cast<int>(v.size()), c.vertical);
    EXPECT_EQ(static_cast<int>(h.size()), c.horizontal);
    EXPECT_EQ(g->LineStoreSize(), c.store);
    ASSERT_FALSE(v.empty());
    ASSERT_FALSE(h.empty());
    EXPECT_FLOAT_EQ(v.front().x, c.firstX);
    EXPECT_FLOAT_EQ(h.front().y, c.firstY);
    // Line thickness grows with the cell: 0.035 for w 1 and 0.07 for w 2.
    EXPECT_FLOAT_EQ(g->LineWidth, 0.035f * c.w);
  }
}

TEST_F(GridLines, WidthChangesRebuildAndNonPositiveWidthsKeepTheCell) {
  GridRenderer* g = Build(5, {0, 0}, 1);
  const size_t lines = g->gridLines.size();
  g->SetGridWidth(0);
  EXPECT_FLOAT_EQ(g->GetGridWidth(), 1);
  g->SetGridWidth(-2);
  EXPECT_FLOAT_EQ(g->GetGridWidth(), 1);
  engine->Frame();
  EXPECT_EQ(g->gridLines.size(), lines) << "rebuilt, same lines";
  EXPECT_EQ(engine->FindObjectsOfType<qr::LineRenderer>(true).size(), lines) << "the old lines are gone";
  g->SetGridWidth(2);
  engine->Frame();
  // Half height 5 in 16:9 with cells of 2: x from -8 to 8 gives 9 lines, y from -4 to 4 gives 5.
  EXPECT_EQ(g->gridLines.size(), 9u + 5u);
  // Writing the field directly goes past the setter, which ignored 0 above, so the grid really
  // holds a width of 0. The next call offers another unusable value, and with no frame before the
  // read, the change to 1 happens without waiting for one.
  g->GridWidth = 0;
  g->SetGridWidth(-1);
  EXPECT_FLOAT_EQ(g->GetGridWidth(), 1) << "a cell of 0 or less becomes 1 when the lines are built";
}

}  // namespace
