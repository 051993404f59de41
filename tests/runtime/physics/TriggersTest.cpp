// Trigger calls: when they come, to whom, in which order, and what ends a contact.
#include <nlohmann/json.hpp>

#include "runtime/physics/PhysicsFixture.h"
#include "runtime/physics/TriggerEventReport.h"

using namespace qr;
using namespace physics_test;

namespace {

// A trigger zone and a ball that the tests move in and out by hand (no gravity, so nothing else moves it).
const char* kZoneAndBall = R"(
  {"name":"Zone","components":[{"type":"BoxCollider2D","size":[2,2],"isTrigger":true}]},
  {"name":"Ball","position":[-5,0],"components":[{"type":"Rigidbody2D","gravityScale":0},{"type":"CircleCollider2D","radius":0.25}]})";

class Triggers : public PhysicsTest {
 public:
  void SetUp() override {
    PhysicsTest::SetUp();
    Load(kZoneAndBall);
    AddLog("Zone");
    AddLog("Ball");
  }
  void MoveBall(float x) { Obj("Ball")->transform()->SetPosition({x, 0}); }
};

TEST_F(Triggers, EnterOnceStayEveryFollowingStepExitOnce) {
  Steps(1);
  EXPECT_TRUE(Take().empty());
  MoveBall(0);
  Steps(1);
  // The zone joined the world first, so its side of the pair is called first.
  EXPECT_EQ(Take(), (Strings{"Zone:Enter:Ball", "Ball:Enter:Zone"}));
  for (int i = 0; i < 3; ++i) {
    Steps(1);
    EXPECT_EQ(Take(), (Strings{"Zone:Stay:Ball", "Ball:Stay:Zone"}));
  }
  MoveBall(0.5f);  // still inside
  Steps(1);
  EXPECT_EQ(Take(), (Strings{"Zone:Stay:Ball", "Ball:Stay:Zone"}));
  MoveBall(5);
  Steps(1);
  EXPECT_EQ(Take(), (Strings{"Zone:Exit:Ball", "Ball:Exit:Zone"}));
  Steps(3);
  EXPECT_TRUE(Take().empty());
}

// Deliveries skip objects where nothing overrides the call; what does override it still hears every call, also
// through a base class, and a component of a class the engine cannot see into hears all of them.
class StayOnly : public Component {
 public:
  explicit StayOnly(Strings* out) : out_(out) {}
  void OnTriggerStay2D(Collider2D& o) override { out_->push_back(gameObject()->name() + ":Stay:" + o.gameObject()->name()); }
  Strings* out_;
};
class InheritedStay : public StayOnly {
 public:
  using StayOnly::StayOnly;
};

TEST_F(Triggers, ListenersOfSomeCallsHearThoseAndOnlyThose) {
  Load(R"({"name":"Zone","components":[{"type":"BoxCollider2D","size":[2,2],"isTrigger":true}]},
          {"name":"Ball","position":[-5,0],"components":[{"type":"Rigidbody2D","gravityScale":0},{"type":"CircleCollider2D","radius":0.25}]})");
  Obj("Zone")->AddComponent<InheritedStay>(&log);
  Obj("Ball")->AddComponent(std::shared_ptr<Component>(std::make_shared<TriggerLog>(&log)));
  MoveBall(0);
  Steps(1);
  EXPECT_EQ(Take(), (Strings{"Ball:Enter:Zone"}));
  Steps(2);
  EXPECT_EQ(Take(), (Strings{"Zone:Stay:Ball", "Ball:Stay:Zone", "Zone:Stay:Ball", "Ball:Stay:Zone"}));
  MoveBall(5);
  Steps(1);
  EXPECT_EQ(Take(), (Strings{"Ball:Exit:Zone"}));
}

TEST_F(Triggers, EndingTheContactRaisesExitAndResumingEntersAgain) {
  struct Case {
    const char* what;
    std::function<void(PhysicsTest&)> end, resume;
    Strings exits;  // the Ball side gets no call when its own object is off
  } cases[] = {
      {"collider disabled", [](PhysicsTest& t) { t.Get<Collider2D>("Ball")->SetEnabled(false); },
       [](PhysicsTest& t) { t.Get<Collider2D>("Ball")->SetEnabled(true); }, {"Zone:Exit:Ball", "Ball:Exit:Zone"}},
      {"body not simulated", [](PhysicsTest& t) { t.Get<Rigidbody2D>("Ball")->SetSimulated(false); },
       [](PhysicsTest& t) { t.Get<Rigidbody2D>("Ball")->SetSimulated(true); }, {"Zone:Exit:Ball", "Ball:Exit:Zone"}},
      {"body component disabled", [](PhysicsTest& t) { t.Get<Rigidbody2D>("Ball")->SetEnabled(false); },
       [](PhysicsTest& t) { t.Get<Rigidbody2D>("Ball")->SetEnabled(true); }, {"Zone:Exit:Ball", "Ball:Exit:Zone"}},
      {"object deactivated", [](PhysicsTest& t) { t.Obj("Ball")->SetActive(false); },
       [](PhysicsTest& t) { t.engine->Find("Zone");  /* found again below */ }, {"Zone:Exit:Ball"}},
      {"trigger disabled", [](PhysicsTest& t) { t.Get<Collider2D>("Zone")->SetEnabled(false); },
       [](PhysicsTest& t) { t.Get<Collider2D>("Zone")->SetEnabled(true); }, {"Zone:Exit:Ball", "Ball:Exit:Zone"}},
      {"object destroyed", [](PhysicsTest& t) { t.engine->Destroy(t.Obj("Ball")); }, nullptr, {"Zone:Exit:Ball"}},
  };
  for (const Case& c : cases) {
    SetUp();
    GameObject* ball = Obj("Ball");
    MoveBall(0);
    Steps(3);
    Take();
    c.end(*this);
    // A destruction is carried out at the end of the step it was asked in; the exit follows the step after.
    Steps(3);
    Strings calls;
    for (auto& l : Take())
      if (l.find(":Stay:") == std::string::npos) calls.push_back(l);
    EXPECT_EQ(calls, c.exits) << c.what;
    if (std::string(c.what) == "object deactivated") ball->SetActive(true);
    else if (c.resume) c.resume(*this);
    else continue;
    Steps(1);
    EXPECT_EQ(Take(), (Strings{"Zone:Enter:Ball", "Ball:Enter:Zone"})) << c.what << ": enters anew";
  }
}

