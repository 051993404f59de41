#include "ui/IngameCanvas.h"

#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/animation/Animator.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/Image.h"
#include "services/SoundPlayerBase.h"
#include "ui/InfoScreenBehavior.h"
#include "ui/OutlinedText.h"
#include "ui/ScoreDisplay.h"
#include "ui/ToggleButtonGraphics.h"

namespace quill {

namespace {

qr::Image* TargetImage(qr::Button* b) { return b ? dynamic_cast<qr::Image*>(b->target()) : nullptr; }

}  // namespace

void IngameCanvas::Start() {
  if (OutlinedText* counter = IdeaCounterTextElement.Get())
    IdeaCounterAnimator = counter->GetComponent<qr::Animator>();
  overrideDisableBtnRefs.assign(4, false);
  if (qr::Button* remove = RemoveToolBtn.Get()) {
    if (qr::Image* img = TargetImage(remove)) RemoveNormal = img->sprite;
    RemoveHovered = remove->spriteState.highlightedSprite;
  }
  if (qr::Button* fast = FastBtn.Get()) {
    if (qr::Image* img = TargetImage(fast)) FastNormal = img->sprite;
    FastHovered = fast->spriteState.highlightedSprite;
  }
  qr::Ref<IngameCanvas> self(this);
  progressListener_ = OnProgressCompletedEvent.AddListener([self] {
    if (auto* s = self.Get()) s->OnProgressCompleted();
  });
  UpdateButtonStates();
}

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
  UpdateButtonStates();
}

void IngameCanvas::OnPlayFastClicked() {
  LevelData* level = GInstance::LD();
  const float fast = level ? level->GameSpeedScaleFast : 1.0f;
  currentTimeScale = currentTimeScale == 1.0f ? fast : 1.0f;
  qr::Time& time = engine().time();
  if (time.TimeScale() != currentTimeScale) time.SetTimeScale(currentTimeScale);

  qr::Button* button = FastBtn.Get();
  qr::SpriteState kept = button ? button->spriteState : qr::SpriteState{};
  qr::Asset<qr::Sprite> highlighted;
  qr::Image* image = TargetImage(button);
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

// ---- entry points of the tool bar, remove mode, the reset dialog and the progress bar ------------------------
// These keep the level controller's contract (it calls them every fixed step or on build-mode changes) and do
// the parts that need nothing beyond this component; the rest joins when those pieces exist.

void IngameCanvas::UpdateToolAmmount(int index, int ammount) {
  if (index < 0 || index >= static_cast<int>(overrideDisableBtnRefs.size())) return;
  // The tool buttons show `ammount` (and play their increase animation when it grew) once they exist.
  (void)ammount;
}

void IngameCanvas::UpdateProgress(int value, std::function<void()> callback) {
  if (value > 0) PlayHudSound(progressFillSoundID);
  // The progress bar elements fill here and run `callback` per newly filled step (after its explanation when
  // the level shows them); without a bar there is no step to present.
  (void)callback;
}

bool IngameCanvas::IsProgressFilling() const { return false; }

void IngameCanvas::OnProgressCompleted() { PlayHudSound(progressCompleteSoundID); }

void IngameCanvas::SetToolsActive(bool value) {
  // Tool buttons: disabled when !value or held by overrideDisableBtnRefs, else by their stock. The remove
  // button looks pressed while tools are inactive (remove mode).
  (void)value;
}

void IngameCanvas::DisableToolBtns(int toolToExcept) {
  for (int i = 0; i < static_cast<int>(overrideDisableBtnRefs.size()); ++i)
    if (i != toolToExcept) overrideDisableBtnRefs[i] = true;
}

void IngameCanvas::EnableToolBtnRefs() { overrideDisableBtnRefs.assign(overrideDisableBtnRefs.size(), false); }

void IngameCanvas::TriggerToolRemoveFadeScreen() {
  // Remove mode dims the level with RemoveToolFadeScreen and lifts RemoveToolObj above it.
}

void IngameCanvas::OnRemoveClicked() {
  if (!GInstance::LD(engine())) return;
  GInstance* game = GInstance::Get(engine());
  if (!removeToolInfoScreen.infoScreenPrefab || gotRemoveInfoScreenShown || (game && game->SkipTutorials())) {
    ToggleRemoveMode();
    return;
  }
  // The first press in a level explains removing; remove mode starts when the player closes the explanation.
  gotRemoveInfoScreenShown = true;
  qr::Ref<IngameCanvas> self(this);
  qr::Canvas* hudCanvas = canvas.Get();
  InfoScreenBehavior::ShowToolInfo(engine(), removeToolInfoScreen, hudCanvas ? hudCanvas->transform() : transform(),
                                   [self] {
                                     if (IngameCanvas* hud = self.Get()) hud->ToggleRemoveMode();
                                   });
}

void IngameCanvas::ToggleRemoveMode() {
  LevelData* level = GInstance::LD(engine());
  if (!level) return;
  level->SetBuildMode(!level->IsInBuildMode());
  level->SetBuildMode(level->IsInBuildMode() ? EBuildMode::BM_Remove : EBuildMode::BM_None);
}

void IngameCanvas::OnOpenResetPanel() {
  qr::GameObject* panel = resetGamePanel.Get();
  if (!panel) return;
  if (LevelData* level = GInstance::LD()) level->StopBuildMode();
  panel->SetActive(true);
}

}  // namespace quill
