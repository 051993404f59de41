// The network on the shipped stakeholder templates: the lines made when a level loads from the stakeholders'
// connection lists (and a line nobody lists destroyed when it starts), fitting a line to its ends, a stakeholder's
// routing and its one line per side, hidden stakeholders, start connections without ground; ideas riding real
// lines from stakeholder to stakeholder (the hand-over with its minimum wait, a line switched off under the idea,
// the way down to the ground), and the movement starter's boarding rule.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/IdeaTestSupport.h"
#include "elements/ConnectionLineMovementStarter.h"
#include "elements/NetworkWorld.h"
#include "elements/TrampolineTriggerBehavior.h"
#include "runtime/Log.h"
#include "runtime/animation/Animator.h"
#include "runtime/physics/BoxCollider2D.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/Rigidbody2D.h"
#include "runtime/render/LineRenderer.h"
#include "runtime/render/SpriteRenderer.h"
#include "support/TestSupport.h"

using network_test::Between;
using network_test::Centre;
using network_test::LeftStart;
using network_test::RightStart;
using quill::ConnectionLine;
using quill::IdeaBehavior;
using quill::IdeaStates;
using quill::StakeholderBehavior;
using qr::Vector3;

namespace {

// Seconds of game time in one frame, which runs one fixed step. The hand-over test below counts
// its waiting time in the same unit: 1, 2 and 3 frames are 0.02, 0.04 and 0.06 s.
constexpr float kStep = 0.02f;

// Compares axis by axis, so the tolerance bounds each coordinate and not the distance between the
// points. A failure is reported at a line in here; the SCOPED_TRACE of the calling test is what
// tells which case it came from.
void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// The fixture's geometry (see its comment).
const Vector3 kCustomerTop{-6, 2.63f, 0}, kInvestorTopLeft{-0.9f, 2.78f, 0}, kInvestorTopRight{0.9f, 2.78f, 0},
    kPartnerTop{6, 2.63f, 0};

// Loads the shared fixture and looks up its three stakeholders and the two lines between them. The
// members are public, not protected as in the other fixtures here, because the case table of a
// test below reads them through a Network&, and a derived test class may not reach protected
// members through a reference to its base.
class Network : public idea_test::IdeaWorld {
 public:
  // Some tests call this again for every case to get a fresh level. All five pointers are then
  // looked up anew, so nothing read from them before the call may be used after it. In such a
  // direct call a failing assertion leaves only SetUp, not the test.
  void SetUp() override {
    IdeaWorld::SetUp();
    LoadFixture("elements/fixtures/Network.json");
    customer = S("Customer");
    investor = S("Investor");
    partner = S("Partner");
    customerInvestor = Between(*engine, "Customer", "Investor");
    investorPartner = Between(*engine, "Investor", "Partner");
    ASSERT_TRUE(customer && investor && partner && customerInvestor && investorPartner);
  }
  StakeholderBehavior* S(const std::string& name) const { return network_test::Stakeholder(*engine, name); }
  // A line with no renderer counts as not drawn, so an expectation that it is drawn fails instead
  // of crashing on a null pointer. BlockerOn treats a missing blocker the same way.
  static bool Drawn(const ConnectionLine* l) { return l->DrawingRenderer() && l->DrawingRenderer()->enabled(); }
  static bool BlockerOn(const ConnectionLine* l) { return l->placementBlocker && l->placementBlocker->enabled(); }
  // Switches lines on as the connection tool does, each only if it may be.
  static void SwitchOn(std::initializer_list<ConnectionLine*> lines) {
    // The order of the list matters: switching on one line can take the side that a later one
    // needs. The test for a line is therefore made just before its own activation and not for the
    // whole list up front. A refusal ends this function only, and leaves the remaining lines off.
    for (ConnectionLine* l : lines) {
      ASSERT_TRUE(l->CanBeActivated(false)) << l->gameObject()->name();
      l->Activate();
    }
  }
  // Runs until the idea's ride has ended and it stands again, recording each path object it rode.
  std::vector<qr::GameObject*> Ride(IdeaBehavior* idea, int limit = 1500) {
    // The route in order of boarding. An object is added only when it differs from the last one,
    // so many frames on one line give one entry, while a line ridden again after another would
    // show up a second time.
    std::vector<qr::GameObject*> seen;
    jumped = false;
    // Reaching the limit is no failure in itself: the caller notices it by the route or by the
    // idea's state. The default of 1500 frames is 30 s of game time.
    for (int i = 0; i < limit; ++i) {
      engine->Frame();
      // Kept once set, since a jump may begin and end between two looks of the caller. It is
      // sampled after each frame, and also before the idea first boards.
      jumped = jumped || idea->state() == IdeaStates::Jump;
      if (idea->state() == IdeaStates::ConnectionMovement) {
        qr::GameObject* on = idea->bezierObject.Get();
        if (seen.empty() || seen.back() != on) seen.push_back(on);
      } else if (!seen.empty() && idea->characterController && !idea->IsFalling() &&
                 idea->state() == IdeaStates::Walking && idea->rigidbody2d->velocity().y > -0.01f &&
                 idea->transform()->position().y < 0.4f) {
        // Reached only after a ride was seen, and only by an idea that walks without falling or
        // sinking and whose centre is below 0.4. The tests place ideas on the floor at 0.3, so the
        // height rules out one that has just let go at a top point, about 2.6 up, and has not
        // begun to fall.
        break;
      }
    }
    return seen;
  }
  // Routes are compared as text so that a mismatch prints both of them readably. The comparison
  // goes by name and order, not by object identity, and a path object that was null appears as
  // "none".
  static std::string Names(const std::vector<qr::GameObject*>& objects) {
    std::string s;
    for (qr::GameObject* o : objects) s += (s.empty() ? "" : ", ") + (o ? o->name() : std::string("none"));
    return s;
  }

