// Overlap queries, picking and signed distance: exact shapes, masks, order, and the state they see.
#include <cmath>

#include "runtime/Picking.h"
#include "runtime/physics/BoxCollider2D.h"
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

// Tests start with kShapes loaded. One that calls Load again sees just its own objects: the picker
// test expects no Box at the origin, although kShapes puts one there.
class Queries : public PhysicsTest {
 public:
  void SetUp() override {
    PhysicsTest::SetUp();
    Load(kShapes);
  }
  LayerMask Mask(std::initializer_list<const char*> names) {
    LayerMask m;
    // A layer is the bit at its index, so several names combine with OR. Indexes 3 and 5, for
    // example, would give 8 | 32 = 40.
    for (const char* n : names) m.value |= 1u << engine->project().LayerIndex(n);
    return m;
  }
};

// Near misses stand beside hits, so an answer from bounding boxes alone would fail. Box ends at x
// = 0.5: a 0.6 box at 0.9 starts at 0.6 and misses, but turned by 45 degrees its half diagonal is
// 0.424 and it reaches 0.476. Circles meet while their centre distance is within the sum of the
// radii: 0.99 against 0.5 + 0.5 hits, against 0.5 + 0.48 it misses.
TEST_F(Queries, FindExactlyTheShapesTheyTouch) {
  const LayerMask all = LayerMask::Everything();
  // The polygon points are easiest to check in the shape's own space. For Tri, (6.6, 0.6) is (0.6,
  // 0.6), which lies 0.141 beyond the slope x + y = 1, more than the radius 0.1. For Ell, (-3, 1)
  // is (1, 1), past both 0.5-wide arms, while (-3.75, 1.5) is (0.25, 1.5), inside the upright one.
  struct Case {
    const char* what;
    std::function<std::vector<Collider2D*>(Engine&)> query;
    // Order counts as well as content, since whole vectors are compared. The 40 by 10 box at x = 5
    // covers -15 to 25 and so also Paused at 15, which is absent because its body is not
    // simulated.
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
  // Asked once first, so that the box is already filed under its old layer when it changes.
  EXPECT_EQ(Names(Physics2D::OverlapPointAll(*engine, {0, 0}, Mask({"Ground"}))), Strings{"Box"});
  // No step runs anywhere in this test, so the answers must follow the layer and position as they
  // are at the call, not as they were at a last step.
  Obj("Box")->SetLayer(engine->project().LayerIndex("Ideas"));
  EXPECT_EQ(Names(Physics2D::OverlapPointAll(*engine, {0, 0}, Mask({"Ground"}))), Strings{});
  EXPECT_EQ(Names(Physics2D::OverlapPointAll(*engine, {0, 0}, Mask({"Ideas"}))), Strings{"Box"});
  Obj("Box")->SetLayer(engine->project().LayerIndex("Ground"));
  // After the trip to Ideas and back, a mask of two layers must give Box exactly once; an entry
  // left behind or filed twice would show here.
  EXPECT_EQ(Names(Physics2D::OverlapPointAll(*engine, {0, 0}, Mask({"Ground", "Triggers"}))), Strings{"Box"});
  Obj("Box")->SetLayer(engine->project().LayerIndex("Ideas"));
  // Layer and place both change before the next query, so the two have to be taken up together.
  // The calls below pass no mask and still find Box in Ideas.
  Obj("Box")->transform()->SetPosition({0, 30});
  EXPECT_TRUE(Physics2D::OverlapPointAll(*engine, {0, 0}).empty());
  EXPECT_EQ(Names(Physics2D::OverlapPointAll(*engine, {0, 30})), Strings{"Box"});
  // The single-result form gives the first of them.
  EXPECT_EQ(Physics2D::OverlapPoint(*engine, {0, 30}), Get<Collider2D>("Box"));
}

// `n` small boxes named Crowd0, Crowd1... in a row from x = -20, `spacing` apart.
void MakeCrowd(PhysicsTest& t, int n, float spacing, float y, float side) {
  for (int i = 0; i < n; ++i) {
    qr::GameObject* go = t.engine->CreateObject("Crowd" + std::to_string(i));
    // With a spacing of 0.4, Crowd49 lands at -20 + 19.6 = -0.4 and Crowd99 at 19.6. Callers keep
    // the side smaller than the spacing, so neighbours do not overlap and a probe at a centre hits
    // one box.
    go->transform()->SetPosition({-20.0f + spacing * static_cast<float>(i), y});
    go->AddComponent<BoxCollider2D>()->SetSize({side, side});
  }
}

// The shapes a query is decided against move every step: bodies pass each other, turn, switch off, change body
// or size. Each case changes the world one way and then asks where things are now.
TEST_F(PhysicsTest, QueriesKeepUpWithTheWorldAsItChanges) {
  // Gravity is off for the bodies, so things stay put unless a case moves them. Part sits at local
  // (1, 0) under Carrier, which makes its world position (-9, 5). Floor covers x from -20 to 20
  // and y from -1 to 0, hence the probes at 19.9 and 20.1.
  const char* scene = R"(
    {"name":"Floor","layer":"Ground","position":[0,-0.5],"components":[{"type":"BoxCollider2D","size":[40,1]}]},
    {"name":"A","position":[-3,2],"components":[{"type":"Rigidbody2D","gravityScale":0},{"type":"BoxCollider2D"}]},
    {"name":"B","position":[3,4],"components":[{"type":"Rigidbody2D","gravityScale":0},{"type":"CircleCollider2D"}]},
    {"name":"Pole","position":[10,5],"components":[{"type":"BoxCollider2D","size":[0.5,6]}]},
    {"name":"Carrier","position":[-10,5],"components":[{"type":"Rigidbody2D","gravityScale":0}],
     "children":[{"name":"Part","position":[1,0],"components":[{"type":"BoxCollider2D"}]}]})";
  struct Probe {
    Vector2 at;
    // An empty list is a check too: nothing at all may be found there, often because the object
    // has just left that place.
    Strings expected;
  };
  struct Case {
    const char* what;
    // Null when the scene as loaded is what the probes ask about.
    std::function<void(PhysicsTest&)> change;
    std::vector<Probe> probes;
  } cases[] = {
      {"bodies that passed each other are found where they are now",
       [](PhysicsTest& t) {
         // A and B travel at heights 2 and 4, so they pass without meeting. The probes expect
         // about six units of travel at speed 1 in 300 steps, or about 0.02 seconds a step.
         t.Get<Rigidbody2D>("A")->SetVelocity({1, 0});
         t.Get<Rigidbody2D>("B")->SetVelocity({-1, 0});
         t.Steps(300);
       },
       {{{3, 2}, {"A"}}, {{-3, 4}, {"B"}}, {{-3, 2}, {}}, {{3, 4}, {}}}},
      {"a floor wider than anything else is found far from its middle", nullptr,
       {{{19.9f, -0.5f}, {"Floor"}}, {{-19.9f, -0.9f}, {"Floor"}}, {{20.1f, -0.5f}, {}}}},
      {"a tall pole turned on its side reaches out sideways",
       [](PhysicsTest& t) { t.Obj("Pole")->transform()->SetRotation(Quaternion::FromZDegrees(90)); },
       {{{12.9f, 5}, {"Pole"}}, {{7.1f, 5}, {"Pole"}}, {{10, 7.5f}, {}}}},
      {"a disabled collider is not found", [](PhysicsTest& t) { t.Get<Collider2D>("Part")->SetEnabled(false); },
       {{{-9, 5}, {}}}},
      {"a collider switched off and on again is found",
       [](PhysicsTest& t) {
         t.Get<Collider2D>("Part")->SetEnabled(false);
         // The step lets the world run with the collider off, so switching it on has to bring it
         // back and not merely cancel a change that no step has seen.
         t.Steps(1);
         t.Get<Collider2D>("Part")->SetEnabled(true);
       },
       {{{-9, 5}, {"Part"}}}},
      {"a body that is not simulated takes its child collider out with it",
       [](PhysicsTest& t) { t.Get<Rigidbody2D>("Carrier")->SetSimulated(false); }, {{{-9, 5}, {}}}},
      {"and brings it back when simulated again",
       [](PhysicsTest& t) {
         t.Get<Rigidbody2D>("Carrier")->SetSimulated(false);
         // Part has no body of its own and is reached through Carrier's. A step passes in the off
         // state here as well, so the return is a real one.
         t.Steps(1);
         t.Get<Rigidbody2D>("Carrier")->SetSimulated(true);
       },
       {{{-9, 5}, {"Part"}}}},
      {"a collider moved under another body travels with that body",
       [](PhysicsTest& t) {
         // With false, Part keeps its local (1, 0) and jumps to (-2, 2) beside A. After 100 steps
         // at speed 1, about two units, A is at (-1, 2) and Part at (0, 2).
         t.Obj("Part")->transform()->SetParent(t.Obj("A")->transform(), false);
         t.Get<Rigidbody2D>("A")->SetVelocity({1, 0});
         t.Steps(100);
       },
       {{{0, 2}, {"Part"}}, {{-1, 2}, {"A"}}, {{-9, 5}, {}}}},
      {"a collider made larger is found at its new size",
       [](PhysicsTest& t) { static_cast<BoxCollider2D*>(t.Get<Collider2D>("A"))->SetSize({4, 1}); },
       {{{-1.2f, 2}, {"A"}}, {{-4.8f, 2.4f}, {"A"}}}},
      {"a mirrored body takes its side collider across",
       [](PhysicsTest& t) { t.Obj("Carrier")->transform()->SetLocalScale({-1, 1, 1}); },
       {{{-11, 5}, {"Part"}}, {{-9, 5}, {}}}},
      // Between two steps the index is placed once; what moves after a query is filed again where it went.
      {"a body moved after a query is found at its new place at once",
       [](PhysicsTest& t) {
         // The result is dropped: the query is there so that the index is already placed when A
         // moves. Without it the first probe would place the index afresh, and nothing would be
         // learnt about filing again.
         Physics2D::OverlapPointAll(*t.engine, {-3, 2});
         t.Obj("A")->transform()->SetPosition({-3, 8});
       },
       {{{-3, 8}, {"A"}}, {{-3, 2}, {}}}},
      {"so is a carried collider, moved with its body",
       [](PhysicsTest& t) {
         Physics2D::OverlapPointAll(*t.engine, {-9, 5});
         // Only Carrier is moved, yet Part must be filed again: its world position goes from (-9,
         // 5) to (-10 + 1, 9).
         t.Obj("Carrier")->transform()->SetPosition({-10, 9});
       },
       {{{-9, 9}, {"Part"}}, {{-9, 5}, {}}}},
      {"so are a hundred moved after a query, each across a cell or more",
       [](PhysicsTest& t) {
         // The row starts at y = 12 and is moved up to 16 after the query. The probes take the
         // first, a middle and the last box, then both ends of the old row, to show that none was
         // left behind.
         MakeCrowd(t, 100, 0.4f, 12, 0.2f);
         t.Steps(1);
         Physics2D::OverlapPointAll(*t.engine, {0, 12});
         for (int i = 0; i < 100; ++i)
           t.Obj("Crowd" + std::to_string(i))->transform()->SetPosition({-20.0f + 0.4f * static_cast<float>(i), 16});
       },
       {{{-20, 16}, {"Crowd0"}}, {{-0.4f, 16}, {"Crowd49"}}, {{19.6f, 16}, {"Crowd99"}}, {{-20, 12}, {}},
        {{19.6f, 12}, {}}}},
      {"a collider mirrored after a query, as a turning idea is, is found on its new side",
       [](PhysicsTest& t) {
         Physics2D::OverlapPointAll(*t.engine, {-9, 5});
         // The mirror line runs through Carrier at x = -10, so Part's offset of +1 becomes -1 and
         // it goes from -9 to -11.
         t.Obj("Carrier")->transform()->SetLocalScale({-1, 1, 1});
       },
       {{{-11, 5}, {"Part"}}, {{-9, 5}, {}}}},
      {"a collider made larger after a query is found at its new size",
       [](PhysicsTest& t) {
         Physics2D::OverlapPointAll(*t.engine, {-3, 2});
         // The cast holds because A's collider is a BoxCollider2D in this scene. Centred on x =
         // -3, a width of 4 covers -5 to -1, so -1.2 and -4.8 are in and -0.9 is out; the old
         // width of 1 reached only from -3.5 to -2.5.
         static_cast<BoxCollider2D*>(t.Get<Collider2D>("A"))->SetSize({4, 1});
       },
       {{{-1.2f, 2}, {"A"}}, {{-4.8f, 2.4f}, {"A"}}, {{-0.9f, 2}, {}}}},
      {"a floor lifted after a query is found along its whole length",
       [](PhysicsTest& t) {
         Physics2D::OverlapPointAll(*t.engine, {0, -0.5f});
         // The lifted floor covers y from 19.5 to 20.5 and still x from -20 to 20. Probing near
         // both ends catches an index that files a wide shape only around its middle.
         t.Obj("Floor")->transform()->SetPosition({0, 20});
       },
       {{{19.9f, 20}, {"Floor"}}, {{-19.9f, 20.4f}, {"Floor"}}, {{0, -0.5f}, {}}}},
      {"a pole laid down after a query is found along its new length",
       [](PhysicsTest& t) {
         Physics2D::OverlapPointAll(*t.engine, {10, 5});
         // Upright, the pole covers y from 2 to 8; on its side it covers x from 7 to 13 and y from
         // 4.75 to 5.25. So 7.1 and 12.9 become hits, and (10, 7.5) stops being one.
         t.Obj("Pole")->transform()->SetRotation(Quaternion::FromZDegrees(90));
       },
       {{{12.9f, 5}, {"Pole"}}, {{7.1f, 5}, {"Pole"}}, {{10, 7.5f}, {}}}},
      {"a body flung a hundred thousand units away is found there",
       [](PhysicsTest& t) {
         Physics2D::OverlapPointAll(*t.engine, {-3, 2});
         // At 1e5 neighbouring floats are about 0.008 apart, still fine against a unit box, so the
         // probe at its centre is a fair one.
         t.Obj("A")->transform()->SetPosition({1e5f, -1e5f});
       },
       {{{1e5f, -1e5f}, {"A"}}, {{-3, 2}, {}}}},
      {"a collider made after a query is found at once",
       [](PhysicsTest& t) {
         // Asking at the empty spot first places the index before Late exists. No step follows its
         // creation, so the collider has to be added to an index already in use.
         Physics2D::OverlapPointAll(*t.engine, {5, 9});
         qr::GameObject* go = t.engine->CreateObject("Late");
         go->transform()->SetPosition({5, 9});
         go->AddComponent<BoxCollider2D>();
       },
       {{{5, 9}, {"Late"}}, {{5, 11}, {}}}},
      {"a collider turned into a trigger after a query, its shapes made anew, is found as before",
       [](PhysicsTest& t) {
         Physics2D::OverlapPointAll(*t.engine, {-9, 5});
         // Part does not move here, but an index still pointing at its former shapes would lose it
         // or give it twice.
         t.Get<Collider2D>("Part")->SetIsTrigger(true);
       },
       {{{-9, 5}, {"Part"}}, {{-11, 5}, {}}}},
      {"most of a crowd destroyed between queries leaves the rest found and the gone ones not",
       [](PhysicsTest& t) {
         MakeCrowd(t, 200, 0.2f, 14, 0.1f);
         Physics2D::OverlapPointAll(*t.engine, {0, 14});
         // Every tenth box stays, so 180 of the 200 go. At a spacing of 0.2, Crowd10 is at -18 and
         // Crowd190 at 18 and both survive, while Crowd1 at -19.8 and Crowd195 at 19 are gone. The
         // probe for A shows that clearing out the crowd did not disturb other entries.
         for (int i = 0; i < 200; ++i)
           if (i % 10 != 0) t.engine->Destroy(t.Obj("Crowd" + std::to_string(i)));
         // Destroy only asks for the removal; the step carries it out.
         t.Steps(1);
       },
       {{{-20, 14}, {"Crowd0"}}, {{-18, 14}, {"Crowd10"}}, {{19, 14}, {}}, {{18, 14}, {"Crowd190"}},
        {{-19.8f, 14}, {}}, {{-3, 2}, {"A"}}}},
      {"a collider moved after a query and then switched off is not found",
       [](PhysicsTest& t) {
         Physics2D::OverlapPointAll(*t.engine, {-3, 2});
         t.Obj("A")->transform()->SetPosition({-3, 8});
         // The second query makes sure that A is filed at its new place before it is switched off.
         // Disabling must then remove that entry, not look for one at (-3, 2).
         Physics2D::OverlapPointAll(*t.engine, {-3, 8});
         t.Get<Collider2D>("A")->SetEnabled(false);
       },
       {{{-3, 8}, {}}, {{-3, 2}, {}}}},
      {"a destroyed object is gone once the destruction is carried out",
       [](PhysicsTest& t) {
         t.engine->Destroy(t.Obj("B"));
         t.Steps(1);
       },
       {{{3, 4}, {}}}},
  };
  for (const Case& c : cases) {
    // GoogleTest calls SetUp once for the whole test, so it is called by hand to give each case a
    // new engine. Otherwise the changes of one case would carry over into the next.
    SetUp();
    Load(scene);
    // The scene has been through a step before anything changes, so the cases start from a running
    // world and not from one just loaded.
    Steps(1);
    // Calling an empty std::function throws, so cases without a change must skip this.
    if (c.change) c.change(*this);
    for (const Probe& p : c.probes)
      EXPECT_EQ(Names(Physics2D::OverlapPointAll(*engine, p.at)), p.expected)
          << c.what << " at " << p.at.x << ", " << p.at.y;
  }
}

