// The connection tool dragged and clicked from the HUD over a network of shipped stakeholders: the lines' shadow
// look only while it is dragged, the hovered line's placeable look one line at a time, centre lines refused and
// invisible lines passed over, dropping it on a line (and elsewhere), a placed tool across a line keeping it off
// (and an activated line keeping tools off), and a ride cut by switching its line off in remove mode.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/IdeaBehavior.h"
#include "elements/NetworkWorld.h"
#include "placement/ConnectionPlacingBehavior.h"
#include "placement/ToolWorld.h"
#include "runtime/GameObject.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/Rigidbody2D.h"
#include "runtime/render/LineRenderer.h"
#include "runtime/render/SpriteRenderer.h"
#include "support/TestSupport.h"
#include "ui/IngameCanvas.h"
#include "ui/ToolButtonController.h"

using network_test::Between;
using network_test::Centre;
using network_test::DrawnPoint;
using network_test::LeftStart;
using network_test::RightStart;
using quill::ConnectionLine;
using quill::EBuildMode;
using quill::IdeaBehavior;
using quill::IdeaStates;
using quill::StakeholderBehavior;
using qr::Vector2;

namespace {

constexpr int kNetworkTool = 2;
const Vector2 kNowhere{3.5f, 3.0f};  // open sky, far from every line

class ConnectionTool : public tool_test::ToolWorld {
 protected:
  void SetUp() override {
    idea_test::IdeaWorld::SetUp();
    std::ifstream in(std::filesystem::path(QUILLORY_TEST_FIXTURES_DIR).parent_path() /
                     "placement/fixtures/NetworkTools.json");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    auto def = testing_support::CompileScene(*engine, text.str(), "NetworkTools");
    ASSERT_TRUE(def);
    ASSERT_TRUE(engine->LoadSceneNow(def));
    engine->Find("Level")->AddComponent<idea_test::RecordingSounds>();
    engine->Frame();
    ASSERT_NE(ld(), nullptr);
    hud()->gotRemoveInfoScreenShown = true;
    customer = network_test::Stakeholder(*engine, "Customer");
    investor = network_test::Stakeholder(*engine, "Investor");
    partner = network_test::Stakeholder(*engine, "Partner");
    customerInvestor = Between(*engine, "Customer", "Investor");
    investorPartner = Between(*engine, "Investor", "Partner");
    ASSERT_TRUE(customer && investor && partner && customerInvestor && investorPartner);
  }
  // Every line the player may switch on.
  std::vector<ConnectionLine*> Switchable() const {
    return {LeftStart(customer), RightStart(customer), LeftStart(investor), RightStart(investor),
            LeftStart(partner),  RightStart(partner),  customerInvestor,    investorPartner};
  }
  static bool Drawn(const ConnectionLine* l) { return l->lineRenderer && l->lineRenderer->enabled(); }
  static bool Looks(const ConnectionLine* l, const std::shared_ptr<qr::LineMaterial>& m) {
    return m && l->lineRenderer && l->lineRenderer->material == *m;
  }
  static bool Shadow(const ConnectionLine* l) { return Drawn(l) && Looks(l, l->ShadowRenderMaterial); }
  static bool Hover(const ConnectionLine* l) { return Drawn(l) && Looks(l, l->PlaceableRenderMaterial); }
  static bool On(const ConnectionLine* l) { return l->IsActivated() && Drawn(l) && Looks(l, l->IngameRenderMaterial); }
  quill::ConnectionPlacingBehavior* Tool() const {
    return engine->FindObjectOfType<quill::ConnectionPlacingBehavior>();
  }
  std::string ToolLook() const {
    quill::ConnectionPlacingBehavior* t = Tool();
    return t ? SpriteOf(t->gameObject()) : "no tool";
  }
  std::vector<ConnectionLine*> Hovered() const {
    std::vector<ConnectionLine*> out;
    if (quill::ConnectionPlacingBehavior* t = Tool())
      for (const auto& r : t->lastHoveredLines) out.push_back(r.Get());
    return out;
  }
  // Presses on tool button i and drags to `at` without letting go. The look a tool shows is its test at the place
  // it had before the latest move, so the pointer moves on by a hair at the end.
  void Hold(int i, Vector2 at) {
    const Vector2 b = ToolButton(i);
    Down(b, false);
    Move({b.x + 30, b.y - 30}, false);
    MoveOn(at);
  }
  void MoveOn(Vector2 at) {
    Move(at);
    Move({at.x + 0.01f, at.y});
  }
  int Stock() const { return ld()->placeables[kNetworkTool].currentAmmount; }