  // Borrowed from the loaded scene and not owned. They go stale when SetUp loads the level again.
  StakeholderBehavior *customer = nullptr, *investor = nullptr, *partner = nullptr;
  ConnectionLine *customerInvestor = nullptr, *investorPartner = nullptr;
  bool jumped = false;  // the idea jumped during the last Ride
};

// ---- lines made when the level loads ---------------------------------------------------------------------------

TEST_F(Network, TheLevelMakesOneLineForEachListedPairBetweenTheirFacingTopPoints) {
  struct Case {
    ConnectionLine* line;
    StakeholderBehavior *left, *right;
    Vector3 start, end;
  };
  const Case cases[] = {
      {customerInvestor, customer, investor, kCustomerTop, kInvestorTopLeft},
      {investorPartner, investor, partner, kInvestorTopRight, kPartnerTop},
  };
  int between = 0;
  // Start and centre connections are ConnectionLines too, but have neither end set, so they drop
  // out here. Asking for either end, not both, means that a half-connected line would also be
  // counted and make the total wrong.
  for (ConnectionLine* l : engine->FindObjectsOfType<ConnectionLine>())
    if (l->startStakeholder || l->endStakeholder) ++between;
  EXPECT_EQ(between, 2) << "one line per pair, although both stakeholders of a pair list each other";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line->gameObject()->name());
    EXPECT_EQ(c.line->startStakeholder.Get(), c.left);
    EXPECT_EQ(c.line->endStakeholder.Get(), c.right);
    ExpectNear(c.line->StartPosition, c.start);
    ExpectNear(c.line->EndPosition, c.end);
    EXPECT_TRUE(c.left->KnowsConnectionLine(c.line));
    EXPECT_TRUE(c.right->KnowsConnectionLine(c.line));
    // Both lookups are expected to find the line while it is still switched off, so they cannot
    // depend on the side slots, which are filled only on activation.
    EXPECT_EQ(c.left->GetConnectionLine(c.right), c.line);
    EXPECT_EQ(c.right->GetConnectionLine(c.left), c.line);
    EXPECT_EQ(c.line->gameObject()->transform()->parent(), nullptr) << "at the top level of the scene";
    // Its shape: fitted to its ends, drawn along the ride's curve raised by its offset.
    ExpectNear(c.line->transform()->position(), (c.start + c.end) * 0.5f);
    // A line's x scale is half the distance between its ends. From the customer (-6, 2.63) to the
    // investor (-0.9, 2.78) that is 5.1 across and 0.15 up, 5.102 long, so the scale is 2.551.
    EXPECT_NEAR(c.line->transform()->localScale().x, (c.end - c.start).Magnitude() * 0.5f, 1e-4f);
    const qr::LineRenderer* drawn = c.line->lineRenderer.Get();
    ASSERT_NE(drawn, nullptr);
    // A curve cut into n segments has n + 1 points, with both ends included. The next checks rely
    // on this: point 0 is the start and the last point is the end.
    ASSERT_EQ(drawn->positionCount(), c.line->LineRenderSegments + 1);
    ExpectNear(drawn->GetPosition(0), c.start + c.line->LineRenderOffset);
    ExpectNear(drawn->GetPosition(drawn->positionCount() - 1), c.end + c.line->LineRenderOffset);
    // The middle point stands for a progress of 0.5, which is exact only for an even number of
    // segments: with 20 of them, for example, it is point 10 of 0 to 20. An odd LineRenderSegments
    // would compare two different places on the curve.
    ExpectNear(drawn->GetPosition(c.line->LineRenderSegments / 2), network_test::RidePoint(c.line, 0.5f) + c.line->LineRenderOffset);
    EXPECT_LT(network_test::RidePoint(c.line, 0.5f).y, (c.start.y + c.end.y) * 0.5f) << "it sags";
    // Off until the player switches it on.
    EXPECT_FALSE(c.line->IsActivated());
    EXPECT_FALSE(Drawn(c.line));
    EXPECT_FALSE(BlockerOn(c.line));
  }
}

// Small levels of two or three customers (at x -6, 0 and 6), written the way an author writes them.
class AuthoredLists : public idea_test::IdeaWorld {
 protected:
  // `lists`: the StakeholderConnections of A, B and C as JSON; `extra`: more objects.
  void Load(const std::string& a, const std::string& b, const std::string& c, const std::string& extra = "") {
    // Writes one stakeholder as a JSON object. The id is what connection entries refer to, while
    // the name is what the tests look it up by.
    auto stakeholder = [](const char* id, const char* name, float x, const std::string& list) {
      std::string s = std::string(R"({"id": ")") + id + R"(", "name": ")" + name +
                      R"(", "instance": "elements/StakeholderCustomer", "position": [)" + std::to_string(x) + ", 0]";
      // An empty string leaves the override out altogether, so the template's own
      // StakeholderConnections stand. That is not the same as passing "[]", which would set an
      // empty list.
      if (!list.empty()) s += R"(, "set": {"StakeholderBehavior": {"StakeholderConnections": )" + list + "}}";
      return s + "}";
    };
    // The extra text is pasted directly behind C's object, so it has to begin with its own comma,
    // as the test with the stale line does.
    const std::string text = R"({"format": 1, "objects": [
      {"id": "game", "name": "Game", "components": [{"type": "GInstance"}]},
      {"id": "level", "name": "Level", "components": [{"type": "LevelData"}]},
      {"name": "Floor", "layer": "Ground", "position": [0, -0.5], "components": [{"type": "BoxCollider2D", "size": [30, 1]}]},
      )" + stakeholder("a", "A", -6, a) + ",\n" + stakeholder("b", "B", 0, b) + ",\n" + stakeholder("c", "C", 6, c) +
                             extra + "]}";
    auto def = testing_support::CompileScene(*engine, text);
    // Loading runs no frame. The lines made by the load exist when this function returns, but
    // nothing has started yet, so a test can look at both moments by running the first frame
    // itself.
    ASSERT_TRUE(def);
    ASSERT_TRUE(engine->LoadSceneNow(def));
  }
  // One entry of a connection list. It takes the object's id, such as "b", and not its name "B".
  static std::string To(const char* id) {
    return std::string(R"({"StakeholderConnectedToRef": {"object": ")") + id + R"(", "component": "StakeholderBehavior"}})";
  }
  StakeholderBehavior* S(const char* name) const { return network_test::Stakeholder(*engine, name); }
  // Here both ends must be set, so a line with only one stakeholder is not counted.
  int LinesBetween() const {
    int n = 0;
    for (ConnectionLine* l : engine->FindObjectsOfType<ConnectionLine>())
      if (l->startStakeholder && l->endStakeholder) ++n;
    return n;
  }
};

