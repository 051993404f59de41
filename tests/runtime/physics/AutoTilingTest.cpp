// Auto-tiling box colliders: the box is the rectangle a sliced or tiled sprite renderer draws, at load and after
// every run-time change, whatever order the data lists the two components in.
#include <functional>
#include <memory>

#include "runtime/physics/BoxCollider2D.h"
#include "runtime/physics/PhysicsFixture.h"
#include "runtime/render/SpriteRenderer.h"

using namespace qr;
using namespace physics_test;

namespace {

// Checks that an auto-tiling box collider takes its size and offset from the sprite renderer on
// the same object while that renderer is Sliced or Tiled, and keeps its own in Simple mode. The
// table test builds the object in code around an in-memory sprite, so each row can choose the
// pivot, then compares the box locally and in the world. The later tests load JSON, change the
// renderer while the scene runs, step the physics and read the collider or a falling body back.
Asset<Sprite> Picture(float w, float h, Vector2 pivot) {
  auto s = std::make_shared<Sprite>();
  s->path = "test/picture.svg";
  s->svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect width="100" height="100"/></svg>)";
  s->width = w;
  s->height = h;
  s->pivot = pivot;
  return Asset<Sprite>(s);
}

// Both boxes are in world space, so comparing centre and half size also covers the object's
// position, scale and mirroring.
void ExpectSameBox(const Bounds& a, const Bounds& b, const std::string& what) {
  EXPECT_NEAR(a.center.x, b.center.x, 1e-4f) << what;
  EXPECT_NEAR(a.center.y, b.center.y, 1e-4f) << what;
  EXPECT_NEAR(a.extents.x, b.extents.x, 1e-4f) << what;
  EXPECT_NEAR(a.extents.y, b.extents.y, 1e-4f) << what;
}

TEST_F(PhysicsTest, AutoTilingBoxIsTheDrawnRectangle) {
  struct Case {
    const char* what;
    SpriteDrawMode mode;
    Vector2 size;        // the renderer's
    Vector2 pivot;       // the sprite's (its own size is 1 x 0.5)
    Vector3 scale;
    // The offset is (0.5 - pivot) times the drawn size: for pivot (0, 1) and size 3 x 1 that is
    // (1.5, -0.5).
    Vector2 boxSize, boxOffset;  // expected, local
  };
  // A size axis of 0 counts as unset and falls back to the sprite's own, so {6, 0} gives 6 x 0.5.
  // The object's scale stays out of the local values: the mirrored row still expects 2 x 1.
  const Case cases[] = {
      {"sliced, centred", SpriteDrawMode::Sliced, {10.8f, 1.5f}, {0.5f, 0.5f}, {1, 1, 1}, {10.8f, 1.5f}, {0, 0}},
      {"tiled, centred", SpriteDrawMode::Tiled, {0.5f, 9.5f}, {0.5f, 0.5f}, {1, 1, 1}, {0.5f, 9.5f}, {0, 0}},
      {"pivot at the bottom", SpriteDrawMode::Sliced, {4, 2}, {0.5f, 0}, {1, 1, 1}, {4, 2}, {0, 1}},
      {"pivot at the top left", SpriteDrawMode::Tiled, {3, 1}, {0, 1}, {1, 1, 1}, {3, 1}, {1.5f, -0.5f}},
      {"size unset takes the sprite's", SpriteDrawMode::Sliced, {0, 0}, {0.5f, 0.5f}, {1, 1, 1}, {1, 0.5f}, {0, 0}},
      {"one axis unset", SpriteDrawMode::Sliced, {6, 0}, {0.5f, 0.5f}, {1, 1, 1}, {6, 0.5f}, {0, 0}},
      {"scaled and mirrored object", SpriteDrawMode::Sliced, {2, 1}, {0, 0}, {-2, 0.5f, 1}, {2, 1}, {1, 0.5f}},
      {"simple keeps the box's own", SpriteDrawMode::Simple, {10, 10}, {0.5f, 0.5f}, {1, 1, 1}, {0.7f, 0.3f}, {0, 0}},
  };
  for (const Case& c : cases) {
    SetUp();
    Load("");
    GameObject* go = engine->CreateObject("Platform");
    go->transform()->SetPosition({1, 2, 0});
    go->transform()->SetLocalScale(c.scale);
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->sprite = Picture(1, 0.5f, c.pivot);
    sr->SetDrawMode(c.mode);
    sr->SetSize(c.size);
    auto* box = go->AddComponent<BoxCollider2D>();
    // Matches neither the sprite nor any renderer size in the table, so a box that failed to
    // follow would show, and the Simple row can tell that it was left alone.
    box->SetSize({0.7f, 0.3f});
    box->SetAutoTiling(true);
    Steps(1);
    EXPECT_NEAR(box->size().x, c.boxSize.x, 1e-5f) << c.what;
    EXPECT_NEAR(box->size().y, c.boxSize.y, 1e-5f) << c.what;
    EXPECT_NEAR(box->offset().x, c.boxOffset.x, 1e-5f) << c.what;
    EXPECT_NEAR(box->offset().y, c.boxOffset.y, 1e-5f) << c.what;
    if (c.mode != SpriteDrawMode::Simple) ExpectSameBox(box->bounds(), sr->bounds(), c.what);
  }
}