  StakeholderBehavior *customer = nullptr, *investor = nullptr, *partner = nullptr;
  ConnectionLine *customerInvestor = nullptr, *investorPartner = nullptr;
};

TEST_F(ConnectionTool, LinesShowTheirShadowOnlyWhileTheConnectionToolIsDragged) {
  for (ConnectionLine* l : Switchable()) EXPECT_FALSE(Drawn(l)) << l->gameObject()->name() << " is off";
  EXPECT_TRUE(On(Centre(investor))) << "a centre line is on from the start";

  Hold(kNetworkTool, kNowhere);
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_ToolPlace2);
  Frames(1);
  for (ConnectionLine* l : Switchable()) EXPECT_TRUE(Shadow(l)) << l->gameObject()->name();
  EXPECT_TRUE(On(Centre(investor))) << "a line that is on has no shadow";
  EXPECT_EQ(ToolLook(), "connection_refused.svg") << "over no line";

  Up({kNowhere.x + 0.01f, kNowhere.y});
  EXPECT_EQ(levelSounds()->Count("ui_place_object_fail"), 1);
  EXPECT_EQ(Stock(), 3);
  Frames(1);
  EXPECT_EQ(Tool(), nullptr) << "the placement destroyed it";
  for (ConnectionLine* l : Switchable()) {
    EXPECT_FALSE(Drawn(l)) << l->gameObject()->name() << ": the shadows go with build mode";
    EXPECT_TRUE(Looks(l, l->IngameRenderMaterial)) << "back to the normal look";
  }

  // Another tool's positioning shows no shadows.
  Hold(1, kNowhere);
  ASSERT_TRUE(ld()->IsInBuildMode());
  Frames(3);
  for (ConnectionLine* l : Switchable()) EXPECT_FALSE(Drawn(l)) << l->gameObject()->name();
  Up({kNowhere.x + 0.01f, kNowhere.y});
}

TEST_F(ConnectionTool, TheLineUnderTheToolShowsItsPlaceableLookOneLineAtATime) {
  Hold(kNetworkTool, DrawnPoint(customerInvestor, 0.5f));
  EXPECT_TRUE(Hover(customerInvestor));
  EXPECT_EQ(ToolLook(), "none") << "the line shows where the tool goes";
  EXPECT_EQ(Hovered(), std::vector<ConnectionLine*>{customerInvestor});
  EXPECT_TRUE(Shadow(investorPartner));

  MoveOn(DrawnPoint(investorPartner, 0.5f));
  EXPECT_TRUE(Shadow(customerInvestor)) << "back to its shadow";
  EXPECT_TRUE(Hover(investorPartner));
  EXPECT_EQ(Hovered(), std::vector<ConnectionLine*>{investorPartner});

  MoveOn(kNowhere);
  EXPECT_TRUE(Shadow(investorPartner));
  EXPECT_TRUE(Hovered().empty());
  EXPECT_EQ(ToolLook(), "connection_refused.svg");
  Up({kNowhere.x + 0.01f, kNowhere.y});
  EXPECT_FALSE(customerInvestor->IsActivated());
  EXPECT_FALSE(investorPartner->IsActivated());
}

