// The collision matrix and ignored pairs, including changes made while bodies already touch.
#include "runtime/physics/PhysicsFixture.h"

using namespace qr;
using namespace physics_test;

namespace {

// Drops a box onto a floor and tells from its final height whether the two were allowed to touch:
// near 0.5 it rests, below -1 it has passed the floor's underside. The first test sets the rules
// before contact, the second changes them while the box is resting. Each row runs SetUp and loads
// the scene afresh.
class Layers : public PhysicsTest {
 public:
  int L(const char* name) { return engine->project().LayerIndex(name); }
  // A box dropped onto a floor; returns its height after `steps`.
  void Drop(const char* boxLayer, const char* floorLayer) {
    Load(std::string(R"({"name":"Floor","layer":")") + floorLayer +
         R"(","position":[0,-0.5],"components":[{"type":"BoxCollider2D","size":[10,1]}]},
            {"name":"Box","layer":")" + boxLayer +
         R"(","position":[0,1],"components":[{"type":"Rigidbody2D"},{"type":"BoxCollider2D"}]})");
  }
  float BoxY() { return Obj("Box")->transform()->position().y; }
};

TEST_F(Layers, TheMatrixAndIgnoredPairsDecideWhatTouches) {
  struct Case {
    const char* what;
    const char* boxLayer;
    // Layer rules need only the project, so they can be set before the load; a pair of colliders
    // can be named only once the scene exists.
    std::function<void(Layers&)> before, after;  // before the load, and after it
    bool rests;
  } cases[] = {
      {"layers that collide", "Ideas", nullptr, nullptr, true},
      {"pair ignored in the project", "Ideas",
       [](Layers& t) { t.engine->project().SetLayersCollide(t.L("Ideas"), t.L("Ground"), false); }, nullptr, false},
      {"other pairs unaffected", "Obstacles",
       [](Layers& t) { t.engine->project().SetLayersCollide(t.L("Ideas"), t.L("Ground"), false); }, nullptr, true},
      {"two colliders ignoring each other", "Ideas", nullptr,
       [](Layers& t) { Physics2D::IgnoreCollision(t.Get<Collider2D>("Box"), t.Get<Collider2D>("Floor")); }, false},
      {"ignored and then not", "Ideas", nullptr,
       [](Layers& t) {
         Physics2D::IgnoreCollision(t.Get<Collider2D>("Box"), t.Get<Collider2D>("Floor"));
         // Passing false takes the rule back, so the box must land again.
         Physics2D::IgnoreCollision(t.Get<Collider2D>("Box"), t.Get<Collider2D>("Floor"), false);
       },
       true},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.before) c.before(*this);
    Drop(c.boxLayer, "Ground");
    if (c.after) c.after(*this);
    // 1.2 s is enough both to settle on the floor and, without it, to fall about 7 units.
    Steps(60);
    if (c.rests) EXPECT_NEAR(BoxY(), 0.5f, 0.03f) << c.what;
    else EXPECT_LT(BoxY(), -1.0f) << c.what;
  }
}

TEST_F(Layers, ChangesWhileRestingRefilterTheContact) {
  struct Case {
    const char* what;
    std::function<void(Layers&)> change;
  } cases[] = {
      {"layer pair switched off", [](Layers& t) { Physics2D::IgnoreLayerCollision(*t.engine, t.L("Ideas"), t.L("Ground")); }},
      {"colliders told to ignore each other",
       [](Layers& t) { Physics2D::IgnoreCollision(t.Get<Collider2D>("Box"), t.Get<Collider2D>("Floor")); }},
      {"box moved to a layer that does not collide", [](Layers& t) {
         t.engine->project().SetLayersCollide(t.L("DeadIdeas"), t.L("Ground"), false);
         t.Obj("Box")->SetLayer(t.L("DeadIdeas"));
       }},
  };
  for (const Case& c : cases) {
    SetUp();
    Drop("Ideas", "Ground");
    Steps(60);
    ASSERT_NEAR(BoxY(), 0.5f, 0.03f) << c.what;
    // A body that has gone to sleep would hang in place even without its contact, so wake it
    // before the change.
    Get<Rigidbody2D>("Box")->WakeUp();
    c.change(*this);
    Steps(60);
    EXPECT_LT(BoxY(), -1.0f) << c.what;
  }
  // Reads the state left by the last row. Ideas and Ground collide again although the first row
  // switched them off, so SetUp has restored the matrix.
  EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(*engine, L("DeadIdeas"), L("Ground")));
  EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(*engine, L("Ideas"), L("Ground")));
}

}  // namespace