TEST_F(PhysicsTest, AutoTilingFollowsRunTimeChanges) {
  Load(R"({"name":"Platform","layer":"Ground","components":[
      {"type":"BoxCollider2D","autoTiling":true},
      {"type":"SpriteRenderer","sprite":{"asset":"sprites/elements/platform.svg"},"drawMode":"Sliced","size":[2,0.5]}]})");
  auto* sr = Get<SpriteRenderer>("Platform");
  auto* box = Get<BoxCollider2D>("Platform");
  ASSERT_TRUE(sr && box);
  Steps(1);
  EXPECT_NEAR(box->size().x, 2, 1e-5f) << "listed before the renderer, it still follows it at load";

  struct Step {
    const char* what;
    std::function<void()> change;
    Vector2 boxSize;
  };
  // The steps build on each other, so their order matters. The 3 x 3 set while Simple shows up
  // only when Sliced returns, and the 1 x 1 set while auto-tiling is off only when it is switched
  // on again.
  const Step steps[] = {
      {"wider", [&] { sr->SetSize({7, 0.5f}); }, {7, 0.5f}},
      {"taller", [&] { sr->SetSize({7, 1.5f}); }, {7, 1.5f}},
      {"tiled", [&] { sr->SetDrawMode(SpriteDrawMode::Tiled); }, {7, 1.5f}},
      {"simple: the box stays as it was", [&] { sr->SetDrawMode(SpriteDrawMode::Simple); }, {7, 1.5f}},
      {"a size change while simple is not followed", [&] { sr->SetSize({3, 3}); }, {7, 1.5f}},
      {"sliced again: followed at once", [&] { sr->SetDrawMode(SpriteDrawMode::Sliced); }, {3, 3}},
      {"auto-tiling off: the box is its own again", [&] { box->SetAutoTiling(false), sr->SetSize({1, 1}); }, {3, 3}},
      {"on again: follows", [&] { box->SetAutoTiling(true); }, {1, 1}},
  };
  for (const Step& s : steps) {
    s.change();
    Steps(1);
    EXPECT_NEAR(box->size().x, s.boxSize.x, 1e-5f) << s.what;
    EXPECT_NEAR(box->size().y, s.boxSize.y, 1e-5f) << s.what;
    // The object has no scale, so the world size must equal the local one.
    EXPECT_NEAR(box->bounds().Size().x, s.boxSize.x, 1e-4f) << s.what << ": the world's shape too";
  }
}

// What matters in play: an idea (here a box) stands on what is drawn. A platform widened at run time catches a
// body that would have fallen past its old edge, and the body rests on its drawn top.
TEST_F(PhysicsTest, ABodyRestsOnTheDrawnTopOfAPlatformTemplate) {
  Load(R"({"instance":"elements/Platform","name":"Ledge","position":[0,0],"set":{"SpriteRenderer":{"size":[2,0.5]}}},
          {"name":"Box","position":[3,2],"components":[{"type":"Rigidbody2D"},{"type":"BoxCollider2D","size":[0.4,0.4]}]})");
  auto* sr = Get<SpriteRenderer>("Ledge");
  ASSERT_TRUE(sr);
  // In Simple mode the box would not follow the resize below.
  EXPECT_EQ(sr->drawMode(), SpriteDrawMode::Tiled);
  // Box spans x 2.8 to 3.2. A ledge 2 wide centred on 0 ends at x = 1 and would miss it; at 8 wide
  // it reaches x = 4.
  sr->SetSize({8, 1});
  Steps(150);
  const Bounds drawn = sr->bounds();
  // A height of 1 centred on y = 0 puts the top at 0.5, so the 0.4 box should rest with its centre
  // near 0.7.
  EXPECT_NEAR(drawn.Max().y, 0.5f, 1e-5f);
  // Box2D keeps a skin of a hundredth of a unit between resting polygons.
  EXPECT_NEAR(Obj("Box")->transform()->position().y, drawn.Max().y + 0.2f, 0.03f);
}

}  // namespace
