/*
 * Connects the level controller and the HUD's widgets in both directions: calls from the level
 * become sprites, numbers, animator triggers and sounds, while clicks become pause, speed and
 * build-mode changes on the LevelData found through GInstance. Start has to run before the button
 * handlers, because it records the normal and hovered sprites they later restore. The tool buttons
 * depend on their stock and on the hold flags in overrideDisableBtnRefs, which placement sets and
 * SetToolsActive reads. Progress steps are handed to the progress elements, which fill by
 * themselves and report back through OnProgressCompletedEvent. Unset widget references are
 * skipped.
 */
#include "ui/IngameCanvas.h"

#include "flow/FlowHooks.h"
#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/animation/Animator.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/GraphicRaycaster.h"
#include "runtime/canvas/Image.h"
#include "services/SoundPlayerBase.h"
#include "ui/InfoScreenBehavior.h"
#include "ui/OutlinedText.h"
#include "ui/ProgressElementController.h"
#include "ui/ScoreDisplay.h"
#include "ui/ToggleButtonGraphics.h"
#include "ui/ToolButtonController.h"

namespace quill {

namespace {

// Null for a missing button and also when its target graphic is not an Image, so callers have to
// test the result.
qr::Image* TargetImage(qr::Button* b) { return b ? dynamic_cast<qr::Image*>(b->target()) : nullptr; }

const char* LayerName(SelectableSortingLayer layer) {
  return layer == SelectableSortingLayer::GameInfoLayer ? "GameInfoLayer" : "Default";
}

// Lifts a HUD object onto a drawing layer of its own (above the dimming on GameInfoLayer) or returns it to the
// HUD's batch. The object keeps a canvas with a click receiver either way: its graphics take hits through the
// nearest canvas, so taking the receiver away would make the remove button unclickable.
void LiftUiObject(qr::GameObject* go, SelectableSortingLayer layer) {
  if (!go) return;
  auto* canvas = go->GetComponent<qr::Canvas>();
  // Both components are added at most once; later calls find the canvas and only change its
  // sorting.
  if (!canvas) {
    canvas = go->AddComponent<qr::Canvas>();
    if (!go->GetComponent<qr::GraphicRaycaster>()) go->AddComponent<qr::GraphicRaycaster>();
  }
  const bool lifted = layer != SelectableSortingLayer::Default;
  canvas->SetOverrideSorting(lifted);
  canvas->SetSortingLayerName(LayerName(layer));
}

}  // namespace

void IngameCanvas::Start() {
  if (OutlinedText* counter = IdeaCounterTextElement.Get())
    IdeaCounterAnimator = counter->GetComponent<qr::Animator>();
  // Clears every hold. The list has four entries however many buttons toolBtnRefs has, which is
  // why other methods check both sizes.
  overrideDisableBtnRefs.assign(4, false);
  LevelData* level = GInstance::LD(engine());
  for (size_t i = 0; i < toolBtnRefs.size(); ++i) {
    ToolButtonController* tool = toolBtnRefs[i].Get();
    if (!tool) continue;
    tool->toolIndex = static_cast<int>(i);
    // A button without a matching placeable gets a stock of 0 and keeps its image as it was.
    if (level && i < level->placeables.size()) {
      tool->SetToolAmount(level->placeables[i].currentAmmount);
      tool->SetEnabledImage(level->placeables[i].enabledOnStart);
    } else {
      tool->SetToolAmount(0);
    }
  }
  // Each element waits for the one linked here before it fills. The first has none, and an empty
  // slot leaves the element after it unlinked by this loop.
  for (size_t i = 1; i < progressElementRefs.size(); ++i) {
    ProgressElementController* element = progressElementRefs[i].Get();
    ProgressElementController* previous = progressElementRefs[i - 1].Get();
    if (element && previous) element->previousElement = previous;
  }
  // These looks are taken before SetToolsActive and OnPlayFastClicked overwrite the image and the
  // highlighted sprite; afterwards the originals could no longer be read from the button.
  if (qr::Button* remove = RemoveToolBtn.Get()) {
    if (qr::Image* img = TargetImage(remove)) RemoveNormal = img->sprite;
    RemoveHovered = remove->spriteState.highlightedSprite;
  }
  if (qr::Button* fast = FastBtn.Get()) {
    if (qr::Image* img = TargetImage(fast)) FastNormal = img->sprite;
    FastHovered = fast->spriteState.highlightedSprite;
  }
  // The listener holds a Ref instead of a bare pointer and looks the HUD up on each call, so it
  // does nothing once the HUD is gone.
  qr::Ref<IngameCanvas> self(this);
  progressListener_ = OnProgressCompletedEvent.AddListener([self] {
    if (auto* s = self.Get()) s->OnProgressCompleted();
  });
  UpdateButtonStates();
}

// Drops listeners that other objects added to the event too, not just the one from Start.
void IngameCanvas::OnDestroy() { OnProgressCompletedEvent.RemoveAllListeners(); }

void IngameCanvas::PlayHudSound(const std::string& soundID) {
  if (const SoundBank* bank = soundBank.Get()) bank->PlaySound(soundID, soundPlayerBase.Get());
}

// ---- numbers --------------------------------------------------------------------------------------------------

void IngameCanvas::SetScoreText(int value) {
  if (ScoreDisplay* s = ScoreTextElement.Get()) s->SetScore(value);
}

void IngameCanvas::SetIdeaCounterText(const std::string& value) {
  if (OutlinedText* t = IdeaCounterTextElement.Get()) t->SetText(value);
}

void IngameCanvas::OnIdeaSpawned() {
  if (qr::Animator* a = IdeaCounterAnimator.Get()) a->SetTrigger("Spawn");
}

void IngameCanvas::OnIdeaPerish() {
  if (qr::Animator* a = IdeaCounterAnimator.Get()) a->SetTrigger("Perish");
}

// ---- play and fast-forward ------------------------------------------------------------------------------------

void IngameCanvas::OnPlayClicked() {
  qr::Time& time = engine().time();
  if (time.TimeScale() != currentTimeScale) time.SetTimeScale(currentTimeScale);
  if (LevelData* level = GInstance::LD()) level->TogglePause();
  // Has to follow TogglePause, since it reads the pause state from the level.
  UpdateButtonStates();
}

void IngameCanvas::OnPlayFastClicked() {
  LevelData* level = GInstance::LD();
  // Without a level the fast speed is 1, so a click leaves the game at normal speed.
  const float fast = level ? level->GameSpeedScaleFast : 1.0f;
  // Any speed other than exactly 1 goes back to 1. With a GameSpeedScaleFast of 2, successive
  // clicks give 2, 1, 2.
  currentTimeScale = currentTimeScale == 1.0f ? fast : 1.0f;
  qr::Time& time = engine().time();
  if (time.TimeScale() != currentTimeScale) time.SetTimeScale(currentTimeScale);

  qr::Button* button = FastBtn.Get();
  qr::SpriteState kept = button ? button->spriteState : qr::SpriteState{};
  qr::Asset<qr::Sprite> highlighted;
  qr::Image* image = TargetImage(button);
  // The look and the sound follow the engine's scale, just set above, so a fast speed of 1 ends in
  // the else branch with the normal look.
  if (time.TimeScale() != 1.0f) {
    if (image) image->sprite = kept.pressedSprite;
    PlayHudSound("event_game_speed_increase");
    highlighted = kept.pressedSprite;
  } else {
    if (image) image->sprite = FastNormal;
    PlayHudSound("event_game_speed_decrease");
    highlighted = FastHovered;
  }
  if (button) {
    // While fast the button keeps looking pressed, also under the pointer.
    button->spriteState.highlightedSprite = highlighted;
    button->spriteState.pressedSprite = kept.pressedSprite;
    button->spriteState.selectedSprite = kept.selectedSprite;
    button->spriteState.disabledSprite = kept.disabledSprite;
  }
}

void IngameCanvas::UpdateButtonStates() {
  LevelData* level = GInstance::LD();
  ToggleButtonGraphics* g = playBtnGraphics.Get();
  // Without a level or a graphics set the button keeps its current look. Otherwise only the
  // normal, highlighted and pressed sprites are swapped.
  if (!level || !g) return;
  const bool paused = level->IsGamePaused();
  if (qr::Image* img = playImage.Get()) img->sprite = paused ? g->ActiveNormal : g->InActiveNormal;
  if (qr::Button* b = playButton.Get()) {
    b->spriteState.highlightedSprite = paused ? g->ActiveHovered : g->InActiveHovered;
    b->spriteState.pressedSprite = paused ? g->ActivePressed : g->InActivePressed;
  }
}

void IngameCanvas::EnableHelpBtn(bool shouldEnable) {
  if (qr::Button* b = HelpButton.Get()) b->SetInteractable(shouldEnable);
  if (qr::Image* img = HelpButtonImage.Get()) {
    qr::Color c = img->color;
    c.a = shouldEnable ? 1.0f : 0.01f;
    img->SetColor(c);
  }
}

// ---- the tool bar and remove mode ------------------------------------------------------------------------------

void IngameCanvas::UpdateToolAmmount(int index, int ammount) {
  // A negative index must be turned away before the cast to size_t, which would make it a huge
  // one.
  if (index < 0 || index >= static_cast<int>(toolBtnRefs.size())) return;
  ToolButtonController* tool = toolBtnRefs[static_cast<size_t>(index)].Get();
  if (!tool) return;
  // The comparison needs the old stock, so it comes before SetToolAmount. Going from 1 to 3
  // animates; 3 to 2, or the same number pushed again, does not.
  if (tool->toolAmount() < ammount) tool->PlayIncreaseAnimation();
  tool->SetToolAmount(ammount);
}

void IngameCanvas::SetToolsActive(bool value) {
  for (size_t i = 0; i < toolBtnRefs.size(); ++i) {
    ToolButtonController* tool = toolBtnRefs[i].Get();
    if (!tool) continue;
    const bool held = i < overrideDisableBtnRefs.size() && overrideDisableBtnRefs[i];
    // Reads as (!value || held) ? true : stock < 1. With value true, a free button with stock 2 is
    // enabled and one with stock 0 disabled, while a held one stays disabled whatever its stock.
    tool->SetDisabled(!value || held ? true : tool->toolAmount() < 1);
  }
  qr::Button* remove = RemoveToolBtn.Get();
  if (!remove) return;
  qr::Image* image = TargetImage(remove);
  if (value) {
    if (image) image->sprite = RemoveNormal;
    remove->spriteState.highlightedSprite = RemoveHovered;
  } else {
    // Remove mode: the button looks pressed, also under the pointer.
    if (image) image->sprite = remove->spriteState.pressedSprite;
    // pressedSprite itself is never changed here, so calling this repeatedly in remove mode gives
    // the same look.
    remove->spriteState.highlightedSprite = remove->spriteState.pressedSprite;
  }
}

void IngameCanvas::DisableToolBtns(ToolButtonController* toolToExcept) {
  // Stays -1 for a null tool or one not on the bar; that matches no slot, so every button is held.
  int except = -1;
  for (size_t i = 0; i < toolBtnRefs.size(); ++i)
    if (toolToExcept && toolBtnRefs[i].Get() == toolToExcept) except = static_cast<int>(i);
  DisableToolBtns(except);
}

void IngameCanvas::DisableToolBtns(int toolToExcept) {
  for (size_t i = 0; i < overrideDisableBtnRefs.size(); ++i) {
    // The excepted slot is skipped, not released: a hold from an earlier call stays.
    if (static_cast<int>(i) == toolToExcept) continue;
    // The flag makes the hold last. SetDisabled alone would be undone by the next
    // SetToolsActive(true) if the tool has stock.
    overrideDisableBtnRefs[i] = true;
    if (i < toolBtnRefs.size())
      if (ToolButtonController* tool = toolBtnRefs[i].Get()) tool->SetDisabled(true);
  }
}

void IngameCanvas::EnableToolBtnRefs() {
  for (size_t i = 0; i < toolBtnRefs.size(); ++i) {
    if (i < overrideDisableBtnRefs.size()) overrideDisableBtnRefs[i] = false;
    // Buttons whose stock is empty are switched off again by the next UpdateToolAmmount.
    if (ToolButtonController* tool = toolBtnRefs[i].Get()) tool->SetDisabled(false);
  }
}

void IngameCanvas::TriggerToolRemoveFadeScreen() {
  qr::GameObject* fade = RemoveToolFadeScreen.Get();
  if (!fade) return;
  LevelData* level = GInstance::LD(engine());
  // Derived from the level's current mode, so this method has to be called after the mode has
  // changed.
  const bool removing = level && level->buildMode() == EBuildMode::BM_Remove;
  if (fade->activeSelf() != removing) fade->SetActive(removing);
  LiftUiObject(RemoveToolObj.Get(), removing ? SelectableSortingLayer::GameInfoLayer : SelectableSortingLayer::Default);
}

void IngameCanvas::ToggleRemoveMode() {
  LevelData* level = GInstance::LD(engine());
  if (!level) return;
  // Flips build mode as a whole, so a click during another build mode ends that mode and does not
  // switch to removing.
  level->SetBuildMode(!level->IsInBuildMode());
  // The flag is read back, so the mode matches the state the level really ended up in.
  level->SetBuildMode(level->IsInBuildMode() ? EBuildMode::BM_Remove : EBuildMode::BM_None);
}

void IngameCanvas::OnRemoveClicked() {
  if (!GInstance::LD(engine())) return;
  GInstance* gi = GInstance::Get(engine());
  const bool skip = gi && gi->SkipTutorials();
  // Any one of these is enough to toggle at once: no prefab, explanation already shown, tutorials
  // skipped, or no hook installed to open it.
  if (!removeToolInfoScreen.infoScreenPrefab || gotRemoveInfoScreenShown || skip || !FlowHooks::showInfoScreen) {
    ToggleRemoveMode();
    return;
  }
  // Set before the screen opens, so the next click toggles directly even if this screen never
  // reaches onContinue.
  gotRemoveInfoScreenShown = true;
  InfoScreenRequest request;
  request.prefab = removeToolInfoScreen.infoScreenPrefab;
  if (qr::Canvas* c = canvas.Get()) request.parent = c->transform();
  qr::Ref<IngameCanvas> self(this);
  request.onContinue = [self] {
    if (IngameCanvas* hud = self.Get()) hud->ToggleRemoveMode();
  };
  request.objectsToHighlight = removeToolInfoScreen.objectsToHighlight;
  request.mainHighlight = removeToolInfoScreen.mainHighlight;
  request.highlightLayer = removeToolInfoScreen.highlightLayer;
  request.normalLayer = removeToolInfoScreen.normalLayer;
  request.pause = true;
  request.tutorial = false;
  FlowHooks::showInfoScreen(engine(), request);
}

// ---- the progress bar and the reset dialog ----------------------------------------------------------------------

void IngameCanvas::UpdateProgress(int value, std::function<void()> callback) {
  if (value > 0) PlayHudSound(progressFillSoundID);
  const LevelData* level = GInstance::LD(engine());
  // A missing or destroyed level counts as one that does not explain its steps.
  const bool explain = qr::Alive(level) && level->ShowProgressInfoScreensOnPickup;
  bool handedOver = false;
  for (size_t i = 0; i < progressElementRefs.size(); ++i) {
    ProgressElementController* element = progressElementRefs[i].Get();
    if (!element) continue;
    const int index = static_cast<int>(i);
    // With value 2 and the first element already at 1, only the second is newly filled and takes
    // the callback, and the third gets 0.2. A jump from 0 to 3 runs the callback once for each of
    // three elements.
    if (index < value && element->progressValue() != 1) {
      // Comes before RunWhenFull, which runs the callback at once for an element that is switched
      // off or has no fill image, but only if its value is already 1.
      element->SetProgressValue(1);
      if (!callback) continue;
      handedOver = true;
      if (!explain) {
        element->RunWhenFull(callback);
      } else if (element->HasInfoScreen()) {
        element->TriggerInfoScreen(callback);
        // An opener that would not open (one used up by its trigger) must not keep the step for ever.
        if (!element->IsInfoScreenOpen()) {
          // Dropped before the direct call, so the opener cannot run the same callback a second
          // time.
          element->DropInfoScreenCallback();
          callback();
        }
      } else {
        callback();  // a level that explains its steps hands each out with its explanation: here there is none
      }
    } else if (index == value) {
      element->SetProgressValue(0.2f);
    }
  }
  // Beyond the bar, or on an element that shows it already, the step has nothing more to show.
  if (!handedOver && callback) callback();
}

bool IngameCanvas::IsProgressFilling() const {
  for (const auto& ref : progressElementRefs) {
    const ProgressElementController* element = ref.Get();
    if (!element || !element->isActiveAndEnabled() || element->IsFull()) continue;
    // The first unfinished element answers for the whole bar, because linked elements after it
    // wait until it is full.
    return element->IsFilling();
  }
  return false;
}

// Reached through the event an element raises when its gradual fill arrives at 1; elements that
// jump straight to their value do not raise it.
void IngameCanvas::OnProgressCompleted() { PlayHudSound(progressCompleteSoundID); }

void IngameCanvas::OnOpenResetPanel() {
  qr::GameObject* panel = resetGamePanel.Get();
  if (!panel) return;
  // Runs only when there is a panel to show; without one, build mode is left alone.
  if (LevelData* level = GInstance::LD()) level->StopBuildMode();
  panel->SetActive(true);
}

}  // namespace quill
