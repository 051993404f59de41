// Bodies: falling, resting, forces, teleports, shapes under scale, and what bad body data reports.
#include <cmath>

#include "runtime/physics/BoxCollider2D.h"
#include "runtime/physics/CircleCollider2D.h"
#include "runtime/Log.h"
#include "runtime/physics/PhysicsFixture.h"

using namespace qr;
using namespace physics_test;

namespace {

// Loads small JSON scenes, steps them at a fixed 0.02 s and compares velocities, positions and
// bounds with values worked out by hand. Components are fetched by object name, and the tests
// driven by a table run SetUp again for each scene so that rows do not share objects. The last two
// tests cover bad input: data refused with an error that names its path, and a shape that loads
// but never enters the world. This ground has its top at y = 0, so a unit box rests with its
// centre near 0.5.
const char* kGround = R"({"name":"Ground","layer":"Ground","position":[0,-0.5],
  "components":[{"type":"BoxCollider2D","size":[20,1]}]})";

TEST_F(PhysicsTest, DynamicBoxFallsOntoGroundAndComesToRest) {
  Load(std::string(kGround) + R"(,{"name":"Box","position":[0,4],
    "components":[{"type":"Rigidbody2D","mass":2},{"type":"BoxCollider2D","size":[1,1]}]})");
  auto* rb = Get<Rigidbody2D>("Box");
  Steps(10);
  // Ten steps are 0.2 s of fall, about -1.96, well past the limit.
  EXPECT_LT(rb->velocity().y, -1.0f);
  EXPECT_LT(Obj("Box")->transform()->position().y, 4.0f);  // the pose is written back to the transform
  // The box has 3.5 units to fall, which takes about 0.85 s. These 3 s leave time to land, settle
  // and fall asleep.
  Steps(150);
  Vector3 p = Obj("Box")->transform()->position();
  // Box2D keeps a skin of a hundredth of a unit between resting polygons.
  EXPECT_NEAR(p.y, 0.5f, 0.03f);
  EXPECT_NEAR(p.x, 0.0f, 1e-4f);
  EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-3f);
  EXPECT_FALSE(rb->IsAwake()) << "a body at rest goes to sleep";
}

TEST_F(PhysicsTest, OneStepOfFallFollowsGravityScaleAndForce) {
  struct Case {
    const char* what;
    float gravityScale, mass;
    Vector2 force;
    // Worked out as (gravity * gravityScale + force / mass) * 0.02. A force of 400 on mass 2
    // without gravity gives 4; on mass 1 under full gravity it gives 8 - 0.1962 = 7.8038.
    float expectedVy;  // after one 0.02 s step
  } cases[] = {
      {"full gravity", 1, 1, {0, 0}, -9.81f * 0.02f},
      {"no gravity", 0, 1, {0, 0}, 0},
      {"double gravity", 2, 1, {0, 0}, -2 * 9.81f * 0.02f},
      {"force over one step", 0, 2, {0, 400}, 400 * 0.02f / 2},
      {"force against gravity", 1, 1, {0, 400}, 400 * 0.02f - 9.81f * 0.02f},
  };
  for (const Case& c : cases) {
    SetUp();
    Load(R"({"name":"Box","components":[{"type":"Rigidbody2D","gravityScale":)" + std::to_string(c.gravityScale) +
         R"(,"mass":)" + std::to_string(c.mass) + R"(},{"type":"BoxCollider2D"}]})");
    auto* rb = Get<Rigidbody2D>("Box");
    rb->AddForce(c.force);
    Steps(1);
    EXPECT_NEAR(rb->velocity().y, c.expectedVy, 1e-4f) << c.what;
    // The force lasts one step only: the next step adds nothing but gravity.
    float before = rb->velocity().y;
    Steps(1);
    // Had the force stayed on, the row with force 400 and mass 2 would gain another 4 here instead
    // of 0.
    EXPECT_NEAR(rb->velocity().y - before, -9.81f * 0.02f * c.gravityScale, 1e-4f) << c.what;
  }
}

