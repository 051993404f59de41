// The HUD's tool bar and remove mode on the shipped HUD: tool buttons by index, their amounts, pictures and
// states, the remove button's looks and lift, the dimming, and the first-use explanations through the info-screen
// hook.
#include <gtest/gtest.h>

#include "flow/FlowHooks.h"
#include "placement/DraggableBehavior.h"
#include "placement/ToolWorld.h"
#include "runtime/GameObject.h"
#include "runtime/animation/Animator.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/EventSystem.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/Text.h"
#include "ui/IngameCanvas.h"
#include "ui/OutlinedText.h"
#include "ui/ToolButtonController.h"

using quill::EBuildMode;
using quill::FlowHooks;
using tool_test::ToolWorld;

namespace {

// Each test starts from the tool world of the base fixture, acts through HUD calls or simulated
// pointer input, and then reads the buttons and the level data back. The helpers turn pictures
// into path strings and probe what lies under the remove button. The info-screen hooks are shared
// by all tests, so a test that sets one relies on the teardown here to clear it.
class ToolBar : public ToolWorld {
 protected:
  void TearDown() override {
    // The hooks outlive the fixture, while the functions put in them capture this object or a
    // test's local variable. They are cleared before the base teardown, so nothing it runs can
    // call into a test body that has already ended.
    FlowHooks::showInfoScreen = nullptr;
    FlowHooks::isInfoScreenVisible = nullptr;
    ToolWorld::TearDown();
  }
  // A missing image or sprite gives "none", so a comparison fails with readable text rather than a
  // null access.
  std::string Picture(int i) {
    auto* image = Button(i)->btnImage.Get();
    return image && image->sprite ? image->sprite->path : "none";
  }
  qr::Button* Remove() { return hud()->RemoveToolBtn.Get(); }
  std::string RemoveLook() {
    auto* image = dynamic_cast<qr::Image*>(Remove()->target());
    return image->sprite ? image->sprite->path : "none";
  }
  // What a press at the remove button's centre would hit.
  qr::GameObject* HitAtRemove() {
    auto* es = qr::EventSystem::Of(*engine);
    // The frame lets canvas changes made just before, such as the lift, take effect before the
    // raycast. The point is (1104, 64); the pointer test below uses (1104, 656), the same spot
    // with y counted from the opposite edge of the 720 high screen.
    engine->Frame();
    return es->RaycastObject({1280 - 132 - 44, 20 + 44});
  }
  // Records the requests the info screens would get.
  std::vector<quill::InfoScreenRequest> shown;
  void RecordScreens() {
    // This only stores the request and opens nothing, so a test closes the screen itself by
    // calling the stored onContinue.
    FlowHooks::showInfoScreen = [this](qr::Engine&, const quill::InfoScreenRequest& r) { shown.push_back(r); };
  }
};

TEST_F(ToolBar, EachButtonStandsForItsIndexInTheLevelsToolTable) {
  const char* amounts[] = {"2x", "2x", "1x", "3x"};
  const char* titles[] = {"Research", "Develop", "Network", "Advertise"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Button(i)->toolIndex, i);
    EXPECT_EQ(Button(i)->AmountElement->text, amounts[i]);
    EXPECT_EQ(Button(i)->TitleElement->text(), titles[i]);
  }
  EXPECT_EQ(Picture(0), "sprites/tools/ladder_button.svg");
  EXPECT_EQ(Picture(1), "sprites/tools/stopper_button.svg");
  EXPECT_EQ(Picture(2), "sprites/ui/tool_slot.svg") << "a tool without pictures keeps the slot";
  EXPECT_TRUE(Button(0)->button->interactable);
  // Its label reads 3x, so stock alone does not enable a button.
  EXPECT_FALSE(Button(3)->button->interactable) << "no template at index 3";
}

