#pragma once

#include <functional>
#include <string>
#include <vector>

#include "flow/SelectableSortingLayer.h"
#include "runtime/Handle.h"
#include "runtime/Template.h"

namespace qr {
class Engine;
class GameObject;
class Transform;
}  // namespace qr

namespace quill {

// What the level controller asks of an info screen when a level is done (the arguments of the info screen's Show).
struct InfoScreenRequest {
  qr::TemplateRef prefab;               // the info screen's template
  qr::Transform* parent = nullptr;      // the HUD's object, or none
  std::function<void()> onBack;         // none here
  std::function<void()> onContinue;     // runs when the player closes the screen
  std::vector<qr::Ref<qr::GameObject>> objectsToHighlight;
  qr::Ref<qr::GameObject> mainHighlight;
  SelectableSortingLayer highlightLayer = SelectableSortingLayer::GameInfoLayer;
  SelectableSortingLayer normalLayer = SelectableSortingLayer::Default;
  bool pause = true;
  bool tutorial = false;
};

// Calls from game flow into subsystems that sit above it (info screens) or outside the game (the system browser).
// These are code, not state: the owning subsystem installs them once from its registration function; each takes
// the engine so that per-run state stays in the engine. Unset hooks behave as documented per hook.
struct FlowHooks {
  // True while any info screen is open in that engine; holds the level end back. Unset: never.
  static inline std::function<bool(qr::Engine&)> isInfoScreenVisible;
  // Opens an info screen. Unset: the level-done explanation is skipped (its continue callback runs at once).
  static inline std::function<void(qr::Engine&, const InfoScreenRequest&)> showInfoScreen;
  // Opens a web address in the system browser. Unset: one information line "Opening <address>" and nothing else,
  // which is what headless runs and tests want.
  static inline std::function<void(const std::string& address)> openUrl;
};

}  // namespace quill
