/*
 * Ties a canvas to its CanvasSystem while enabled, finds its root, and sets its sorting layer by
 * id or name so that the two stored parts agree; an unknown layer is logged and the old one kept.
 */
#include "runtime/canvas/Canvas.h"

#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/canvas/CanvasSystem.h"

namespace qr {

Canvas* Canvas::rootCanvas() const {
  // Each enabled canvas further up replaces the last, so the outermost one wins; a disabled parent
  // canvas is passed over.
  Canvas* root = const_cast<Canvas*>(this);
  for (GameObject* g = gameObject()->parentObject(); g; g = g->parentObject())
    if (auto* c = g->GetComponent<Canvas>(); c && c->enabled()) root = c;
  return root;
}

bool Canvas::isRootCanvas() const { return rootCanvas() == this; }

void Canvas::SetSortingLayerID(int id) {
  auto& layers = engine().project().sortingLayers;
  if (id < 0 || id >= static_cast<int>(layers.size())) {
    Log::Error("Canvas: no sorting layer with id " + std::to_string(id));
    return;
  }
  sortingLayer = {layers[static_cast<size_t>(id)], id};
}

void Canvas::SetSortingLayerName(const std::string& name) {
  int id = engine().project().SortingLayerIndex(name);
  if (id < 0) {
    Log::Error("Canvas: unknown sorting layer " + Quote(name));
    return;
  }
  sortingLayer = {name, id};
}

void Canvas::OnEnable() {
  if (auto* cs = CanvasSystem::Of(engine())) cs->Register(this);
}

void Canvas::OnDisable() {
  if (auto* cs = CanvasSystem::Of(engine())) cs->Unregister(this);
}

}  // namespace qr
