// Taking tools from the HUD into the level by real pointer gestures through the event system (the path of the
// mouse, a touch and a replay alike): drags, clicks, stock and labels, refusals, the look's one-move lag, the
// zombie sweep, and how build mode pairs with the pause.
#include <gtest/gtest.h>

#include "flow/LevelData.h"
#include "placement/DraggableBehavior.h"
#include "placement/GridRenderer.h"
#include "placement/ToolWorld.h"
#include "runtime/GameObject.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Text.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/render/SpriteRenderer.h"
#include "ui/IngameCanvas.h"
#include "ui/ToolButtonController.h"

using quill::EBuildMode;
using tool_test::ToolWorld;

namespace {

// Pointer points (world units) and where a ladder dropped there stands: cut-toward-zero snapping puts the
// negative cells one step toward zero, so (-1.5, -3.5) stands the ladder at (-0.5, -2.5), foot on the floor and
// top on the revealed shelf; (-4.5, -3.5) puts it under the hidden shelf.
const qr::Vector2 kLadderOk{-1.5f, -3.5f};
const qr::Vector2 kLadderRefused{-4.5f, -3.5f};
// Worked through the snapping: -5.2 is cut to -5 and -4.5 to -4, and half a cell added to each
// gives (-4.5, -3.5). The tests that read a tool's position rely on these snapped values, so a
// changed point needs its expected cell worked out again.
const qr::Vector2 kStopperOk{-5.2f, -4.5f};  // a stopper on the left floor at (-4.5, -3.5)

class Placing : public ToolWorld {
 protected:
  // Finds the first tool whose object has exactly this name, or null. It does not count matches,
  // so a test with two ladders has to tell them apart itself.
  qr::GameObject* OnlyTool(const char* name) {
    for (auto* t : engine->FindObjectsOfType<quill::PlaceableTool>())
      if (t->gameObject()->name() == name) return t->gameObject();
    return nullptr;
  }
  // Reads what the button shows, not the stock behind it; tests compare both because the label is
  // updated separately.
  std::string AmountLabel(int i) { return Button(i)->AmountElement->text; }
  bool Clickable(int i) { return Button(i)->button->IsInteractable(); }
  int Played(const char* id) { return levelSounds()->Count(id); }
  // Needs a GridRenderer in the loaded scene, as the search result is used without a null check.
  qr::GameObject* Lines() { return engine->FindObjectOfType<quill::GridRenderer>()->GridLinesParent.Get(); }
};

TEST_F(Placing, ADragPlacesTheToolWhereItIsReleased) {
  ASSERT_EQ(AmountLabel(0), "2x");
  DragTool(0, kLadderOk);
  qr::GameObject* ladder = OnlyTool("Ladder");
  ASSERT_NE(ladder, nullptr);
  EXPECT_FLOAT_EQ(ladder->transform()->position().x, -0.5f);
  EXPECT_FLOAT_EQ(ladder->transform()->position().y, -2.5f);
  EXPECT_EQ(SpriteOf(ladder), "ladder.svg");
  EXPECT_TRUE(Ladder(ladder)->collider2d->enabled()) << "live at once";
  EXPECT_EQ(ld()->placeables[0].currentAmmount, 1);
  EXPECT_EQ(AmountLabel(0), "1x");
  EXPECT_EQ(Played("ui_place_object"), 1);
  // One counter per tool index, so the single ladder shows up in slot 0 alone.
  EXPECT_EQ(ld()->toolsPlaced, (std::vector<int32_t>{1, 0, 0, 0}));
  EXPECT_FALSE(ld()->IsInBuildMode());
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_None);
  for (int i : {0, 1, 2}) EXPECT_TRUE(Clickable(i)) << "button " << i << " is back";
  EXPECT_FALSE(engine->Find("icon")) << "the icon is gone";
}