TEST_F(ToolBar, AmountsFromTheControllerAnimateUpwardsAndSwitchTheButtonAtZero) {
  // The controller pushes the stock every fixed step.
  ld()->placeables[1].currentAmmount = 3;
  engine->Frame();
  EXPECT_EQ(Button(1)->AmountElement->text, "3x");
  EXPECT_TRUE(Button(1)->anim->IsInState("Increase"));
  // The controller keeps pushing 3 during these frames. If an equal amount restarted the swell,
  // the animator would not be back in Idle.
  Frames(30);
  EXPECT_TRUE(Button(1)->anim->IsInState("Idle")) << "the same amount again changes nothing";

  ld()->placeables[1].currentAmmount = 0;
  engine->Frame();
  EXPECT_EQ(Button(1)->AmountElement->text, "0x");
  EXPECT_FALSE(Button(1)->button->interactable);
  EXPECT_EQ(Picture(1), "sprites/tools/stopper_button_disabled.svg");
  EXPECT_TRUE(Button(1)->anim->IsInState("Idle")) << "no swell for less";

  // These are the indices just outside 0 to 3. No button holds 9, so a "9x" anywhere would reveal
  // a write to the wrong button.
  for (int index : {-1, 4}) hud()->UpdateToolAmmount(index, 9);
  for (int i = 0; i < 4; ++i) EXPECT_NE(Button(i)->AmountElement->text, "9x");
}

TEST_F(ToolBar, RemoveModeDimsLiftsAndPressesAndEverythingReturns) {
  qr::GameObject* fade = hud()->RemoveToolFadeScreen.Get();
  EXPECT_FALSE(fade->activeSelf());
  EXPECT_EQ(RemoveLook(), "sprites/ui/remove.svg");
  EXPECT_EQ(HitAtRemove(), hud()->RemoveToolObj.Get());

  // The same handler enters and leaves the mode, so the second call below undoes this one.
  hud()->OnRemoveClicked();
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_Remove);
  EXPECT_TRUE(fade->activeSelf());
  // The pointer is kept for the checks after leaving: the canvas component stays on the button and
  // only its sorting override is switched off.
  auto* lift = hud()->RemoveToolObj->GetComponent<qr::Canvas>();
  ASSERT_NE(lift, nullptr);
  EXPECT_TRUE(lift->overrideSorting);
  EXPECT_EQ(lift->sortingLayer.name, "GameInfoLayer") << "above the dimming";
  EXPECT_EQ(RemoveLook(), "sprites/ui/remove_pressed.svg");
  EXPECT_EQ(Remove()->spriteState.highlightedSprite->path, "sprites/ui/remove_pressed.svg");
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Button(i)->button->interactable) << i;
  EXPECT_EQ(HitAtRemove(), hud()->RemoveToolObj.Get()) << "the lifted button still takes the press";

  hud()->OnRemoveClicked();
  EXPECT_FALSE(fade->activeSelf());
  EXPECT_FALSE(lift->overrideSorting);
  EXPECT_EQ(lift->sortingLayer.name, "Default");
  EXPECT_EQ(RemoveLook(), "sprites/ui/remove.svg");
  EXPECT_EQ(Remove()->spriteState.highlightedSprite->path, "sprites/ui/remove_hover.svg");
  EXPECT_TRUE(Button(0)->button->interactable);
  // Leaving restores each tool's own state instead of enabling them all, so the button without a
  // template stays off.
  EXPECT_FALSE(Button(3)->button->interactable);
  EXPECT_EQ(HitAtRemove(), hud()->RemoveToolObj.Get()) << "and still does afterwards";
}

TEST_F(ToolBar, TheRemoveButtonWorksByPointerToo) {
  const qr::Vector2 at{1280 - 132 - 44, 720 - 20 - 44};
  // Screen points are passed with false; world points, as in the placement steps further down,
  // leave the argument out.
  Down(at, false);
  Up(at, false);
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_Remove);
  Down(at, false);
  Up(at, false);
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_None);
}

