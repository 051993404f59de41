#pragma once

#include <functional>
#include <vector>

#include "flow/SelectableSortingLayer.h"
#include "runtime/Component.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"
#include "runtime/Template.h"

namespace quill {

class IngameCanvas;
class InfoScreenBehavior;

// Opens an info screen from a level object: as soon as the level starts (IsFirstTutorialScreen), when anything
// enters the object's trigger area, or on request (SpawnInfoScreen; the progress bar asks this way). Openers can
// be chained: one shown as a tutorial opens NextTutorialScreen when its screen closes. The opener's own object is
// lifted above the dimming with ToHighlight while its screen is open.
//
// An opener has at most one screen open; a trigger-based one that has been triggered never opens again.
class ShowInfoScreen : public qr::Component {
 public:
  // ---- settings ----
  qr::TemplateRef InfoScreenPrefab;  // none: the opener does nothing
  std::vector<qr::Ref<qr::GameObject>> ToHighlight;
  bool IsTriggerBased = false;               // after the first trigger contact no further screen opens
  bool IsTriggeredAsTutorialScreen = false;  // every showing continues the chain
  bool PauseGameOnActivation = true;
  SelectableSortingLayer NormalLayer = SelectableSortingLayer::Default;
  SelectableSortingLayer HighlightLayer = SelectableSortingLayer::GameInfoLayer;
  qr::Ref<ShowInfoScreen> NextTutorialScreen;
  bool IsFirstTutorialScreen = false;  // shows its screen, as a tutorial, when it starts

  // ---- state ----
  bool wasTriggered = false;
  bool isShownAsTutorial = false;
  qr::Ref<IngameCanvas> gameCanvas;  // the HUD the screen is made under
  qr::Ref<InfoScreenBehavior> infoScreen;
  std::function<void()> _OnResetCallback;  // one-shot, run when the screen closes (unless the chain goes on)

  void SpawnInfoScreen();
  void SpawnAsTutorial();
  // The close action handed to the screen.
  void ResetInfoScreen();
  void SetResetCallback(std::function<void()> action) { _OnResetCallback = std::move(action); }

  void Start() override;
  void OnTriggerEnter2D(qr::Collider2D& other) override;
};

}  // namespace quill