TEST_F(AuthoredLists, ALineListedByOneSideOnlyIsMadeAndRegisteredWithTheOther) {
  struct Case {
    const char* what;
    std::string a, b;
  };
  const Case cases[] = {
      {"listed by its start (left) stakeholder", "[" + To("b") + "]", ""},
      {"listed by its end (right) stakeholder", "", "[" + To("a") + "]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replaces the world made before the test body, and later that of the previous case, so that a
    // line from one case cannot be found in the next.
    SetUp();
    Load(c.a, c.b, "");
    ConnectionLine* line = Between(*engine, "A", "B");
    ASSERT_NE(line, nullptr) << "made when the level loads, before anything starts";
    EXPECT_EQ(LinesBetween(), 1);
    // Making a line and registering it are two steps: the load creates it from whichever list
    // names it, and its start makes it known to both stakeholders. Asking the side that does not
    // list it before this frame would be too early.
    engine->Frame();  // the line starts
    EXPECT_TRUE(S("A")->KnowsConnectionLine(line));
    EXPECT_TRUE(S("B")->KnowsConnectionLine(line));
    EXPECT_EQ(S("A")->GetConnectionLine(S("B")), line);
    EXPECT_EQ(S("B")->GetConnectionLine(S("A")), line);
  }
}

TEST_F(AuthoredLists, ALineNeitherOfItsStakeholdersKnowsIsDestroyedWhenItStarts) {
  // A line between A and C left in the file by hand: nobody lists it.
  Load("[" + To("b") + "]", "[" + To("a") + "]", "", R"(,
      {"id": "stale", "name": "Stale", "instance": "elements/ConnectionLine",
       "set": {"ConnectionLine": {"startStakeholder": {"object": "a", "component": "StakeholderBehavior"},
                                  "endStakeholder": {"object": "c", "component": "StakeholderBehavior"},
                                  "StartPosition": [-6, 2.63, 0], "EndPosition": [6, 2.63, 0]}}})");
  // A Ref turns false when its object is destroyed, which is what the test waits for. A raw
  // pointer would dangle after the frame and could not be asked.
  qr::Ref<qr::GameObject> stale(engine->Find("Stale"));
  ASSERT_TRUE(stale);
  ConnectionLine* listed = Between(*engine, "A", "B");
  ASSERT_NE(listed, nullptr);
  engine->Frame();
  EXPECT_FALSE(stale) << "destroyed when it started";
  EXPECT_NE(Between(*engine, "A", "B"), nullptr) << "the listed line keeps running";
  EXPECT_EQ(S("A")->GetConnectionLine(S("C")), nullptr);
}

TEST_F(AuthoredLists, AListOfMoreThanTwoEntriesIsAnAuthoringError) {
  // Has to exist before the level loads, so that an error logged during the load or during the
  // first frame is caught either way.
  qr::LogCapture log;
  // B lists A; A's list has three entries, so A makes nothing and cannot record B's line when it starts.
  Load("[{}, {}, {}]", "[" + To("a") + "]", "");
  ASSERT_NE(Between(*engine, "A", "B"), nullptr) << "B makes the line";
  engine->Frame();
  EXPECT_TRUE(log.Contains(qr::LogLevel::Error, "Please Set the number of Stakeholder Connections to a valid number (1/2)"));
  // The line ends up known on one side only: B holds it in its valid list, while A, with three
  // entries, has refused to record it.
  EXPECT_FALSE(S("A")->KnowsConnectionLine(Between(*engine, "A", "B")));
  EXPECT_TRUE(S("B")->KnowsConnectionLine(Between(*engine, "A", "B")));
}

// ---- fitting a line --------------------------------------------------------------------------------------------

TEST_F(Network, StrechFitsALineToItsEndsWithItsXAxisNeverPointingLeft) {
  struct Case {
    Vector3 start, end;
    Vector3 position, xAxis;
    float scale;
  };
  // Each component of a unit vector at 45 degrees, about 0.707. The expected axes all have length
  // 1, so the direction compared below must come out free of the line's scale.
  const float h = std::sqrt(0.5f);
  const Case cases[] = {
      {{2, 0}, {0, 2}, {1, 1}, {h, -h}, std::sqrt(2.0f)},  // from (0, 2) towards (2, 0)
      {{0, 2}, {2, 0}, {1, 1}, {h, -h}, std::sqrt(2.0f)},
      {{0, 0}, {4, 0}, {2, 0}, {1, 0}, 2},
      {{4, 1}, {0, 1}, {2, 1}, {1, 0}, 2},
      {{0, 0}, {0, 3}, {0, 1.5f}, {0, 1}, 1.5f},
      {{-1, -1}, {2, 3}, {0.5f, 1}, {0.6f, 0.8f}, 2.5f},
  };
  // A bare component without the shipped template is enough, since fitting needs only the two end
  // positions. One object serves all cases, so a rotation or scale left over from the previous fit
  // would show up as a failure.
  auto* line = engine->CreateObject("Line")->AddComponent<ConnectionLine>();
  for (const Case& c : cases) {
    line->StartPosition = c.start;
    line->EndPosition = c.end;
    // For the last case, (-1, -1) to (2, 3) is 3 across and 4 up, so 5 long: the line is put at
    // the midpoint (0.5, 1), turned along (0.6, 0.8) and scaled to 2.5. With the ends given right
    // to left, as from (4, 1) to (0, 1), the axis still comes out as (1, 0).
    line->Strech();
    ExpectNear(line->transform()->position(), c.position);
    ExpectNear(line->transform()->TransformDirection({1, 0, 0}), c.xAxis);
    EXPECT_NEAR(line->transform()->localScale().x, c.scale, 1e-4f);
    EXPECT_FLOAT_EQ(line->transform()->localScale().y, 1);
  }
}

// ---- routing ---------------------------------------------------------------------------------------------------

TEST_F(Network, AStakeholderRoutesAnArrivingIdeaToItsOtherSide) {
  ConnectionLine* customerLeft = LeftStart(customer);
  ConnectionLine* investorCentre = Centre(investor);
  ASSERT_TRUE(customerLeft && investorCentre);
  // The point (0, 2.78), midway between the investor's top points. An idea leaving the centre line
  // is sent to the side its last end point is nearer to, and this exact tie goes right; 0.001 less
  // in x goes left.
  const Vector3 halfway = (kInvestorTopLeft + kInvestorTopRight) * 0.5f;
  struct Case {
    const char* what;
    StakeholderBehavior* at;
    ConnectionLine *left, *right;  // its side slots
    const ConnectionLine* arriving;
    Vector3 lastEndPoint;
    ConnectionLine* next;
  };
  const Case cases[] = {
      {"one point: from the left to the right", customer, customerLeft, customerInvestor, customerLeft, kCustomerTop,
       customerInvestor},
      {"one point: from the right to the left", customer, customerLeft, customerInvestor, customerInvestor,
       kCustomerTop, customerLeft},
      {"one point: nothing on the far side", customer, customerLeft, nullptr, customerLeft, kCustomerTop, nullptr},
      {"one point: a line it does not hold", customer, customerLeft, customerInvestor, investorPartner, kCustomerTop,
       nullptr},
      {"one point: no line", customer, customerLeft, customerInvestor, nullptr, kCustomerTop, nullptr},
      {"two points: from the left onto the centre line", investor, customerInvestor, investorPartner,
       customerInvestor, kInvestorTopLeft, investorCentre},
      {"two points: from the right onto the centre line", investor, customerInvestor, investorPartner,
       investorPartner, kInvestorTopRight, investorCentre},
      {"two points: across to the right", investor, customerInvestor, investorPartner, investorCentre,
       kInvestorTopRight, investorPartner},
      {"two points: across to the left", investor, customerInvestor, investorPartner, investorCentre,
       kInvestorTopLeft, customerInvestor},
      {"two points: halfway goes right", investor, customerInvestor, investorPartner, investorCentre, halfway,
       investorPartner},
      {"two points: just short of halfway goes left", investor, customerInvestor, investorPartner, investorCentre,
       halfway - Vector3(0.001f, 0, 0), customerInvestor},
      {"two points: across to an empty side", investor, customerInvestor, nullptr, investorCentre,
       kInvestorTopRight, nullptr},
      {"two points: a line it does not hold", investor, customerInvestor, investorPartner, LeftStart(investor),
       kInvestorTopLeft, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The slots are written directly, without activating a line, so that combinations which normal
    // play would refuse can be tried too. Both are set for every case, which keeps one case from
    // seeing the slots of the one before.
    c.at->leftConnection = c.left;
    c.at->rightConnection = c.right;
    EXPECT_EQ(c.at->GetConnectionLine(c.arriving, c.lastEndPoint), c.next);
  }
}

TEST_F(Network, ASideTakesASecondLineOnlyOnceTheFirstIsSwitchedOff) {
  ConnectionLine* customerRight = RightStart(customer);
  SwitchOn({customerRight});
  EXPECT_EQ(customer->rightConnection.Get(), customerRight);
  EXPECT_TRUE(Drawn(customerRight));
  EXPECT_TRUE(BlockerOn(customerRight));

  // The customer's right side is taken: the line to the investor may not be switched on.
  EXPECT_FALSE(customer->CanSetConnectionLine(customerInvestor));
  EXPECT_FALSE(customerInvestor->CanBeActivated(false));
  // Skips the question asked above and tries to set the line anyway. The stakeholder has to hold
  // the rule by itself, so the slot must still contain the first line.
  customer->SetActiveConnectionLine(customerInvestor);
  EXPECT_EQ(customer->rightConnection.Get(), customerRight) << "refused";
  EXPECT_TRUE(customer->CanSetConnectionLine(LeftStart(customer))) << "the other side is free";

  customerRight->DeActivate();
  EXPECT_FALSE(customer->rightConnection);
  EXPECT_FALSE(Drawn(customerRight));
  EXPECT_FALSE(BlockerOn(customerRight));
  // The same line that was refused a moment ago. Nothing but the freed side has changed, so the
  // earlier refusal came from the taken slot. From here the roles are swapped, and the customer's
  // own right start connection is the one refused.
  SwitchOn({customerInvestor});
  EXPECT_EQ(customer->rightConnection.Get(), customerInvestor);
  EXPECT_EQ(investor->leftConnection.Get(), customerInvestor) << "both of its stakeholders hold it";
  EXPECT_FALSE(LeftStart(investor)->CanBeActivated(false)) << "the investor's left side is taken now";
  EXPECT_FALSE(customerRight->CanBeActivated(false));
  // A centre line stands level with its stakeholder: it never takes a side.
  EXPECT_FALSE(investor->CanSetConnectionLine(Centre(investor)));
  EXPECT_TRUE(Centre(investor)->IsActivated()) << "it is on from the start";
}

TEST_F(Network, AHiddenStakeholderRefusesEveryLineUntilItIsRevealed) {
  auto* sounds = investor->gameObject()->AddComponent<idea_test::RecordingSounds>();
  // Removes the stakeholder's other sound players, so that the recorder is the only one left to
  // receive its sounds. ISoundPlayer is an interface apart from Component, hence the dynamic_cast
  // to get at what Destroy needs.
  for (auto* c : investor->gameObject()->GetComponents<quill::ISoundPlayer>())
    if (c != sounds) engine->Destroy(dynamic_cast<qr::Component*>(c));
  engine->Frame();
  investor->IsHidden = true;
  EXPECT_FALSE(investor->IsActivated());
  EXPECT_FALSE(customerInvestor->CanBeActivated(false)) << "one of its stakeholders is hidden";
  EXPECT_FALSE(investor->CanSetConnectionLine(LeftStart(investor)));
  // Called although CanBeActivated has just refused. Neither stakeholder may take the line into a
  // slot, not even the visible customer, because the other end is hidden.
  customerInvestor->Activate();
  EXPECT_FALSE(customer->rightConnection) << "marked on, attached nowhere";
  EXPECT_FALSE(investor->leftConnection);
  // Takes the mark off again, so that the question after the reveal is put for a line that is off
  // and differs from the first refusal only in the stakeholder being visible.
  customerInvestor->DeActivate();

  investor->Activate();
  EXPECT_TRUE(investor->IsActivated());
  EXPECT_EQ(sounds->Count("event_levelobject_appears"), 1);
  EXPECT_EQ(investor->spriteRenderer->sprite.Get(), investor->NormalSprite.Get());
  EXPECT_FLOAT_EQ(investor->spriteRenderer->color.a, 1);
  // The sprite, colour and sound change at once inside Activate, but the animator needs a frame
  // before it is in the spawn state. The 40 frames further down, 0.8 s, let it go on to idle.
  engine->Frame();
  EXPECT_TRUE(investor->anim->IsInState("spawn")) << "the reveal animation";
  EXPECT_TRUE(customerInvestor->CanBeActivated(false));
  investor->Activate();
  EXPECT_EQ(sounds->Count("event_levelobject_appears"), 1) << "a visible stakeholder stays silent";
  Frames(40);
  EXPECT_TRUE(investor->anim->IsInState("idle"));
  EXPECT_EQ(investor->spriteRenderer->sprite.Get(), investor->NormalSprite.Get()) << "settles on the normal look";
}

// A customer at x 0 whose floor starts at x -1: its left anchor (x -1.8) stands on nothing.
class Ungrounded : public idea_test::IdeaWorld {
 protected:
  void Load(const std::string& set = "") {
    // The floor is 11 wide about x 4.5, so it reaches from -1 to 10 with its top at y 0. The right
    // anchor at x 1.8 stands on it and the left one does not. The override text is pasted behind
    // the position, so it has to bring its own leading comma.
    auto def = testing_support::CompileScene(*engine, R"({"format": 1, "objects": [
      {"id": "game", "name": "Game", "components": [{"type": "GInstance"}]},
      {"id": "level", "name": "Level", "components": [{"type": "LevelData"}]},
      {"name": "Floor", "layer": "Ground", "position": [4.5, -0.5], "components": [{"type": "BoxCollider2D", "size": [11, 1]}]},
      {"id": "s", "name": "S", "instance": "elements/StakeholderCustomer", "position": [0, 0])" + set + "}]}");
    ASSERT_TRUE(def);
    ASSERT_TRUE(engine->LoadSceneNow(def));
    engine->Frame();
    s = network_test::Stakeholder(*engine, "S");
  }
  StakeholderBehavior* s = nullptr;
};

