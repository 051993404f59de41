/*
 * Runs a list of pages as a sequence driven by one index. Start opens the first page, waits for
 * the transition event or leaves the sequence to a later request. A shown page gets Previous, Next
 * and OnSkipPressed as callbacks, which move currentScreenIndex and may call SpawnInfoScreen
 * again. There is no separate end state: SpawnInfoScreen shows nothing when the index is out of
 * range. OnDestroy takes back the listeners Start added.
 */
#include "ui/ShowTutorialScreens.h"

#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "runtime/Engine.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Canvas.h"
#include "ui/IngameCanvas.h"
#include "ui/InfoScreenBehavior.h"

namespace quill {

void ShowTutorialScreens::Start() {
  if (openOnHelpButton)
    if (LevelData* ld = GInstance::LD(engine()); qr::Alive(ld))
      if (auto* hud = dynamic_cast<IngameCanvas*>(ld->canvas.Get()); hud && hud->HelpButton) {
        // Kept so that OnDestroy can remove the listener from this very button without having to
        // find the HUD again.
        helpButton_ = hud->HelpButton;
        helpListener_ = hud->HelpButton->onClickEvent.AddListener([self = qr::Ref<ShowTutorialScreens>(this)] {
          if (ShowTutorialScreens* s = self.Get()) s->OnOpenTutorialsPressed();
        });
      }
  if (!spawnOnLevelStart) return;
  if (!spawnOnTransitionEndEvent) {
    SpawnInfoScreen();
    return;
  }
  OnTransitionEndAction = [self = qr::Ref<ShowTutorialScreens>(this)] {
    if (ShowTutorialScreens* s = self.Get()) s->OnTransitionEnd();
  };
  if (GInstance* gi = GInstance::Get(engine())) transitionListener_ = gi->OnLvlTransitionEnd.AddListener(OnTransitionEndAction);
}

void ShowTutorialScreens::OnDestroy() {
  if (qr::Button* help = helpButton_.Get(); help && helpListener_) help->onClickEvent.RemoveListener(helpListener_);
  // A level left before its fade-in ended: the next scene's fade-in must not call into a sequence that is gone.
  if (GInstance* gi = GInstance::Get(engine()); gi && transitionListener_) gi->OnLvlTransitionEnd.RemoveListener(transitionListener_);
}

void ShowTutorialScreens::OnTransitionEnd() {
  if (!spawnOnTransitionEndEvent) return;
  SpawnInfoScreen();
  if (GInstance* gi = GInstance::Get(engine())) gi->OnLvlTransitionEnd.RemoveAllListeners();
  // Zero means not registered, so OnDestroy leaves the event alone after this.
  transitionListener_ = 0;
}

void ShowTutorialScreens::SpawnInfoScreen() {
  GInstance* gi = GInstance::Get(engine());
  // With tutorials skipped, a sequence still runs if it ignores the choice or has a jump page. The
  // test is repeated for every page, not just the first.
  if (!ignoreSkipTutorial && gi && gi->SkipTutorials() && !JumpToIndexOnSkip) return;
  if (currentScreenIndex < 0 || currentScreenIndex >= static_cast<int>(tutorialScreens.size())) return;
  const SInfoScreenConstructionData& page = tutorialScreens[static_cast<size_t>(currentScreenIndex)];
  if (!page.InfoScreenPrefab) return;

  qr::Transform* hud = nullptr;
  if (LevelData* ld = GInstance::LD(engine()); qr::Alive(ld))
    if (auto* c = dynamic_cast<qr::Component*>(ld->canvas.Get())) hud = c->transform();
  qr::Ref<ShowTutorialScreens> self(this);
  InfoScreenBehavior* screen = InfoScreenBehavior::Show(
      engine(), page.InfoScreenPrefab, hud,
      [self] {
        if (ShowTutorialScreens* s = self.Get()) s->Previous();
      },
      [self] {
        if (ShowTutorialScreens* s = self.Get()) s->Next();
      },
      &page.ToHighlight, page.MainHighlight.Get(), HighlightLayer, NormalLayer, true, isTutorialScreen);
  // Stored before the null check, so a Show that gives no screen also clears the handle.
  infoScreen = screen;
  if (!screen) return;
  if (isTutorialScreen && useNavigationButtonsOnTutorial) screen->UsePreviosNextBtnsForTutorial = true;
  screen->SetCallbackOnSkip([self] {
    if (ShowTutorialScreens* s = self.Get()) s->OnSkipPressed();
  });
}

void ShowTutorialScreens::ResetInfoScreen() {
  if (currentScreenIndex >= 0 && currentScreenIndex < static_cast<int>(tutorialScreens.size())) infoScreen = nullptr;
}

void ShowTutorialScreens::Next() {
  ResetInfoScreen();
  // With two pages, Next on index 1 gives 2, which SpawnInfoScreen rejects, so the sequence ends.
  ++currentScreenIndex;
  SpawnInfoScreen();
}

void ShowTutorialScreens::Previous() {
  ResetInfoScreen();
  --currentScreenIndex;
  SpawnInfoScreen();
}

void ShowTutorialScreens::OnSkipPressed() {
  ResetInfoScreen();
  // Index 0 leaves the sequence ready to open again from its first page. With a jump set, the page
  // at JumpToIndex opens instead, or none if that index is past the end.
  currentScreenIndex = 0;
  if (JumpToIndexOnSkip) {
    currentScreenIndex = JumpToIndex;
    SpawnInfoScreen();
  }
}

void ShowTutorialScreens::OnOpenTutorialsPressed() {
  // A sequence already showing a page keeps it: a second press would stack the same page twice.
  if (InfoScreenBehavior* open = infoScreen.Get(); open && !open->isClosed()) return;
  ResetInfoScreen();
  currentScreenIndex = 0;
  SpawnInfoScreen();
}

void SortLayerSkipButton::Awake() {
  btnCanvas = GetComponent<qr::Canvas>();
  if (qr::Canvas* c = btnCanvas.Get()) {
    c->SetSortingLayerName("GameInfoLayer");
    c->SetSortingOrder(1);
  }
}

}  // namespace quill
