/*
 * Opens one info screen for its owner and decides what follows when it closes. Start, a trigger
 * contact and outside callers all end in SpawnInfoScreen, which hands ResetInfoScreen to the
 * screen as its close action. ResetInfoScreen then either opens the next opener in the chain or
 * runs the stored callback.
 */
#include "ui/ShowInfoScreen.h"

#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "runtime/Engine.h"
#include "ui/IngameCanvas.h"
#include "ui/InfoScreenBehavior.h"

namespace quill {

void ShowInfoScreen::Start() {
  IngameCanvas* hud = gameObject()->GetComponentInParent<IngameCanvas>();
  if (!hud)
    if (LevelData* ld = GInstance::LD(engine()); qr::Alive(ld)) hud = dynamic_cast<IngameCanvas*>(ld->canvas.Get());
  gameCanvas = hud;
  if (IsFirstTutorialScreen) {
    isShownAsTutorial = true;
    SpawnInfoScreen();
  }
}

void ShowInfoScreen::SpawnInfoScreen() {
  if (!InfoScreenPrefab || (IsTriggerBased && wasTriggered)) return;
  // A screen closed by a button is gone at the end of the frame; it no longer counts as open.
  if (InfoScreenBehavior* open = infoScreen.Get(); open && !open->isClosed()) return;
  if (IsTriggeredAsTutorialScreen) isShownAsTutorial = true;
  qr::Ref<ShowInfoScreen> self(this);
  IngameCanvas* hud = gameCanvas.Get();
  infoScreen = InfoScreenBehavior::Show(
      engine(), InfoScreenPrefab, hud ? hud->transform() : nullptr, nullptr,
      [self] {
        if (ShowInfoScreen* s = self.Get()) s->ResetInfoScreen();
      },
      &ToHighlight, gameObject(), HighlightLayer, NormalLayer, PauseGameOnActivation, false);
}

void ShowInfoScreen::SpawnAsTutorial() {
  isShownAsTutorial = true;
  SpawnInfoScreen();
}

void ShowInfoScreen::ResetInfoScreen() {
  infoScreen = nullptr;
  if (isShownAsTutorial && NextTutorialScreen) {
    NextTutorialScreen->isShownAsTutorial = true;
    NextTutorialScreen->SpawnInfoScreen();
    isShownAsTutorial = false;
    return;
  }
  if (_OnResetCallback) {
    // Moved out and cleared before the call, so the action can open this screen again and set a
    // new callback without it being wiped afterwards.
    auto action = std::move(_OnResetCallback);
    _OnResetCallback = nullptr;
    action();
  }
}

void ShowInfoScreen::OnTriggerEnter2D(qr::Collider2D&) {
  if (IsTriggerBased && wasTriggered) return;
  SpawnInfoScreen();
  // Set after the call, because SpawnInfoScreen refuses a trigger-based opener whose flag is
  // already set.
  wasTriggered = true;
}

}  // namespace quill