TEST_F(Ungrounded, AStartConnectionWithoutGroundAtItsFootWaitsForSomethingToStandThere) {
  Load();
  EXPECT_FALSE(LeftStart(s)->isActivatable);
  EXPECT_FALSE(LeftStart(s)->CanBeActivated(false));
  EXPECT_TRUE(RightStart(s)->CanBeActivated(false));
  // Something solid comes to stand under the anchor (a platform revealed there, say).
  qr::GameObject* step = engine->CreateObject("Step");
  // The layer decides whether the box counts as ground at all. It covers x from -2.1 to -1.5
  // around the anchor at -1.8, and its top is at y 0, level with the floor.
  step->SetLayer(engine->project().LayerIndex("Ground"));
  step->transform()->SetPosition({-1.8f, -0.25f, 0});
  step->AddComponent<qr::BoxCollider2D>()->SetSize({0.6f, 0.5f});
  // No frame is run between adding the box and this question, so the answer cannot come from the
  // result stored when the connection started.
  EXPECT_TRUE(LeftStart(s)->CanBeActivated(false)) << "tested again before every activation test";
  LeftStart(s)->Activate();
  EXPECT_EQ(s->leftConnection.Get(), LeftStart(s));
}

TEST_F(Ungrounded, OnlyItsOwnConnectorAtTheFootIsNoGround) {
  // The anchors look on the lines' own layer only: the line's collider reaches its foot, and counts for nothing.
  Load(R"(, "set": {"StakeholderBehavior": {"bottomCheckLayer": ["IgnoreRaycast"]}})");
  // The floor under the right anchor is still there, but its layer is no longer in the mask. The
  // refusal shows that neither the floor nor the line's own collider is taken for ground.
  EXPECT_FALSE(RightStart(s)->CanBeActivated(false));
  EXPECT_FALSE(LeftStart(s)->CanBeActivated(false));
}