// Most queries are settled from the boxes around the shapes; close calls must still come out as the shapes say.
TEST_F(PhysicsTest, CloseCallsComeOutAsTheShapesSay) {
  // Diamond's corners reach 0.7071 from its centre along the axes, so its surrounding square is
  // larger than the box itself. Far is placed where floats are coarser: near 5000 they are about
  // 0.0005 apart, so a gap of 0.01 can still be told from touching.
  Load(R"({"name":"Box","components":[{"type":"BoxCollider2D","size":[1,1]}]},
          {"name":"Ball","position":[4,0],"components":[{"type":"CircleCollider2D","radius":0.5}]},
          {"name":"Diamond","position":[8,0],"rotation":45,"components":[{"type":"BoxCollider2D","size":[1,1]}]},
          {"name":"Far","position":[5000,0],"components":[{"type":"BoxCollider2D","size":[1,1]}]})");
  const LayerMask all = LayerMask::Everything();
  // The circle at (0.8, 0.8) is 0.3 * 1.4142 = 0.424 from Box's corner at (0.5, 0.5): a radius of
  // 0.4 misses and 0.45 hits, though both circles' squares overlap Box. A point is inside Diamond
  // while its offsets along x and y add up to at most 0.7071: (8.6, 0.6) gives 1.2 and is out,
  // (8.3, 0.3) gives 0.6 and is in.
  struct Case {
    const char* what;
    std::function<std::vector<Collider2D*>(Engine&)> query;
    // The first two cases hold the touching distance between two limits: a gap of 0.000005 must
    // count as contact and one of 0.0005 must not. Changing that tolerance beyond either limit
    // breaks them.
    Strings expected;
  } cases[] = {
      {"boxes closer than the touching distance touch",
       [&](Engine& e) { return Physics2D::OverlapBoxAll(e, {1.000005f, 0}, {1, 1}, 0, all); }, {"Box"}},
      {"boxes a few ten-thousandths apart do not",
       [&](Engine& e) { return Physics2D::OverlapBoxAll(e, {1.0005f, 0}, {1, 1}, 0, all); }, {}},
      {"a box inside a box", [&](Engine& e) { return Physics2D::OverlapBoxAll(e, {0.1f, 0}, {0.2f, 0.2f}, 0, all); },
       {"Box"}},
      {"a circle beside a corner, inside the box's square, misses",
       [&](Engine& e) { return Physics2D::OverlapCircleAll(e, {0.8f, 0.8f}, 0.4f, all); }, {}},
      {"a slightly larger one reaches the corner",
       [&](Engine& e) { return Physics2D::OverlapCircleAll(e, {0.8f, 0.8f}, 0.45f, all); }, {"Box"}},
      {"a circle resting on a circle", [&](Engine& e) { return Physics2D::OverlapCircleAll(e, {5.2f, 0}, 0.7f, all); },
       {"Ball"}},
      {"a point just inside a circle's rim", [&](Engine& e) { return Physics2D::OverlapPointAll(e, {4.49f, 0}, all); },
       {"Ball"}},
      {"and just outside it", [&](Engine& e) { return Physics2D::OverlapPointAll(e, {4.51f, 0}, all); }, {}},
      {"a point in a turned box's square but outside the box",
       [&](Engine& e) { return Physics2D::OverlapPointAll(e, {8.6f, 0.6f}, all); }, {}},
      {"a point inside it", [&](Engine& e) { return Physics2D::OverlapPointAll(e, {8.3f, 0.3f}, all); }, {"Diamond"}},
      {"a box touching a turned box's tip",
       [&](Engine& e) { return Physics2D::OverlapBoxAll(e, {8 + 0.70710678f + 0.5f, 0}, {1, 1}, 0, all); },
       {"Diamond"}},
      {"far from the origin, boxes edge to edge touch",
       [&](Engine& e) { return Physics2D::OverlapBoxAll(e, {5001, 0}, {1, 1}, 0, all); }, {"Far"}},
      {"and a hundredth apart do not",
       [&](Engine& e) { return Physics2D::OverlapBoxAll(e, {5001.01f, 0}, {1, 1}, 0, all); },
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(c.query(*engine)), c.expected) << c.what;
}

// bounds() may be answered from what the last query worked out; it must give the very same numbers either way.
TEST_F(PhysicsTest, BoundsAreTheSameWhetherOrNotAQueryRanSinceTheStep) {
  // The shapes cover different ways of getting bounds: a turned box that falls, a circle set off
  // from its body's centre, a polygon that slides without turning, and a floor with no body.
  Load(R"({"name":"Crate","position":[0,3],"rotation":20,
           "components":[{"type":"Rigidbody2D"},{"type":"BoxCollider2D"}]},
          {"name":"Ball","position":[2,5],"components":[{"type":"Rigidbody2D"},
           {"type":"CircleCollider2D","radius":0.3,"offset":[0.25,0.1]}]},
          {"name":"Slider","position":[-3,1],
           "components":[{"type":"Rigidbody2D","gravityScale":0,"freezeRotation":true},
           {"type":"PolygonCollider2D","points":[[0,0],[1,0],[0.2,0.7]]}]},
          {"name":"Floor","position":[0,-0.5],"components":[{"type":"BoxCollider2D","size":[20,1]}]})");
  Get<Rigidbody2D>("Slider")->SetVelocity({0.37f, 0.11f});
  // Spin matters because of the circle's offset: as the body turns, the circle's centre swings
  // around it and its bounds change.
  Get<Rigidbody2D>("Ball")->SetAngularVelocity(90);
  for (int step = 0; step < 120; ++step) {
    Steps(1);
    for (const char* name : {"Crate", "Ball", "Slider", "Floor"}) {
      Bounds before = Get<Collider2D>(name)->bounds();
      // The point is far from the shapes and the result is unused; the call only makes the world
      // work out where things are, which bounds() may then draw on.
      Physics2D::OverlapPointAll(*engine, {100, 100});
      Bounds after = Get<Collider2D>(name)->bounds();
      // Exact equality is meant, not closeness: a second way of computing the bounds that rounds
      // differently in the last bit must fail. ASSERT stops at the first difference, so a fault
      // does not repeat through the remaining steps.
      ASSERT_EQ(before.center.x, after.center.x) << name << " step " << step;
      ASSERT_EQ(before.center.y, after.center.y) << name << " step " << step;
      ASSERT_EQ(before.extents.x, after.extents.x) << name << " step " << step;
      ASSERT_EQ(before.extents.y, after.extents.y) << name << " step " << step;
    }
  }
}