TEST_F(PhysicsTest, SleepZeroesVelocityAndHoldsTheBodyUntilWoken) {
  Load(R"({"name":"Box","position":[0,5],"components":[{"type":"Rigidbody2D"},{"type":"BoxCollider2D"}]})");
  auto* rb = Get<Rigidbody2D>("Box");
  Steps(5);
  // By now the body falls at about -0.98, so the zero velocity checked below comes from Sleep
  // itself.
  rb->Sleep();
  EXPECT_FALSE(rb->IsAwake());
  EXPECT_EQ(rb->velocity().y, 0.0f);
  float y = Obj("Box")->transform()->position().y;
  Steps(5);
  // Exact equality is meant: a sleeping body is not moved at all, not even by rounding.
  EXPECT_EQ(Obj("Box")->transform()->position().y, y);
  rb->WakeUp();
  Steps(5);
  EXPECT_TRUE(rb->IsAwake());
  EXPECT_LT(Obj("Box")->transform()->position().y, y);
}

TEST_F(PhysicsTest, UnsimulatedBodyStandsStillAndResumesWithItsVelocity) {
  Load(R"({"name":"Box","position":[0,5],"components":[{"type":"Rigidbody2D"},{"type":"BoxCollider2D"}]})");
  auto* rb = Get<Rigidbody2D>("Box");
  Steps(5);
  // Kept to compare with the velocity after simulation is switched back on, about -0.98 after five
  // steps.
  Vector2 v = rb->velocity();
  rb->SetSimulated(false);
  float y = Obj("Box")->transform()->position().y;
  Steps(10);
  EXPECT_EQ(Obj("Box")->transform()->position().y, y);
  EXPECT_TRUE(Physics2D::OverlapPointAll(*engine, {0, y}).empty()) << "not simulated: found by no query";
  rb->SetSimulated(true);
  // Read before the next step, so gravity has not yet added to the restored velocity.
  EXPECT_NEAR(rb->velocity().y, v.y, 1e-5f);
  // The body is back in queries at once, without a step in between.
  EXPECT_EQ(Physics2D::OverlapPointAll(*engine, {0, y}).size(), 1u);
  Steps(1);
  EXPECT_LT(Obj("Box")->transform()->position().y, y);
}

TEST_F(PhysicsTest, BodiesFollowTransformsMovedByCode) {
  Load(R"({"name":"Kin","components":[{"type":"Rigidbody2D","bodyType":"Kinematic"},{"type":"BoxCollider2D"}]},
          {"name":"Dyn","position":[5,0],"components":[{"type":"Rigidbody2D","gravityScale":0},{"type":"BoxCollider2D"}]},
          {"name":"Wall","position":[-5,0],"components":[{"type":"BoxCollider2D"}]})");
  Steps(1);
  for (const char* name : {"Kin", "Dyn", "Wall"}) {
    Obj(name)->transform()->SetPosition({0, 20});
    // A query right after the move sees the new place, before any step.
    EXPECT_EQ(Names(Physics2D::OverlapPointAll(*engine, {0, 20})), Strings{name}) << name;
    Steps(1);
    // The step must not write the old pose of the body back over the transform.
    EXPECT_EQ(Names(Physics2D::OverlapPointAll(*engine, {0, 20})), Strings{name}) << name;
    // Clears the spot, so the next query finds only the next object. The character code of the
    // first letter gives each its own height: 'K' is 75, so Kin goes to 115.
    Obj(name)->transform()->SetPosition({0, 40 + static_cast<float>(name[0])});
  }
  // A dynamic body teleported moves on from where it was put.
  auto* dyn = Get<Rigidbody2D>("Dyn");
  Obj("Dyn")->transform()->SetPosition({1, 1});
  // One step at speed 1 adds 0.02 to x, hence 1.02. Movement from the old place would end far from
  // it.
  dyn->SetVelocity({1, 0});
  Steps(1);
  EXPECT_NEAR(Obj("Dyn")->transform()->position().x, 1.02f, 1e-4f);
}