TEST_F(Placing, ARefusedDropRestoresEverything) {
  // Taken before the gesture so the check further down holds whether the level starts paused or
  // running.
  const bool pausedBefore = ld()->IsGamePaused();
  DragTool(0, kLadderRefused);
  // Destroying an object takes effect at the end of a frame, so without this step the refused
  // ladder could still be found.
  engine->Frame();
  EXPECT_EQ(OnlyTool("Ladder"), nullptr) << "the spawned ladder is destroyed";
  EXPECT_EQ(ld()->placeables[0].currentAmmount, 2);
  EXPECT_EQ(AmountLabel(0), "2x");
  EXPECT_EQ(Played("ui_place_object_fail"), 1);
  EXPECT_EQ(Played("ui_place_object"), 0);
  EXPECT_EQ(ld()->placementsRefused, 1);
  EXPECT_FALSE(ld()->IsInBuildMode());
  EXPECT_EQ(ld()->IsGamePaused(), pausedBefore);
  EXPECT_FALSE(Lines()->activeSelf()) << "the grid is hidden again";
  for (int i : {0, 1, 2}) EXPECT_TRUE(Clickable(i));
  EXPECT_FALSE(Clickable(3)) << "the index without a template stays off";
}

TEST_F(Placing, WhileDraggingTheLevelIsInBuildModeAndTheOtherButtonsAreHeld) {
  const EBuildMode before = ld()->buildMode();
  const qr::Vector2 b = ToolButton(1);
  // Points worked out from the button's place on the HUD are passed with false; points in the
  // level, such as kStopperOk, go without it.
  Down(b, false);
  // Moving off the button with the pointer held turns the press into a drag and spawns the tool;
  // the next move carries it into the level.
  Move({b.x + 40, b.y - 40}, false);
  Move(kStopperOk);
  EXPECT_TRUE(ld()->IsInBuildMode());
  EXPECT_TRUE(ld()->IsGamePaused());
  EXPECT_TRUE(Lines()->activeSelf()) << "the grid shows while a tool is positioned";
  EXPECT_EQ(ld()->buildMode(), before) << "a tool other than index 2 leaves the mode alone";
  EXPECT_FALSE(Clickable(0));
  EXPECT_FALSE(Clickable(2));
  // The dragged button, index 1, is the one left out of the hold. Index 3 is held too, although it
  // has no template.
  EXPECT_EQ(hud()->overrideDisableBtnRefs, (std::vector<bool>{true, false, true, true}));
  Up(kStopperOk);
  EXPECT_NE(OnlyTool("Stopper"), nullptr);
  EXPECT_EQ(hud()->overrideDisableBtnRefs, (std::vector<bool>(4, false)));
}

TEST_F(Placing, TheConnectionToolsIndexSetsItsBuildModeUntilTheDragEnds) {
  const qr::Vector2 b = ToolButton(2);
  Down(b, false);
  // Starting the drag is enough to set the mode: the pointer never reaches a spot in the level,
  // and the release beside the button still has to clear it.
  Move({b.x + 40, b.y - 40}, false);
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_ToolPlace2);
  Up({b.x + 40, b.y - 40}, false);
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_None);
}

TEST_F(Placing, TheLookIsThatOfThePositionBeforeTheLatestMoveAndTheDropDecides) {
  const qr::Vector2 b = ToolButton(0);
  Down(b, false);
  Move({b.x + 30, b.y - 30}, false);
  Move(kLadderRefused);
  // This move puts the ladder in the good cell, but its look was tested at the cell it was
  // leaving, the refused one. Position and sprite therefore disagree until the drop tests again.
  Move(kLadderOk);
  qr::GameObject* ladder = OnlyTool("Ladder");
  ASSERT_NE(ladder, nullptr);
  EXPECT_FLOAT_EQ(ladder->transform()->position().x, -0.5f) << "it stands at the good spot";
  EXPECT_EQ(SpriteOf(ladder), "ladder_refused.svg") << "but shows the answer for where it came from";
  Up(kLadderOk);
  EXPECT_EQ(SpriteOf(ladder), "ladder.svg") << "the decision is taken where it was dropped";
  EXPECT_EQ(ld()->placeables[0].currentAmmount, 1);

  // And the other way round: a placing look, then a drop where it may not stand.
  Down(b, false);
  Move({b.x + 30, b.y - 30}, false);
  Move({2.2f, -3.6f});
  // Both points snap to the same cell, (2.5, -2.5), because positive coordinates are cut down
  // within their own cell. The move to the refused spot then still shows the answer for this
  // allowed cell.
  Move({2.4f, -3.5f});
  Move(kLadderRefused);
  qr::GameObject* second = nullptr;
  // The ladder placed above is still in the level under the same name, so the new one is found by
  // excluding the first object.
  for (auto* t : engine->FindObjectsOfType<quill::LadderBehavior>())
    if (t->gameObject() != ladder) second = t->gameObject();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(SpriteOf(second), "ladder_placing.svg");
  Up(kLadderRefused);
  engine->Frame();
  EXPECT_EQ(engine->FindObjectsOfType<quill::LadderBehavior>().size(), 1u);
  // Still 1 from the first drop: the refused second ladder costs nothing.
  EXPECT_EQ(ld()->placeables[0].currentAmmount, 1);
}