TEST_F(ConnectionTool, CentreLinesAreRefusedAndInvisibleLinesPassedOver) {
  ConnectionLine* centre = Centre(investor);
  Hold(kNetworkTool, DrawnPoint(centre, 0.5f));
  EXPECT_EQ(ToolLook(), "connection_refused.svg") << "a centre line is never the tool's";
  EXPECT_TRUE(Hovered().empty());
  EXPECT_TRUE(On(centre)) << "and keeps its look";
  Up({DrawnPoint(centre, 0.5f).x + 0.01f, DrawnPoint(centre, 0.5f).y});
  EXPECT_EQ(Stock(), 3);

  // The name alone refuses a line, even one that could be switched on.
  ConnectionLine* named = LeftStart(customer);
  named->gameObject()->SetName("LeftCenterLineConnection");
  ASSERT_TRUE(named->CanBeActivated(false));
  Hold(kNetworkTool, DrawnPoint(named, 0.5f));
  EXPECT_EQ(ToolLook(), "connection_refused.svg");
  EXPECT_TRUE(Hovered().empty());
  Up({DrawnPoint(named, 0.5f).x + 0.01f, DrawnPoint(named, 0.5f).y});
  EXPECT_FALSE(named->IsActivated());
  EXPECT_EQ(Stock(), 3);
  named->gameObject()->SetName("LeftStartConnection");

  // An invisible line alone under the tool: nothing to switch on.
  ConnectionLine* invisible = investorPartner;
  ConnectionLine* visible = LeftStart(partner);
  invisible->IsLineVisible = false;
  Hold(kNetworkTool, DrawnPoint(invisible, 0.5f));
  EXPECT_EQ(ToolLook(), "connection_refused.svg");
  EXPECT_TRUE(Hovered().empty());
  // Where it meets a visible one (near the partner's top, where the invisible one is found first), the tool
  // passes over it to the visible one.
  const Vector2 top = DrawnPoint(visible, 0.8f);
  MoveOn(top);
  EXPECT_EQ(Hovered(), std::vector<ConnectionLine*>{visible});
  EXPECT_TRUE(Hover(visible));
  Up({top.x + 0.01f, top.y});
  EXPECT_TRUE(On(visible));
  EXPECT_EQ(partner->leftConnection.Get(), visible);
}

TEST_F(ConnectionTool, DroppedOnALineTheToolSwitchesItOnAndGoes) {
  ConnectionLine* up = LeftStart(customer);
  DragTool(kNetworkTool, DrawnPoint(up, 0.5f));
  EXPECT_TRUE(On(up));
  EXPECT_EQ(customer->leftConnection.Get(), up);
  EXPECT_TRUE(up->placementBlocker->enabled()) << "its blocker stands now";
  EXPECT_EQ(Stock(), 2);
  EXPECT_EQ(Button(kNetworkTool)->toolAmount(), 2);
  EXPECT_EQ(levelSounds()->Count("ui_place_object"), 1);
  EXPECT_EQ(ld()->toolsPlaced[kNetworkTool], 1);
  Frames(1);
  EXPECT_EQ(Tool(), nullptr) << "it does not stay in the level";
  EXPECT_FALSE(ld()->IsInBuildMode());

  // By a click, onto the line to the investor.
  ClickTool(kNetworkTool, DrawnPoint(customerInvestor, 0.4f));
  Frames(1);
  EXPECT_TRUE(On(customerInvestor));
  EXPECT_EQ(investor->leftConnection.Get(), customerInvestor);
  EXPECT_EQ(Stock(), 1);
  EXPECT_EQ(Tool(), nullptr);
  for (ConnectionLine* l : Switchable())
    if (l != up && l != customerInvestor) {
      EXPECT_FALSE(Drawn(l)) << l->gameObject()->name();
    }
}