TEST_F(PhysicsTest, TransformScaleAppliesToShapes) {
  struct Case {
    const char* what;
    const char* object;
    // World space, with extents as half sizes: a unit box scaled by (2, 3) has extents (1, 1.5).
    // Offsets and child positions scale too, so offset 1 under scale 2 puts the centre at 2, and a
    // mirrored offset changes sign.
    Vector2 center, extents;
  } cases[] = {
      {"box scaled", R"({"name":"S","position":[1,2],"scale":[2,3],"components":[{"type":"BoxCollider2D","size":[1,1]}]})",
       {1, 2}, {1, 1.5f}},
      {"box offset scaled", R"({"name":"S","scale":[2,2],"components":[{"type":"BoxCollider2D","size":[1,1],"offset":[1,0]}]})",
       {2, 0}, {1, 1}},
      {"box mirrored", R"({"name":"S","scale":[-1,1],"components":[{"type":"BoxCollider2D","size":[2,1],"offset":[1,0]}]})",
       {-1, 0}, {1, 0.5f}},
      {"box rotated", R"({"name":"S","rotation":90,"components":[{"type":"BoxCollider2D","size":[2,1]}]})", {0, 0}, {0.5f, 1}},
      {"circle uses the larger factor", R"({"name":"S","scale":[1,3],"components":[{"type":"CircleCollider2D","radius":0.5}]})",
       {0, 0}, {1.5f, 1.5f}},
      {"child of a scaled parent", R"({"name":"P","scale":[2,2],"children":[{"name":"S","position":[1,0],
         "components":[{"type":"BoxCollider2D","size":[1,1]}]}]})",
       {2, 0}, {1, 1}},
      {"polygon", R"({"name":"S","components":[{"type":"PolygonCollider2D","points":[[0,0],[2,0],[0,1]]}]})", {1, 0.5f},
       {1, 0.5f}},
      {"edge", R"({"name":"S","components":[{"type":"EdgeCollider2D","points":[[-1,0],[1,1]]}]})", {0, 0.5f}, {1, 0.5f}},
  };
  for (const Case& c : cases) {
    SetUp();
    Load(c.object);
    // Fetched through the base class, so one loop serves every shape. No step runs first: the
    // bounds must be right straight after the load.
    Bounds b = Get<Collider2D>("S")->bounds();
    EXPECT_NEAR(b.center.x, c.center.x, 1e-4f) << c.what;
    EXPECT_NEAR(b.center.y, c.center.y, 1e-4f) << c.what;
    EXPECT_NEAR(b.extents.x, c.extents.x, 1e-4f) << c.what;
    EXPECT_NEAR(b.extents.y, c.extents.y, 1e-4f) << c.what;
  }
}

// Part has no body of its own, so its collider belongs to the body of the parent and moves with
// it.
TEST_F(PhysicsTest, ScaleChangedAtRunTimeReshapesAndChildCollidersRideTheirAncestorsBody) {
  Load(R"({"name":"Body","position":[0,5],"components":[{"type":"Rigidbody2D","gravityScale":0}],
           "children":[{"name":"Part","position":[1,0],"components":[{"type":"BoxCollider2D","size":[1,1]}]}]})");
  auto* rb = Get<Rigidbody2D>("Body");
  auto* part = Get<Collider2D>("Part");
  EXPECT_EQ(part->attachedRigidbody(), rb);
  ASSERT_EQ(rb->attachedColliders().size(), 1u);
  rb->SetVelocity({0, -1});
  // 50 steps are one second, so at speed -1 the body and its child go from y = 5 to 4.
  Steps(50);
  EXPECT_NEAR(part->bounds().center.y, 4.0f, 1e-3f);
  Obj("Body")->transform()->SetLocalScale({-1, 1, 1});
  EXPECT_NEAR(part->bounds().center.x, -1.0f, 1e-3f) << "the mirrored child is on the other side at once";
}

