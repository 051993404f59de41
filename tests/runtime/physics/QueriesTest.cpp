// Overlap queries, picking and signed distance: exact shapes, masks, order, and the state they see.
#include <cmath>

#include "runtime/Picking.h"
#include "runtime/physics/PhysicsFixture.h"

using namespace qr;
using namespace physics_test;

namespace {

// File order differs from left-to-right order on purpose: results come in collider order, not by place.
const char* kShapes = R"(
  {"name":"Circle","layer":"Ideas","position":[3,0],"components":[{"type":"CircleCollider2D","radius":0.5}]},
  {"name":"Box","layer":"Ground","components":[{"type":"BoxCollider2D","size":[1,1]}]},
  {"name":"Tri","layer":"Obstacles","position":[6,0],"components":[{"type":"PolygonCollider2D","points":[[0,0],[1,0],[0,1]]}]},
  {"name":"Line","layer":"Obstacles","position":[9,0],"components":[{"type":"EdgeCollider2D","points":[[-1,0],[1,0]]}]},
  {"name":"Zone","layer":"Triggers","position":[12,0],"components":[{"type":"BoxCollider2D","size":[1,1],"isTrigger":true}]},
  {"name":"Paused","position":[15,0],"components":[{"type":"Rigidbody2D","simulated":false},{"type":"BoxCollider2D"}]},
  {"name":"Ell","layer":"Ground","position":[-4,0],
   "components":[{"type":"PolygonCollider2D","points":[[0,0],[2,0],[2,0.5],[0.5,0.5],[0.5,2],[0,2]]}]})";

class Queries : public PhysicsTest {
 public:
  void SetUp() override {
    PhysicsTest::SetUp();
    Load(kShapes);
  }
  LayerMask Mask(std::initializer_list<const char*> names) {
    LayerMask m;
    for (const char* n : names) m.value |= 1u << engine->project().LayerIndex(n);
    return m;
  }
};