TEST_F(ConnectionTool, APlacedToolAcrossALineKeepsItOffAndALineThatIsOnKeepsToolsOff) {
  ConnectionLine* up = LeftStart(customer);
  Placed("tools/Stopper", {-6.5f, -3.5f, 0});  // in the cell the line rises through
  Hold(kNetworkTool, DrawnPoint(up, 0.5f));
  Frames(1);
  EXPECT_FALSE(Drawn(up)) << "no shadow: it cannot be switched on";
  EXPECT_TRUE(Shadow(RightStart(customer)));
  MoveOn(DrawnPoint(up, 0.45f));
  EXPECT_EQ(ToolLook(), "connection_refused.svg");
  Up({DrawnPoint(up, 0.45f).x + 0.01f, DrawnPoint(up, 0.45f).y});
  EXPECT_FALSE(up->IsActivated());
  EXPECT_EQ(Stock(), 3);
  EXPECT_EQ(levelSounds()->Count("ui_place_object_fail"), 1);

  // The other way round: a stopper may stand where the customer's right start connection runs only while it is off.
  qr::GameObject* stopper = Spawn("tools/Stopper", {-4.5f, -3.5f, 0});
  EXPECT_TRUE(Stopper(stopper)->IsPlaceable());
  ConnectionLine* down = RightStart(customer);
  ASSERT_TRUE(down->CanBeActivated(false));
  down->Activate();
  EXPECT_FALSE(Stopper(stopper)->IsPlaceable()) << "the line's blocker stands in the cell";
  down->DeActivate();
  EXPECT_TRUE(Stopper(stopper)->IsPlaceable());
}

TEST_F(ConnectionTool, RemoveModeCutsARideBySwitchingItsLineOff) {
  ConnectionLine* up = LeftStart(customer);
  for (ConnectionLine* l : {up, customerInvestor}) {
    ASSERT_TRUE(l->CanBeActivated(false));
    l->Activate();
  }
  IdeaBehavior* idea = PlaceIdea({-8.8f, -3.7f, 0}, 0, 1);
  idea->ConnectionMoveJumpOnEnd = true;
  Play();
  ASSERT_TRUE(RunUntil([&] { return idea->bezierObject.Get() == customerInvestor->gameObject(); }, 1500));
  Frames(3);
  const float progress = idea->movementProgress;
  ASSERT_LT(progress, 0.6f);

  hud()->OnRemoveClicked();
  ASSERT_EQ(ld()->buildMode(), EBuildMode::BM_Remove);
  EXPECT_EQ(customerInvestor->lineRenderer->sortingLayerName(), "GameInfoLayer") << "lifted above the dimming";
  Frames(5);
  EXPECT_FLOAT_EQ(idea->movementProgress, progress) << "remove mode pauses the level";
  const Vector2 at = DrawnPoint(customerInvestor, 0.8f);
  Down(at);
  Up(at);
  EXPECT_FALSE(customerInvestor->IsActivated());
  EXPECT_FALSE(Drawn(customerInvestor));
  EXPECT_FALSE(customer->rightConnection);
  EXPECT_FALSE(investor->leftConnection);
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_None) << "remove mode ends";
  EXPECT_EQ(customerInvestor->lineRenderer->sortingLayerName(), "Default");
  EXPECT_EQ(ld()->toolsRemoved, 1);
  EXPECT_EQ(levelSounds()->Count("ui_remove_object"), 0) << "switched off, not removed";
  EXPECT_EQ(Stock(), 3) << "no refund";
  Frames(1);
  EXPECT_EQ(idea->state(), IdeaStates::Walking) << "the ride is cut where it was, with no exit jump";
  EXPECT_FLOAT_EQ(idea->movementProgress, progress);
  Frames(3);
  EXPECT_NE(idea->state(), IdeaStates::Jump);
  EXPECT_LT(idea->rigidbody2d->velocity().y, 0.0f);
  EXPECT_TRUE(On(up)) << "the other lines stay on";

  // The line can be switched on again, and a line that is off does nothing in remove mode.
  hud()->OnRemoveClicked();
  Down(at);
  Up(at);
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_Remove) << "an off line: nothing happens, remove mode stays";
  EXPECT_EQ(ld()->toolsRemoved, 1);
  hud()->OnRemoveClicked();
  EXPECT_TRUE(customerInvestor->CanBeActivated(false));
}

}  // namespace