TEST_F(PhysicsTest, MassChangesHowMuchAForceMoves) {
  Load(R"({"name":"Light","components":[{"type":"Rigidbody2D","gravityScale":0,"mass":1},{"type":"BoxCollider2D","size":[4,4]}]},
          {"name":"Heavy","position":[10,0],"components":[{"type":"Rigidbody2D","gravityScale":0,"mass":4},{"type":"CircleCollider2D"}]})");
  // Velocity gained is force * 0.02 / mass: 2 for mass 1 and 0.5 for mass 4. The objects stand far
  // enough apart not to touch.
  Get<Rigidbody2D>("Light")->AddForce({100, 0});
  Get<Rigidbody2D>("Heavy")->AddForce({100, 0});
  Steps(1);
  // The authored mass holds whatever the collider's size.
  EXPECT_NEAR(Get<Rigidbody2D>("Light")->velocity().x, 2.0f, 1e-4f);
  EXPECT_NEAR(Get<Rigidbody2D>("Heavy")->velocity().x, 0.5f, 1e-4f);
}

TEST_F(PhysicsTest, BadBodyAndColliderDataNamesFileAndPath) {
  struct Case {
    const char* component;
    // The message starts with the JSON path down to the array item at fault. The values 1e308 and
    // 1e39 do not fit a float, yet must be reported as written, so the range has to be checked
    // before any narrowing.
    const char* error;
  } cases[] = {
      {R"({"type":"Rigidbody2D","mass":0})", "$.objects[0].components[0].mass: expected a number greater than 0 and at most 100000, got 0"},
      {R"({"type":"Rigidbody2D","bodyType":"Floppy"})",
       "$.objects[0].components[0].bodyType: expected one of the RigidbodyType2D values (Dynamic, Kinematic, Static), got \"Floppy\""},
      {R"({"type":"CircleCollider2D","radius":-1})", "$.objects[0].components[0].radius: expected a number greater than 0 and at most 100000, got -1"},
      {R"({"type":"BoxCollider2D","size":[0,1]})",
       "$.objects[0].components[0].size[0]: expected a number greater than 0 and at most 100000, got 0"},
      {R"({"type":"PolygonCollider2D","points":[[0,0],[1,0]]})",
       "$.objects[0].components[0].points: expected 3 to 8 items, got 2"},
      {R"({"type":"EdgeCollider2D","points":[[0,0]]})", "$.objects[0].components[0].points: expected 2 to 4096 items, got 1"},
      {R"({"type":"BoxCollider2D","isTriger":true})", "$.objects[0].components[0].isTriger: unknown field of BoxCollider2D"},
      {R"({"type":"PolygonCollider2D","points":[[0,0],[1,0],[2,1],[2,2],[1,3],[0,3],[-1,2],[-1,1],[-0.5,0.2]]})",
       "$.objects[0].components[0].points: expected 3 to 8 items, got 9"},
      {R"({"type":"BoxCollider2D","size":[1e308,1]})",
       "$.objects[0].components[0].size[0]: expected a number greater than 0 and at most 100000, got 1e+308"},
      {R"({"type":"Rigidbody2D","velocity":[0,1e39]})",
       "$.objects[0].components[0].velocity[1]: expected a number from -100000 to 100000, got 1e+39"},
  };
  for (const Case& c : cases) {
    auto errors = testing_support::CompileErrors(*engine, std::string(R"({"format":1,"objects":[{"components":[)") +
                                                              c.component + "]}]}");
    // Stops the test here if the list is empty, since errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u) << c.component;
    EXPECT_EQ(errors[0], std::string("<test>: ") + c.error);
  }
}

TEST_F(PhysicsTest, DegenerateShapeStaysOutOfTheWorldWithOneWarning) {
  // Must exist before Load, because the warning is expected while the scene loads or enters the
  // world.
  LogCapture capture;
  // Three points satisfy the count rule, so the data compiles, but they lie on one line and
  // enclose no area.
  Load(R"({"name":"Flat","components":[{"type":"PolygonCollider2D","points":[[0,0],[1,0],[2,0]]}]})");
  EXPECT_FALSE(Get<Collider2D>("Flat")->isInWorld());
  EXPECT_EQ(capture.CountLevel(LogLevel::Warning), 1);
  // The point lies on the flat shape itself, so an empty result shows that it is not in the world.
  EXPECT_TRUE(Physics2D::OverlapPointAll(*engine, {1, 0}).empty());
}

}  // namespace