// ---- ideas riding the network ----------------------------------------------------------------------------------

TEST_F(Network, AnIdeaRidesTheRouteSwitchedOnFromStakeholderToStakeholder) {
  // The investor's centre line is missing from this list because it is on from the start, yet it
  // appears in the expected route between the two long lines.
  SwitchOn({LeftStart(customer), customerInvestor, investorPartner, RightStart(partner)});
  IdeaBehavior* idea = PlaceIdea({-9, 0.3f, 0}, 0, 1);
  Play();
  const auto rode = Ride(idea);
  EXPECT_EQ(Names(rode), Names({LeftStart(customer)->gameObject(), customerInvestor->gameObject(),
                                Centre(investor)->gameObject(), investorPartner->gameObject(),
                                RightStart(partner)->gameObject()}));
  EXPECT_EQ(idea->state(), IdeaStates::Walking);
  EXPECT_GT(idea->transform()->position().x, 7.8f) << "down at the partner's right anchor, walking on";
  EXPECT_FLOAT_EQ(idea->MovementDirection(), 1);
  // Handing over must not stop and restart the ride as the idea hears it: five lines are ridden,
  // and the boarding sound is played once.
  EXPECT_EQ(SoundsOf(idea)->Count("bulb_connection"), 1) << "one ride, handed from line to line";
  EXPECT_FALSE(idea->isDead());
}