TEST_F(Placing, AClickTakesTheToolWhichWaitsInvisibleUntilThePointerMoves) {
  const qr::Vector2 b = ToolButton(1);
  Down(b, false);
  // Press and release at one point make a click, which spawns the tool and leaves it waiting with
  // no button held. A second press and release, in the level, drops it.
  Up(b, false);
  qr::GameObject* stopper = OnlyTool("Stopper");
  ASSERT_NE(stopper, nullptr);
  EXPECT_TRUE(Draggable(1)->isClickBased);
  auto* look = stopper->GetComponent<qr::SpriteRenderer>();
  const qr::Vector3 spawned = stopper->transform()->position();
  Frames(5);
  EXPECT_EQ(look->color, qr::Color::Clear()) << "invisible until the pointer moves";
  EXPECT_EQ(stopper->transform()->position(), spawned) << "and still";
  EXPECT_TRUE(ld()->IsInBuildMode());

  Move(kStopperOk);
  // The waiting tool follows on a fixed step, not in the pointer event itself, so a step has to
  // run before its place and colour are read.
  Frames(1);
  EXPECT_EQ(look->color, qr::Color::White());
  EXPECT_FLOAT_EQ(stopper->transform()->position().x, -4.5f);
  EXPECT_FLOAT_EQ(stopper->transform()->position().y, -3.5f);

  Down(kStopperOk);
  Up(kStopperOk);
  EXPECT_FALSE(Draggable(1)->isClickBased);
  EXPECT_EQ(SpriteOf(stopper), "stopper.svg");
  EXPECT_EQ(ld()->placeables[1].currentAmmount, 1);
  EXPECT_EQ(AmountLabel(1), "1x");
  EXPECT_EQ(Played("ui_place_object"), 1);
  EXPECT_FALSE(ld()->IsInBuildMode());
}

TEST_F(Placing, AClickedToolFollowsOnFixedStepsWithoutAnyButtonHeld) {
  ClickTool(0, kLadderOk);
  EXPECT_EQ(ld()->placeables[0].currentAmmount, 1);
  qr::GameObject* ladder = OnlyTool("Ladder");
  ASSERT_NE(ladder, nullptr);
  EXPECT_FLOAT_EQ(ladder->transform()->position().x, -0.5f);
  EXPECT_EQ(ld()->toolsPlaced, (std::vector<int32_t>{1, 0, 0, 0}));
}

TEST_F(Placing, ADragIsNoClickEvenWhenReleasedOverTheButton) {
  const qr::Vector2 b = ToolButton(1);
  Down(b, false);
  Move({b.x + 40, b.y - 40}, false);
  // Coming back to the button makes press and release share a point, as in a click; only the
  // movement in between tells the two gestures apart.
  Move(b, false);
  Up(b, false);
  // Gives a click-based positioning, had one been started by mistake, time to show itself.
  Frames(2);
  EXPECT_FALSE(Draggable(1)->isClickBased) << "no click-based positioning follows the drag";
  EXPECT_FALSE(ld()->IsInBuildMode());
  EXPECT_FALSE(Draggable(1)->draggingIcon);
}

TEST_F(Placing, AnEmptyStockOrAMissingTemplateStartsNothing) {
  ld()->placeables[0].currentAmmount = 0;
  engine->Frame();  // the controller pushes the stock
  EXPECT_EQ(AmountLabel(0), "0x");
  EXPECT_FALSE(Clickable(0));
  // Drag and click start a tool by different routes, so the empty stock is tried against both.
  DragTool(0, kLadderOk);
  ClickTool(0, kLadderOk);
  EXPECT_EQ(OnlyTool("Ladder"), nullptr);
  EXPECT_FALSE(ld()->IsInBuildMode());
  EXPECT_EQ(Played("ui_place_object_fail"), 0) << "a refused start is silent";

  EXPECT_EQ(AmountLabel(3), "3x");
  EXPECT_FALSE(Clickable(3)) << "no template at index 3: the button shows disabled whatever the stock";
  DragTool(3, kLadderOk);
  EXPECT_FALSE(ld()->IsInBuildMode());
}

