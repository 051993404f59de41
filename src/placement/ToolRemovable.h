#pragma once

#include "flow/IRemovableTool.h"
#include "flow/SelectableSortingLayer.h"
#include "placement/ERemovableBehavior.h"
#include "runtime/Component.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"

namespace qr {
class Renderer;
}

namespace quill {

class IActivateable;

// Makes a placed tool (or a level object) removable: it registers with the level when it starts, is lifted above
// the dimming (its sprite renderer moved to highlightLayer) while the level is in remove mode, and carries out the
// removal when it is pressed there. Removal gives no stock back.
//
// A press in remove mode: the tool's IPlaceable::OnRemove runs (a ladder lets go of its climbing ideas), the
// object-click openers on it are told to ignore this press, then by RemoveBehavior: E_REMOVE unregisters it,
// plays "ui_remove_object" and destroys ToRemoveIfNotSelf (or its own object); E_DISABLE switches ToDisable off
// if it is on, and otherwise does nothing more (remove mode stays on). Either action ends remove mode. A press
// outside remove mode, also while a tool is being positioned, does nothing.
class ToolRemovable final : public qr::Component, public IRemovableTool {
 public:
  // ---- settings ----
  ERemovableBehavior RemoveBehavior = ERemovableBehavior::E_REMOVE;
  qr::Ref<qr::GameObject> ToRemoveIfNotSelf;  // acted on instead of its own object
  qr::Ref<qr::Renderer> spriteRenderer;  // any renderer: a tool's sprite, a connection line's line renderer
  SelectableSortingLayer normalLayer = SelectableSortingLayer::Default;
  SelectableSortingLayer highlightLayer = SelectableSortingLayer::GameInfoLayer;

  // ---- state ----
  IActivateable* ToDisable() const;  // of ToRemoveIfNotSelf if set, else of its own object; found each time

  // The click handler; also what an object-click opener forwards to it during build mode.
  void OnObjectClicked();
  void EnableHighlight(bool shouldEnable = true) override;

  void Start() override;
  void OnPointerDown(qr::PointerEventData& e) override;

 private:
  qr::Ref<qr::GameObject> disableTarget_;  // the object whose IActivateable ToDisable is, taken when it starts
};

}  // namespace quill