TEST_F(Network, TheLinesSwitchedOnDecideTheWay) {
  struct Case {
    const char* what;
    // The lines are given as functions because each case loads the level again: pointers taken
    // while the table is built would belong to the level that SetUp replaces. They are called only
    // after it.
    std::function<std::vector<ConnectionLine*>(Network&)> on;
    float from, direction;
    std::function<std::vector<ConnectionLine*>(Network&)> rode;
    float endsLeftOf, endsRightOf;  // where the idea walks after its ride
  };
  auto L = [](std::initializer_list<ConnectionLine*> l) { return std::vector<ConnectionLine*>(l); };
  const Case cases[] = {
      {"over the customer and down its far side",
       [&](Network& t) { return L({LeftStart(t.customer), RightStart(t.customer), t.customerInvestor}); }, -9, 1,
       [&](Network& t) { return L({LeftStart(t.customer), RightStart(t.customer)}); }, -3.5f, -4.2f},
      {"walking left: up the partner's right side, across the investor's top, down its left side",
       [&](Network& t) { return L({RightStart(t.partner), t.investorPartner, LeftStart(t.investor)}); }, 9, -1,
       [&](Network& t) { return L({RightStart(t.partner), t.investorPartner, Centre(t.investor), LeftStart(t.investor)}); },
       -2.3f, -3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // The order carries the first case: the customer's right start connection comes before the
    // line to the investor and takes the right side, so the latter is refused and the idea goes
    // down instead of across.
    std::vector<ConnectionLine*> on = c.on(*this);
    // A line whose side is taken by an earlier one is simply refused, as the tool would refuse it.
    for (ConnectionLine* l : on)
      if (l->CanBeActivated(false)) l->Activate();
    IdeaBehavior* idea = PlaceIdea({c.from, 0.3f, 0}, 0, c.direction);
    // A ride down to the ground ends there, at the line's word: no exit jump even for an idea that would make one.
    idea->ConnectionMoveJumpOnEnd = true;
    Play();
    std::vector<qr::GameObject*> expected;
    for (ConnectionLine* l : c.rode(*this)) expected.push_back(l->gameObject());
    EXPECT_EQ(Names(Ride(idea)), Names(expected));
    EXPECT_FALSE(jumped);
    EXPECT_EQ(idea->state(), IdeaStates::Walking);
    // The two limits form a narrow window at the anchor where the ride should come down. In the
    // first case that is the customer's right anchor at -6 + 1.8 = -4.2, and the idea must be
    // found between there and -3.5.
    EXPECT_LT(idea->transform()->position().x, c.endsLeftOf);
    EXPECT_GT(idea->transform()->position().x, c.endsRightOf);
  }
}

TEST_F(Network, ARideEndsWhereTheFarSideHoldsNothing) {
  SwitchOn({LeftStart(customer), customerInvestor});
  IdeaBehavior* idea = PlaceIdea({-9, 0.3f, 0}, 0, 1);
  Play();
  // The investor's right side is left empty. Waiting for the centre line first makes sure that the
  // end of the ride seen next is the one at the far top point, and not an earlier loss of the
  // route.
  ASSERT_TRUE(RunUntil([&] { return idea->bezierObject.Get() == Centre(investor)->gameObject(); }, 1500));
  ASSERT_TRUE(RunUntil([&] { return idea->state() != IdeaStates::ConnectionMovement; }, 200));
  EXPECT_EQ(idea->state(), IdeaStates::Walking) << "no next line: the idea lets go";
  EXPECT_GT(idea->transform()->position().x, kInvestorTopRight.x) << "let go just past the top point";
  EXPECT_LT(idea->transform()->position().x, kInvestorTopRight.x + 0.15f);
  Frames(5);
  EXPECT_LT(idea->rigidbody2d->velocity().y, 0.0f) << "and falls";
}

// As with the agent's stand-in lines, on real ones: a hand-over within 0.05 s after a ride stopped is declined,
// and the next line is asked again in the next steps, the idea waiting at the end of its line.
TEST_F(Network, TheHandOverToTheNextLineWaitsOutTheMinimumTimeAfterAStop) {
  ConnectionLine* up = LeftStart(customer);
  SwitchOn({up, customerInvestor});
  IdeaBehavior* idea = PlaceIdea({-7, 0.3f, 0}, 0, 1);
  Play();
  Frames(5);
  // This first ride exists only to be stopped: the stop starts the minimum time. The second one
  // begins at 0.99, so that the next step already reaches the end of the line while that time is
  // still running.
  idea->StartConnectionMovement(up->StartPosition, up->EndPosition, up->MovementBezierPoint(), up->gameObject(),
                                up->transform()->localScale().x, 0.5f);
  idea->StopConnectionMovement();  // a ride ends ...
  idea->StartConnectionMovement(up->StartPosition, up->EndPosition, up->MovementBezierPoint(), up->gameObject(),
                                up->transform()->localScale().x, 0.99f);  // ... and a starter boards it at once
  Frames(1);  // 0.02 s after the stop: at the top
  // The progress is held at 1 and does not run past the end, so the idea can wait there through
  // several steps and the line can offer the next one again.
  EXPECT_FLOAT_EQ(idea->movementProgress, 1);
  ExpectNear(idea->transform()->position(), kCustomerTop, 0.03f);
  Frames(1);  // 0.04 s: the line hands it on, the idea declines
  EXPECT_EQ(idea->bezierObject.Get(), up->gameObject());
  EXPECT_EQ(idea->state(), IdeaStates::ConnectionMovement);
  Frames(1);  // 0.06 s: taken
  EXPECT_EQ(idea->bezierObject.Get(), customerInvestor->gameObject());
  // The step that takes the new line does not yet move the idea along it, so the progress is
  // exactly 0 and the first movement falls in the following step.
  EXPECT_FLOAT_EQ(idea->movementProgress, 0);
  ExpectNear(idea->startMovementPoint, kCustomerTop);  // from the end nearer where it arrived
  ExpectNear(idea->endMovementPoint, kInvestorTopLeft);
  ExpectNear(idea->bezierMovementPoint, customerInvestor->MovementBezierPoint());
  EXPECT_FLOAT_EQ(idea->bezierScaleX, 2 * up->transform()->localScale().x) << "at the scale of the line it left";
}

TEST_F(Network, ALineSwitchedOffUnderARidingIdeaEndsTheRideWhereItIs) {
  SwitchOn({LeftStart(customer), customerInvestor});
  IdeaBehavior* idea = PlaceIdea({-9, 0.3f, 0}, 0, 1);
  // Set so that the missing jump proves something: this idea would jump at a line's regular end.
  idea->ConnectionMoveJumpOnEnd = true;
  Play();
  ASSERT_TRUE(RunUntil([&] { return idea->bezierObject.Get() == customerInvestor->gameObject(); }, 1500));
  Frames(3);
  const float progress = idea->movementProgress;
  const float x = idea->transform()->position().x;
  ASSERT_LT(progress, 1);
  // Both side slots are emptied inside this call, before any frame runs. The idea itself notices
  // the change only in the next frame.
  customerInvestor->DeActivate();
  EXPECT_FALSE(customer->rightConnection);
  EXPECT_FALSE(investor->leftConnection);
  Frames(1);
  EXPECT_EQ(idea->state(), IdeaStates::Walking) << "no exit jump, although it would jump at a line's end";
  EXPECT_FLOAT_EQ(idea->movementProgress, progress);
  // In the one frame since x was read, the idea moves on by 4 * 0.02 = 0.08 to the right. The
  // tolerance of 0.02 still tells this from standing still and from being moved to an end of the
  // line.
  EXPECT_NEAR(idea->transform()->position().x, x + 4 * kStep, 0.02f);
  Frames(2);
  EXPECT_NE(idea->state(), IdeaStates::Jump);
  EXPECT_LT(idea->rigidbody2d->velocity().y, 0.0f) << "it falls from there";
}

// ---- the movement starter --------------------------------------------------------------------------------------

// Lines of their own, switched on, with a starter each; ideas stand still (the level is paused) where the case
// puts their feet, and the starter is asked as the physics asks it while the idea stays in its area.
class Boarding : public Network {
 protected:
  ConnectionLine* FreeLine(Vector3 a, Vector3 b, Vector3 control) {
    qr::GameObject* go = engine->CreateObject("FreeLine");
    auto* line = go->AddComponent<ConnectionLine>();
    // Must be set before the first frame, because the line reads it when it starts.
    line->DisabledOnStart = false;
    line->StartPosition = a;
    line->EndPosition = b;
    qr::GameObject* point = engine->CreateObject("BezierPoint", go->transform());
    line->BezierPoint = point;
    engine->Frame();  // it starts: fitted to its ends, on
    // The control point is a child of the line, and starting fits the line to its ends by moving,
    // turning and scaling it. Placed before that frame, the point would be carried along, so it
    // gets its world position afterwards.
    point->transform()->SetPosition(control);
    return line;
  }
};

TEST_F(Boarding, AnIdeaBoardsWhereItsFeetAreOnTheCurveTheWayItWalks) {
  ConnectionLine* flat = FreeLine({0, 4}, {4, 4}, {2, 4});
  ConnectionLine* rising = FreeLine({0, 4}, {2, 6}, {1, 5});  // a start connection rising right at 45 degrees
  struct Case {
    const char* what;
    ConnectionLine* line;
    Vector3 feet;
    float direction;
    bool withStakeholder, directionTest, lineOn;
    bool boards;
    float progress;
    Vector3 from, to;
  };
  // The feet 0.02 off the curve board and 0.05 off do not, while at a stakeholder's start
  // connection 0.05 is still accepted and 0.2 is not. Progress is measured from the end the idea
  // comes from: at x 1 on the flat line, walking left from x 4, it has covered 3 of 4 units, 0.75.
  const Case cases[] = {
      {"feet 0.02 off the curve", flat, {2, 4.02f}, 1, false, true, true, true, 0.5f, {0, 4}, {4, 4}},
      {"0.05 off, on a line between stakeholders", flat, {2, 4.05f}, 1, false, true, true, false, 0, {}, {}},
      {"0.05 off, at a stakeholder's start connection", flat, {2, 4.05f}, 1, true, true, true, true, 0.5f, {0, 4}, {4, 4}},
      {"0.2 off, even at a start connection", flat, {2, 4.2f}, 1, true, true, true, false, 0, {}, {}},
      {"exactly above an end", flat, {0, 4.0f}, 1, true, true, true, false, 0, {}, {}},
      {"beyond an end", flat, {4.5f, 4.0f}, -1, true, true, true, false, 0, {}, {}},
      {"walking left: from the right end", flat, {1, 4.01f}, -1, false, true, true, true, 0.75f, {4, 4}, {0, 4}},
      {"a direction of 0 counts as left", flat, {3, 4.01f}, 0, false, true, true, true, 0.25f, {4, 4}, {0, 4}},
      {"a line that is off", flat, {2, 4.0f}, 1, true, true, false, false, 0, {}, {}},
      {"up a rising start connection, walking right", rising, {1, 5}, 1, true, true, true, true, 0.5f, {0, 4}, {2, 6}},
      {"down it, walking left: refused", rising, {1, 5}, -1, true, true, true, false, 0, {}, {}},
      {"down it without the direction test", rising, {1, 5}, -1, true, false, true, true, 0.5f, {2, 6}, {0, 4}},
      {"down it on a line between stakeholders (no direction test)", rising, {1, 5}, -1, false, true, true, true, 0.5f,
       {2, 6}, {0, 4}},
  };
  qr::GameObject* starterObject = engine->CreateObject("Starter");
  auto* starter = starterObject->AddComponent<quill::ConnectionLineMovementStarter>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    starter->line = c.line;
    starter->stakeholder = c.withStakeholder ? customer : nullptr;
    starter->StartOnlyInMovementDirection = c.directionTest;
    // Written directly, because the cases share two lines and one of them needs its line off. The
    // value is set anew for each case, so that one does not affect those after it.
    c.line->isLineActivated = c.lineOn;
    IdeaBehavior* idea = PlaceIdea(c.feet + Vector3(0, 0.3f, 0), -1, c.direction);
    engine->Frame();  // the idea starts; the level is paused, so nothing moves
    // The centre of an idea is 0.3 above its feet. The place is set again after the starting
    // frame, since the cases turn on hundredths of a unit and any shift during that frame would
    // change their outcome.
    idea->transform()->SetPosition(c.feet + Vector3(0, 0.3f, 0));
    starter->OnTriggerStay2D(*idea->collider2d.Get());
    EXPECT_EQ(idea->IsInConnectionMovementState(), c.boards);
    if (c.boards) {
      EXPECT_NEAR(idea->movementProgress, c.progress, 0.02f);
      ExpectNear(idea->startMovementPoint, c.from);
      ExpectNear(idea->endMovementPoint, c.to);
      EXPECT_EQ(idea->bezierObject.Get(), c.line->gameObject());
      // The x scale is half the length, so the ride gets the full length of the line: the flat one
      // is 4 long, its scale is 2, and bezierScaleX is 4.
      EXPECT_FLOAT_EQ(idea->bezierScaleX, 2 * c.line->transform()->localScale().x);
      // A second starter seeing the same idea in the same step leaves it alone.
      const float progress = idea->movementProgress;
      starter->OnTriggerStay2D(*idea->collider2d.Get());
      EXPECT_FLOAT_EQ(idea->movementProgress, progress);
    }
    // Destroyed before the next case, with a frame to carry it out, so that a single idea is
    // present whenever the starter is asked.
    engine->Destroy(idea->gameObject());
    engine->Frame();
  }
}

