#pragma once

#include <functional>
#include <vector>

#include "flow/SelectableSortingLayer.h"
#include "runtime/Component.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"
#include "runtime/Template.h"

namespace qr {
class Button;
class Canvas;
}  // namespace qr

namespace quill {

class InfoScreenBehavior;

// One page of a tutorial: an info-screen template and what it lifts above the dimming. A page without a template
// ends the sequence there.
struct SInfoScreenConstructionData {
  qr::TemplateRef InfoScreenPrefab;
  qr::Ref<qr::GameObject> MainHighlight;
  std::vector<qr::Ref<qr::GameObject>> ToHighlight;
};

// A level's tutorial: pages shown one after another as info screens when the level begins (after the scene's
// fade-in, or at once) or when the player asks (OnOpenTutorialsPressed, the HUD's help button). Every page pauses
// the game; the game stays paused across the pages and is back in its state from before when the last closes.
// With useNavigationButtonsOnTutorial a page has back, skip and next; back on the first page ends the sequence.
//
// Skip ends the sequence and is remembered by the game instance (SkipTutorials): later sequences show nothing,
// unless they ignore the choice (ignoreSkipTutorial) or jump to a page of their own on skip (JumpToIndexOnSkip),
// which they then also show when tutorials are skipped.
class ShowTutorialScreens : public qr::Component {
 public:
  // ---- settings ----
  bool useNavigationButtonsOnTutorial = false;
  bool spawnOnLevelStart = true;
  bool ignoreSkipTutorial = false;
  bool spawnOnTransitionEndEvent = true;
  SelectableSortingLayer NormalLayer = SelectableSortingLayer::Default;
  SelectableSortingLayer HighlightLayer = SelectableSortingLayer::GameInfoLayer;
  bool JumpToIndexOnSkip = false;
  int JumpToIndex = 0;
  bool isTutorialScreen = true;
  std::vector<SInfoScreenConstructionData> tutorialScreens = std::vector<SInfoScreenConstructionData>(1);
  // The level's HUD is a template the level cannot bind into: with this set, the HUD's help button reopens the
  // sequence from its first page (OnOpenTutorialsPressed).
  bool openOnHelpButton = false;

  // ---- state ----
  int currentScreenIndex = 0;  // -1 or past the end: the sequence is over
  qr::Ref<InfoScreenBehavior> infoScreen;
  std::function<void()> OnTransitionEndAction;

  void SpawnInfoScreen();
  void Next();
  void Previous();
  void OnSkipPressed();
  void OnOpenTutorialsPressed();
  void OnTransitionEnd();
  void ResetInfoScreen();

  void Start() override;
  void OnDestroy() override;

 private:
  int transitionListener_ = 0;
  int helpListener_ = 0;
  qr::Ref<qr::Button> helpButton_;
};

// Puts the skip button's own canvas on the highlight layer (order 1) so that it stays above the dimming.
class SortLayerSkipButton : public qr::Component {
 public:
  qr::Ref<qr::Canvas> btnCanvas;
  void Awake() override;
};

}  // namespace quill