TEST_F(Queries, FindExactlyTheShapesTheyTouch) {
  const LayerMask all = LayerMask::Everything();
  struct Case {
    const char* what;
    std::function<std::vector<Collider2D*>(Engine&)> query;
    Strings expected;
  } cases[] = {
      {"box edge on box edge counts", [&](Engine& e) { return Physics2D::OverlapBoxAll(e, {1, 0}, {1, 1}, 0, all); }, {"Box"}},
      {"a hundredth apart is apart (no skin, no fat boxes)",
       [&](Engine& e) { return Physics2D::OverlapBoxAll(e, {1.01f, 0}, {1, 1}, 0, all); }, {}},
      {"turned box reaches the face", [&](Engine& e) { return Physics2D::OverlapBoxAll(e, {0.9f, 0}, {0.6f, 0.6f}, 45, all); },
       {"Box"}},
      {"same box unturned does not", [&](Engine& e) { return Physics2D::OverlapBoxAll(e, {0.9f, 0}, {0.6f, 0.6f}, 0, all); }, {}},
      {"circle just reaching a circle", [&](Engine& e) { return Physics2D::OverlapCircleAll(e, {3, 0.99f}, 0.5f, all); },
       {"Circle"}},
      {"circle just short of it", [&](Engine& e) { return Physics2D::OverlapCircleAll(e, {3, 0.99f}, 0.48f, all); }, {}},
      {"circle beside the triangle's slope misses",
       [&](Engine& e) { return Physics2D::OverlapCircleAll(e, {6.6f, 0.6f}, 0.1f, all); }, {}},
      {"circle on the triangle's slope", [&](Engine& e) { return Physics2D::OverlapCircleAll(e, {6.5f, 0.5f}, 0.05f, all); },
       {"Tri"}},
      {"point in the concave notch is outside", [&](Engine& e) { return Physics2D::OverlapPointAll(e, {-3, 1}, all); }, {}},
      {"point in the concave arm is inside", [&](Engine& e) { return Physics2D::OverlapPointAll(e, {-3.75f, 1.5f}, all); },
       {"Ell"}},
      {"point on the edge line", [&](Engine& e) { return Physics2D::OverlapPointAll(e, {9.5f, 0}, all); }, {"Line"}},
      {"point just off it", [&](Engine& e) { return Physics2D::OverlapPointAll(e, {9.5f, 0.001f}, all); }, {}},
      {"triggers are found", [&](Engine& e) { return Physics2D::OverlapPointAll(e, {12, 0}, all); }, {"Zone"}},
      {"bodies not simulated are not", [&](Engine& e) { return Physics2D::OverlapPointAll(e, {15, 0}, all); }, {}},
      {"everything, in collider order",
       [&](Engine& e) { return Physics2D::OverlapBoxAll(e, {5, 0}, {40, 10}, 0, all); },
       {"Circle", "Box", "Tri", "Line", "Zone", "Ell"}},
      {"mask keeps its layers only",
       [&](Engine& e) { return Physics2D::OverlapBoxAll(e, {5, 0}, {40, 10}, 0, Mask({"Ground", "Triggers"})); },
       {"Box", "Zone", "Ell"}},
      {"empty mask finds nothing", [&](Engine& e) { return Physics2D::OverlapBoxAll(e, {5, 0}, {40, 10}, 0, LayerMask{}); },
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(c.query(*engine)), c.expected) << c.what;
}

TEST_F(Queries, SeeLayerChangesAndMovesAtOnce) {
  Obj("Box")->SetLayer(engine->project().LayerIndex("Ideas"));
  EXPECT_EQ(Names(Physics2D::OverlapPointAll(*engine, {0, 0}, Mask({"Ground"}))), Strings{});
  EXPECT_EQ(Names(Physics2D::OverlapPointAll(*engine, {0, 0}, Mask({"Ideas"}))), Strings{"Box"});
  Obj("Box")->transform()->SetPosition({0, 30});
  EXPECT_TRUE(Physics2D::OverlapPointAll(*engine, {0, 0}).empty());
  EXPECT_EQ(Names(Physics2D::OverlapPointAll(*engine, {0, 30})), Strings{"Box"});
  // The engine-less forms answer for the running engine.
  EXPECT_EQ(Physics2D::OverlapPoint({0, 30}), Get<Collider2D>("Box"));
}

TEST_F(Queries, PickerFindsObjectsNearestToTheViewerFirst) {
  Load(R"({"name":"Back","position":[0,0,5],"components":[{"type":"BoxCollider2D","size":[2,2]}]},
          {"name":"Front","position":[0,0,-1],"components":[{"type":"CircleCollider2D","radius":0.5},{"type":"BoxCollider2D"}]},
          {"name":"Middle","position":[0.5,0,0],"components":[{"type":"BoxCollider2D","isTrigger":true}]})");
  auto* picker = engine->GetSystem<IPointPicker>();
  ASSERT_TRUE(picker);
  std::vector<std::string> names;
  for (GameObject* go : picker->PickAt({0.2f, 0})) names.push_back(go->name());
  EXPECT_EQ(names, (Strings{"Front", "Middle", "Back"}));
  EXPECT_TRUE(picker->PickAt({5, 5}).empty());
}

TEST_F(Queries, SignedDistanceApartTouchingAndOverlapping) {
  struct Case {
    const char* what;
    const char* b;  // object B; A is a unit box at the origin
    float distance;
  } cases[] = {
      {"boxes apart", R"({"name":"B","position":[1.5,0],"components":[{"type":"BoxCollider2D"}]})", 0.5f},
      {"boxes touching", R"({"name":"B","position":[1,0],"components":[{"type":"BoxCollider2D"}]})", 0},
      {"boxes overlapping", R"({"name":"B","position":[0.75,0.1],"components":[{"type":"BoxCollider2D"}]})", -0.25f},
      {"box deep inside a box", R"({"name":"B","components":[{"type":"BoxCollider2D","size":[0.2,0.2]}]})", -0.6f},
      {"circle apart", R"({"name":"B","position":[0,2],"components":[{"type":"CircleCollider2D","radius":0.5}]})", 1.0f},
      {"circle sunk into the face", R"({"name":"B","position":[0,0.8],"components":[{"type":"CircleCollider2D","radius":0.5}]})",
       -0.2f},
      {"circle centre inside", R"({"name":"B","position":[0,0.3],"components":[{"type":"CircleCollider2D","radius":0.5}]})",
       -0.7f},
      {"diagonal apart", R"({"name":"B","position":[4,5],"components":[{"type":"BoxCollider2D"}]})", 5.0f},
      {"not simulated still measures",
       R"({"name":"B","position":[0.75,0],"components":[{"type":"Rigidbody2D","simulated":false},{"type":"BoxCollider2D"}]})",
       -0.25f},
  };
  for (const Case& c : cases) {
    SetUp();
    Load(std::string(R"({"name":"A","components":[{"type":"BoxCollider2D"}]},)") + c.b);
    ColliderDistance2D d = Physics2D::Distance(*Get<Collider2D>("A"), *Get<Collider2D>("B"));
    ASSERT_TRUE(d.isValid) << c.what;
    EXPECT_NEAR(d.distance, c.distance, 1e-4f) << c.what;
    EXPECT_EQ(d.isOverlapped(), c.distance < 0) << c.what;
    ColliderDistance2D back = Get<Collider2D>("B")->Distance(*Get<Collider2D>("A"));
    EXPECT_NEAR(back.distance, c.distance, 1e-4f) << c.what << " (either way round)";
  }
  Get<Collider2D>("B")->SetEnabled(false);
  EXPECT_FALSE(Physics2D::Distance(*Get<Collider2D>("A"), *Get<Collider2D>("B")).isValid);
}

}  // namespace
