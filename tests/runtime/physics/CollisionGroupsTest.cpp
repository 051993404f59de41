// Ordered collision groups and pair rules: who ignores whom for every pattern of joins, pair rules over groups,
// what a destroyed collider takes with it, and that the group decides real contacts, not only the answer of
// GetIgnoreCollision.
#include "runtime/physics/PhysicsFixture.h"

using namespace qr;
using namespace physics_test;

namespace {

class CollisionGroups : public PhysicsTest {
 public:
  // n free boxes (B0..B(n-1)) and a floor; the boxes float (no gravity) until a test lets them fall.
  void Boxes(int n) {
    std::string objects = R"({"name":"Floor","position":[0,-0.5],"components":[{"type":"BoxCollider2D","size":[20,1]}]},
                             {"name":"Owner"})";
    for (int i = 0; i < n; ++i)
      objects += R"(,{"name":"B)" + std::to_string(i) + R"(","position":[0,)" + std::to_string(2 + 2 * i) +
                 R"(],"components":[{"type":"Rigidbody2D","gravityScale":0},{"type":"BoxCollider2D"}]})";
    Load(objects);
  }
  Collider2D* B(int i) { return Get<Collider2D>("B" + std::to_string(i)); }
  void Join(int i, bool ignoreEarlier, const char* owner = "Owner") {
    Physics2D::JoinCollisionGroup({B(i)}, *Obj(owner), ignoreEarlier);
  }
};

// Each joiner with the flag ignores everyone before it; without the flag it touches them all, and later flagged
// joiners still ignore it. The floor, outside the group, touches everyone.
TEST_F(CollisionGroups, EachFlaggedJoinerIgnoresExactlyTheMembersBeforeIt) {
  const std::vector<std::vector<bool>> patterns = {
      {true, true, true, true},     {false, false, false, false}, {false, true, false, true},
      {true, false, true, false},   {false, false, true, true},   {true, true, false, false},
      {false, true, true, false},
  };
  for (const auto& flags : patterns) {
    SetUp();
    const int n = static_cast<int>(flags.size());
    Boxes(n);
    for (int i = 0; i < n; ++i) Join(i, flags[i]);
    std::string pattern;
    for (bool f : flags) pattern += f ? 'I' : '-';
    for (int later = 0; later < n; ++later) {
      for (int earlier = 0; earlier < later; ++earlier) {
        SCOPED_TRACE(pattern + ": B" + std::to_string(later) + " and B" + std::to_string(earlier));
        EXPECT_EQ(Physics2D::GetIgnoreCollision(B(later), B(earlier)), flags[later]);
        EXPECT_EQ(Physics2D::GetIgnoreCollision(B(earlier), B(later)), flags[later]);
      }
      EXPECT_FALSE(Physics2D::GetIgnoreCollision(B(later), Get<Collider2D>("Floor"))) << pattern;
      EXPECT_FALSE(Physics2D::GetIgnoreCollision(B(later), B(later))) << pattern;
    }
  }
}

TEST_F(CollisionGroups, MembersOfOtherGroupsAndColliderJoinedTogetherTouch) {
  SetUp();
  Boxes(4);
  Physics2D::JoinCollisionGroup({B(0), B(1)}, *Obj("Owner"), true);  // together: the same place in the group
  Join(2, true, "Floor");                                           // another owner, another group
  Join(3, true);
  EXPECT_FALSE(Physics2D::GetIgnoreCollision(B(0), B(1)));
  EXPECT_FALSE(Physics2D::GetIgnoreCollision(B(2), B(0)));
  EXPECT_FALSE(Physics2D::GetIgnoreCollision(B(2), B(3)));
  EXPECT_TRUE(Physics2D::GetIgnoreCollision(B(3), B(0)));
  EXPECT_TRUE(Physics2D::GetIgnoreCollision(B(3), B(1)));
}

TEST_F(CollisionGroups, PairRulesOverrideTheGroupBothWays) {
  SetUp();
  Boxes(3);
  Join(0, false);
  Join(1, true);
  Join(2, false);
  Physics2D::IgnoreCollision(B(1), B(0), false);  // touch although the group says no
  Physics2D::IgnoreCollision(B(2), B(0), true);   // ignore although the group says touch
  EXPECT_FALSE(Physics2D::GetIgnoreCollision(B(1), B(0)));
  EXPECT_TRUE(Physics2D::GetIgnoreCollision(B(2), B(0)));
  // Setting a pair back to what its group says leaves the group in charge.
  Physics2D::IgnoreCollision(B(1), B(0), true);
  Physics2D::IgnoreCollision(B(2), B(0), false);
  EXPECT_TRUE(Physics2D::GetIgnoreCollision(B(1), B(0)));
  EXPECT_FALSE(Physics2D::GetIgnoreCollision(B(2), B(0)));
}

