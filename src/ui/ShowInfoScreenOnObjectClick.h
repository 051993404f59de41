#pragma once

#include <vector>

#include "flow/SelectableSortingLayer.h"
#include "placement/IIgnoreNextPointer.h"
#include "runtime/Component.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"
#include "runtime/Template.h"

namespace quill {

// Opens an info screen when the player presses a level object (its collider): the object explains itself. Outside
// build mode the screen opens paused, lifting objectsToHighlight and mainHighlight, unless the object is an element
// that is not revealed yet (a hidden platform says nothing) or another screen is open. In build mode the press is
// the placed tool's: it goes to the ToolRemovable on the object or above it (which removes the tool in remove mode)
// and no screen opens. A removal of this object tells it to let the same press pass (IgnoreNextPointer).
class ShowInfoScreenOnObjectClick : public qr::Component, public IIgnoreNextPointer {
 public:
  // ---- settings ----
  qr::TemplateRef infoScreenPrefab;  // none: a press opens nothing
  std::vector<qr::Ref<qr::GameObject>> objectsToHighlight;
  qr::Ref<qr::GameObject> mainHighlight;
  SelectableSortingLayer normalLayer = SelectableSortingLayer::Default;
  SelectableSortingLayer highlightLayer = SelectableSortingLayer::GameInfoLayer;

  // ---- state ----
  bool ignoreNextPointer = false;  // the next press is swallowed

  void IgnoreNextPointer() override { ignoreNextPointer = true; }
  // What a press on the object does; also for bindings and tests.
  void OnObjectClicked();

  void OnPointerDown(qr::PointerEventData& e) override;
};

}  // namespace quill