TEST_F(Triggers, DisabledReceiversGetNothingAndOtherComponentsStillDo) {
  std::vector<std::string> second;
  Obj("Zone")->AddComponent<TriggerLog>(&second);
  Obj("Zone")->GetComponents<TriggerLog>()[0]->SetEnabled(false);
  MoveBall(0);
  Steps(1);
  EXPECT_EQ(Take(), (Strings{"Ball:Enter:Zone"}));
  EXPECT_EQ(second, (Strings{"Zone:Enter:Ball"}));
}

TEST_F(Triggers, PairsAreCalledInColliderOrderWithExitsFirst) {
  Load(R"({"name":"Zone","components":[{"type":"BoxCollider2D","size":[2,2],"isTrigger":true}]},
          {"name":"A","position":[0,0],"components":[{"type":"Rigidbody2D","gravityScale":0},{"type":"CircleCollider2D","radius":0.2}]},
          {"name":"B","position":[-9,0],"components":[{"type":"Rigidbody2D","gravityScale":0},{"type":"CircleCollider2D","radius":0.2}]},
          {"name":"C","position":[9,0],"components":[{"type":"Rigidbody2D","gravityScale":0},{"type":"CircleCollider2D","radius":0.2}]})");
  for (const char* n : {"Zone", "A", "B", "C"}) AddLog(n);
  Steps(1);
  EXPECT_EQ(Take(), (Strings{"Zone:Enter:A", "A:Enter:Zone"}));
  // C and B arrive together (C moved first) while A leaves: the exit first, then the enters by collider order.
  Obj("C")->transform()->SetPosition({0.5f, 0});
  Obj("B")->transform()->SetPosition({-0.5f, 0});
  Obj("A")->transform()->SetPosition({0, 9});
  Steps(1);
  EXPECT_EQ(Take(), (Strings{"Zone:Exit:A", "A:Exit:Zone", "Zone:Enter:B", "B:Enter:Zone", "Zone:Enter:C", "C:Enter:Zone"}));
  Steps(1);
  EXPECT_EQ(Take(), (Strings{"Zone:Stay:B", "B:Stay:Zone", "Zone:Stay:C", "C:Stay:Zone"}));
}

TEST_F(Triggers, ChildColliderReportsToItsObjectAndToItsBodysObject) {
  Load(R"({"name":"Goal","components":[{"type":"BoxCollider2D","size":[2,2],"isTrigger":true}]},
          {"name":"Idea","position":[0,0],"components":[{"type":"Rigidbody2D","gravityScale":0}],
           "children":[{"name":"EventColl","components":[{"type":"CircleCollider2D","radius":0.2}]}]})");
  for (const char* n : {"Goal", "Idea", "EventColl"}) AddLog(n);
  Steps(1);
  EXPECT_EQ(Take(), (Strings{"Goal:Enter:EventColl", "EventColl:Enter:Goal", "Idea:Enter:Goal"}));
}

TEST_F(Triggers, ACollisionLayerPairThatDoesNotTouchRaisesNothing) {
  engine->project().SetLayersCollide(engine->project().LayerIndex("Ideas"), engine->project().LayerIndex("Triggers"), false);
  Load(R"({"name":"Zone","layer":"Triggers","components":[{"type":"BoxCollider2D","size":[2,2],"isTrigger":true}]},
          {"name":"Ball","layer":"Ideas","components":[{"type":"Rigidbody2D","gravityScale":0},{"type":"CircleCollider2D","radius":0.25}]})");
  AddLog("Zone");
  Steps(2);
  EXPECT_TRUE(Take().empty());
}

TEST_F(Triggers, TheRunReportListsEntersAndExitsWithTheirStepWhenAsked) {
  EXPECT_FALSE(engine->BuildReport().contains("triggerEvents")) << "a scene that does not ask keeps its report short";
  engine->CreateObject("Report")->AddComponent<qr::TriggerEventReport>();
  MoveBall(0);
  Steps(2);
  MoveBall(9);
  Steps(1);
  nlohmann::json r = engine->BuildReport();
  ASSERT_EQ(r["triggerEvents"].size(), 2u);
  EXPECT_EQ(r["triggerEvents"][0], (nlohmann::json{{"step", 1}, {"event", "enter"}, {"trigger", "Zone"}, {"other", "Ball"}}));
  EXPECT_EQ(r["triggerEvents"][1], (nlohmann::json{{"step", 3}, {"event", "exit"}, {"trigger", "Zone"}, {"other", "Ball"}}));
  EXPECT_EQ(r["triggerStays"], 1);
}

}  // namespace