// A destroyed collider takes its own rules with it and nothing else: the other pairs keep theirs, and colliders made
// afterwards start with none (ids are never handed out twice).
TEST_F(CollisionGroups, ADestroyedColliderTakesOnlyItsOwnRules) {
  struct Case {
    const char* what;
    bool disableFirst;  // switched off before it is destroyed, so it leaves the world before its destruction
  } cases[] = {{"destroyed in the world", false}, {"switched off, then destroyed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Boxes(4);
    Join(0, true);
    Join(1, true);
    Physics2D::IgnoreCollision(B(1), B(2));
    Physics2D::IgnoreCollision(B(2), B(3));
    Physics2D::IgnoreCollision(B(1), B(3));
    auto* world = engine->GetSystem<PhysicsWorld>();
    EXPECT_EQ(world->pairRuleCount(), 3u);
    if (c.disableFirst) B(1)->SetEnabled(false);
    engine->Destroy(Obj("B1"));
    Steps(1);
    EXPECT_EQ(world->pairRuleCount(), 1u);
    EXPECT_TRUE(Physics2D::GetIgnoreCollision(B(2), B(3)));
    EXPECT_FALSE(Physics2D::GetIgnoreCollision(B(0), B(2)));
    // New colliders: none of the old rules, the group's order goes on after the members that are left.
    engine->Instantiate(testing_support::CompileTemplate(*engine, R"({"format":1,"root":{"name":"N",
        "components":[{"type":"Rigidbody2D","gravityScale":0},{"type":"BoxCollider2D"}]}})"),
                        nullptr, nullptr, nullptr);
    auto* fresh = Get<Collider2D>("N");
    ASSERT_NE(fresh, nullptr);
    for (int i : {0, 2, 3}) EXPECT_FALSE(Physics2D::GetIgnoreCollision(fresh, B(i))) << i;
    Physics2D::JoinCollisionGroup({fresh}, *Obj("Owner"), true);
    EXPECT_TRUE(Physics2D::GetIgnoreCollision(fresh, B(0)));
    EXPECT_FALSE(Physics2D::GetIgnoreCollision(fresh, B(2)));
  }
}

// An owner that is gone leaves no group behind for a newcomer, even one made where it stood.
TEST_F(CollisionGroups, AGroupEndsWithItsOwner) {
  SetUp();
  Boxes(2);
  Load(R"({"name":"A","position":[0,2],"components":[{"type":"Rigidbody2D","gravityScale":0},{"type":"BoxCollider2D"}]},
          {"name":"B","position":[0,4],"components":[{"type":"Rigidbody2D","gravityScale":0},{"type":"BoxCollider2D"}]},
          {"name":"Owner1"}, {"name":"Owner2"})");
  Physics2D::JoinCollisionGroup({Get<Collider2D>("A")}, *Obj("Owner1"), true);
  engine->Destroy(Obj("Owner1"));
  Steps(1);
  Physics2D::JoinCollisionGroup({Get<Collider2D>("B")}, *Obj("Owner2"), true);
  EXPECT_FALSE(Physics2D::GetIgnoreCollision(Get<Collider2D>("A"), Get<Collider2D>("B")));
}

// The rule reaches the contacts: a box dropped onto an earlier member falls through it when it joined with the flag,
// and lands on it when it did not; contacts already made part when a collider joins with the flag.
TEST_F(CollisionGroups, TheGroupDecidesRealContacts) {
  struct Case {
    const char* what;
    bool flag;
    bool joinAfterLanding;
    bool passesThrough;
  } cases[] = {
      {"joined with the flag", true, false, true},
      {"joined without it", false, false, false},
      {"joined with the flag while resting on it", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Load(R"({"name":"Floor","position":[0,-0.5],"components":[{"type":"BoxCollider2D","size":[20,1]}]},
            {"name":"Owner"},
            {"name":"Low","position":[0,0.5],"components":[{"type":"Rigidbody2D"},{"type":"BoxCollider2D"}]},
            {"name":"High","position":[0,3],"components":[{"type":"Rigidbody2D"},{"type":"BoxCollider2D"}]})");
    Physics2D::JoinCollisionGroup({Get<Collider2D>("Low")}, *Obj("Owner"), false);
    if (!c.joinAfterLanding) Physics2D::JoinCollisionGroup({Get<Collider2D>("High")}, *Obj("Owner"), c.flag);
    Steps(80);
    if (c.joinAfterLanding) {
      ASSERT_NEAR(Obj("High")->transform()->position().y, 1.5f, 0.05f);
      Physics2D::JoinCollisionGroup({Get<Collider2D>("High")}, *Obj("Owner"), c.flag);
      Steps(80);
    }
    const float y = Obj("High")->transform()->position().y;
    if (c.passesThrough) EXPECT_NEAR(y, 0.5f, 0.05f);  // on the floor, inside Low
    else EXPECT_NEAR(y, 1.5f, 0.05f);                  // on top of Low
  }
}

}  // namespace