TEST_F(Queries, PickerFindsObjectsNearestToTheViewerFirst) {
  // The file order is Back, Front, Middle, so collider order cannot pass for depth order. At x =
  // 0.2 the point lies in all three: Back covers -1 to 1, Middle 0 to 1, and Front has two
  // colliders there.
  Load(R"({"name":"Back","position":[0,0,5],"components":[{"type":"BoxCollider2D","size":[2,2]}]},
          {"name":"Front","position":[0,0,-1],"components":[{"type":"CircleCollider2D","radius":0.5},{"type":"BoxCollider2D"}]},
          {"name":"Middle","position":[0.5,0,0],"components":[{"type":"BoxCollider2D","isTrigger":true}]})");
  auto* picker = engine->GetSystem<IPointPicker>();
  ASSERT_TRUE(picker);
  std::vector<std::string> names;
  for (GameObject* go : picker->PickAt({0.2f, 0})) names.push_back(go->name());
  // A smaller z is nearer: -1, then 0, then 5. Front is listed once although both of its colliders
  // are hit, and Middle is picked although it is a trigger.
  EXPECT_EQ(names, (Strings{"Front", "Middle", "Back"}));
  EXPECT_TRUE(picker->PickAt({5, 5}).empty());
}

// Apart, the distance is the gap between the nearest points: the diagonal case runs from corner
// (0.5, 0.5) to (3.5, 4.5), so 3 and 4 give 5. Overlapping, it is minus the shortest way out: at
// (0.75, 0.1) the boxes overlap by 0.25 in x and 0.9 in y, which gives -0.25. A 0.2 box in the
// middle must travel 0.5 + 0.1 to get out, hence -0.6.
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
    // Checked before the distance is read, since the number means something only for a valid
    // result.
    ASSERT_TRUE(d.isValid) << c.what;
    EXPECT_NEAR(d.distance, c.distance, 1e-4f) << c.what;
    // Touching counts as not overlapped: the expected distance 0 is not below 0, so a result
    // slightly under zero from rounding would fail here even though EXPECT_NEAR accepts it.
    EXPECT_EQ(d.isOverlapped(), c.distance < 0) << c.what;
    ColliderDistance2D back = Get<Collider2D>("B")->Distance(*Get<Collider2D>("A"));
    EXPECT_NEAR(back.distance, c.distance, 1e-4f) << c.what << " (either way round)";
  }
  // A and B are still those of the last case, where B's body is not simulated and the distance was
  // valid all the same. Disabling the collider itself is what makes the result invalid.
  Get<Collider2D>("B")->SetEnabled(false);
  EXPECT_FALSE(Physics2D::Distance(*Get<Collider2D>("A"), *Get<Collider2D>("B")).isValid);
}

}  // namespace