TEST_F(Network, AnIdeaWalkingTowardsAStakeholderBoardsAtItsAnchorAndOneWalkingAwayPassesBy) {
  SwitchOn({LeftStart(customer), RightStart(customer)});
  IdeaBehavior* towards = PlaceIdea({-9, 0.3f, 0}, 0, 1);
  // Starts 0.4 short of the customer's right anchor at -4.2 and walks right. The connection there
  // rises to the left, towards the customer, so this idea crosses the starter's area against the
  // boarding direction.
  IdeaBehavior* away = PlaceIdea({-4.6f, 0.3f, 0}, 1, 1);
  Play();
  ASSERT_TRUE(RunUntil([&] { return towards->IsInConnectionMovementState(); }, 200));
  EXPECT_EQ(towards->bezierObject.Get(), LeftStart(customer)->gameObject());
  EXPECT_GT(towards->transform()->position().x, -7.8f);
  EXPECT_LT(towards->transform()->position().x, -7.5f) << "right at the anchor";
  EXPECT_LT(towards->movementProgress, 0.1f);
  // Three seconds of game time, enough for the second idea to pass the anchor. Its position is
  // checked as well as its state, since an idea that stopped short of the anchor would not be
  // riding either.
  Frames(150);
  EXPECT_FALSE(away->IsInConnectionMovementState());
  EXPECT_GT(away->transform()->position().x, -3.5f) << "walked on past the right anchor";
}

}  // namespace