TEST_F(ToolBar, TheFirstRemoveOpensItsExplanationAndRemoveModeWaitsForIt) {
  RecordScreens();
  hud()->gotRemoveInfoScreenShown = false;  // the fixture marks it shown for the other tests
  hud()->removeToolInfoScreen.infoScreenPrefab = qr::TemplateRef(&engine->assets(), "ui/FadeScreen");
  hud()->OnRemoveClicked();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].pause);
  EXPECT_FALSE(shown[0].tutorial);
  EXPECT_NE(ld()->buildMode(), EBuildMode::BM_Remove) << "not yet";
  // Entering the mode is left to this callback; the click alone only sent the request.
  shown[0].onContinue();
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_Remove);
  hud()->OnRemoveClicked();
  EXPECT_EQ(shown.size(), 1u) << "once per level";
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_None);
}

TEST_F(ToolBar, AToolsFirstClickExplainsItAndPositioningStartsWhenTheExplanationCloses) {
  RecordScreens();
  quill::DraggableBehavior* d = Draggable(1);
  d->toolInfoScreen.infoScreenPrefab = qr::TemplateRef(&engine->assets(), "ui/FadeScreen");
  const qr::Vector2 b = ToolButton(1);
  Down(b, false);
  Up(b, false);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(d->isClickBased);
  EXPECT_FALSE(d->draggingIcon);
  // Positioning begins from the callback, with no further press on the tool button.
  shown[0].onContinue();
  EXPECT_TRUE(d->isClickBased);
  EXPECT_TRUE(d->draggingIcon);
  ASSERT_TRUE(d->draggedObj);

  // While an info screen is open the tool stands still; after it closes it waits for the pointer to move.
  bool open = true;
  // The flag is captured by reference, so changing it later opens or closes the screen without
  // setting the hook again.
  FlowHooks::isInfoScreenVisible = [&open](qr::Engine&) { return open; };
  Move({-5.2f, -4.5f});
  Frames(2);
  // This is a copy, so it still holds the old position when the tool moves.
  const qr::Vector3 held = d->draggedObj->transform()->position();
  EXPECT_NE(held.x, -4.5f) << "an open screen holds the tool";
  open = false;
  Frames(2);
  EXPECT_EQ(d->draggedObj->transform()->position(), held) << "closed, it waits for a move";
  // A shift of 0.1 is enough to release the tool. With the pointer at x -5.3 it lands at x -4.5,
  // the value ruled out while the screen was open.
  Move({-5.3f, -4.6f});
  EXPECT_FLOAT_EQ(d->draggedObj->transform()->position().x, -4.5f);
  Down({-5.3f, -4.6f});
  Up({-5.3f, -4.6f});
  // The stock began at 2, and this one placement leaves 1.
  EXPECT_EQ(ld()->placeables[1].currentAmmount, 1);

  Down(b, false);
  Up(b, false);
  EXPECT_EQ(shown.size(), 1u) << "the second click starts at once";
  EXPECT_TRUE(d->isClickBased);
}

TEST_F(ToolBar, SkippedTutorialsNeverExplain) {
  RecordScreens();
  quill::SceneDatas level;
  level.SceneName = "ToolWorld";
  gi()->Scenes = {level};
  gi()->SetSkipTutorials(true);
  // Without the skip in force the rest would prove nothing, so the test stops here if it did not
  // take.
  ASSERT_TRUE(gi()->SkipTutorials());
  hud()->removeToolInfoScreen.infoScreenPrefab = qr::TemplateRef(&engine->assets(), "ui/FadeScreen");
  Draggable(0)->toolInfoScreen.infoScreenPrefab = qr::TemplateRef(&engine->assets(), "ui/FadeScreen");
  hud()->OnRemoveClicked();
  EXPECT_EQ(ld()->buildMode(), EBuildMode::BM_Remove);
  // Remove mode has to be left first, because it disables the tool buttons and the press below
  // would start nothing.
  hud()->OnRemoveClicked();
  Down(ToolButton(0), false);
  Up(ToolButton(0), false);
  EXPECT_TRUE(Draggable(0)->isClickBased);
  EXPECT_TRUE(shown.empty());
}

}  // namespace