TEST_F(Placing, NothingIsTakenInRemoveMode) {
  hud()->OnRemoveClicked();
  ASSERT_EQ(ld()->buildMode(), EBuildMode::BM_Remove);
  DragTool(0, kLadderOk);
  EXPECT_EQ(OnlyTool("Ladder"), nullptr);
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_Remove);
}

TEST_F(Placing, AHalfFinishedDragIsSweptWithinTwoFixedSteps) {
  const qr::Vector2 b = ToolButton(0);
  Down(b, false);
  Move({b.x + 30, b.y - 30}, false);
  ASSERT_NE(OnlyTool("Ladder"), nullptr);
  // The pointer is still held here, so no release can tidy up; the sweep has to notice the missing
  // icon by itself.
  engine->Destroy(Draggable(0)->draggingIcon.Get());
  engine->Frame();  // the icon goes at the end of this frame
  Frames(2);
  EXPECT_EQ(OnlyTool("Ladder"), nullptr) << "the spawned tool without its icon is swept";
  EXPECT_FALSE(Draggable(0)->isZombie) << "the sweep clears the mark";

  // The other half: an icon without its tool.
  Up({b.x + 30, b.y - 30}, false);
  Down(b, false);
  Move({b.x + 30, b.y - 30}, false);
  engine->Destroy(Draggable(0)->draggedObj.Get());
  // One frame for the tool to go and two for the sweep, the same count as in the first half.
  Frames(3);
  EXPECT_FALSE(Draggable(0)->draggingIcon) << "the icon without its tool is swept";
}

TEST_F(Placing, AnExtraFingerDoesNotDragWhileMultiTouchIsOff) {
  const qr::Vector2 b = ToolButton(0);
  for (auto type : {qr::InputEvent::Type::PointerDown, qr::InputEvent::Type::PointerMove}) {
    qr::InputEvent e;
    e.type = type;
    e.frame = engine->time().FrameCount();
    e.position = type == qr::InputEvent::Type::PointerDown ? b : qr::Vector2{b.x + 60, b.y - 60};
    e.button = 16;  // a second touch
    // The event is built by hand to set its button. Press and move are the gesture that would
    // start a drag with the first pointer, and each gets a frame of its own.
    engine->input().Push(e);
    engine->Frame();
  }
  EXPECT_EQ(OnlyTool("Ladder"), nullptr);
}

// ---- build mode and the pause ----------------------------------------------------------------------------------

TEST_F(Placing, PositioningAndRemoveModeRestoreThePauseFromBeforeThem) {
  struct Case {
    const char* what;
    bool runningBefore;
    bool removeMode;
  };
  const Case cases[] = {
      {"positioning while running", true, false},
      {"positioning while paused", false, false},
      {"remove mode while running", true, true},
      {"remove mode while paused", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one level, so the pause left by the previous case carries over. Play is
    // clicked only when that state differs: after a running case, a paused one needs one click,
    // which toggles it.
    if (c.runningBefore != !ld()->IsGamePaused()) hud()->OnPlayClicked();
    ASSERT_EQ(ld()->IsGamePaused(), !c.runningBefore);
    if (c.removeMode) {
      hud()->OnRemoveClicked();
      EXPECT_TRUE(ld()->IsGamePaused());
      EXPECT_TRUE(ld()->IsInBuildMode());
      EXPECT_TRUE(Lines()->activeSelf());
      // The same button that entered remove mode leaves it.
      hud()->OnRemoveClicked();
    } else {
      // Both positioning cases drop at the same cell, so the second may meet the first one's
      // stopper. Whether the drop succeeds is not checked; the pause must come back either way.
      DragTool(1, kStopperOk);
    }
    EXPECT_FALSE(ld()->IsInBuildMode());
    EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_None);
    EXPECT_EQ(ld()->IsGamePaused(), !c.runningBefore);
    EXPECT_FALSE(Lines()->activeSelf());
  }
}

TEST_F(Placing, PressingPlayDuringRemoveModeEndsIt) {
  hud()->OnRemoveClicked();
  // Unlike leaving by the remove button, which brings back the earlier pause, leaving by play is
  // expected to end with the level running.
  hud()->OnPlayClicked();
  EXPECT_FALSE(ld()->IsGamePaused());
  EXPECT_FALSE(ld()->IsInBuildMode());
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_None);
  EXPECT_FALSE(hud()->RemoveToolFadeScreen->activeSelf());
}

}  // namespace
