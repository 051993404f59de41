/*
 * Changes a renderer's sorting layer by name or by index, and enters or removes the renderer in
 * the engine's RenderSystem as it is enabled and disabled.
 */
#include "runtime/render/Renderer.h"

#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/render/RenderSystem.h"

namespace qr {

void Renderer::SetSortingLayerName(const std::string& name) {
  int id = engine().project().SortingLayerIndex(name);
  if (id < 0) {
    Log::Error("Renderer: unknown sorting layer " + Quote(name));
    return;
  }
  // Name and id are replaced together, so both keep describing the same layer.
  sortingLayer = {name, id};
}

void Renderer::SetSortingLayerID(int id) {
  auto& layers = engine().project().sortingLayers;
  if (id < 0 || id >= static_cast<int>(layers.size())) {
    Log::Error("Renderer: no sorting layer with id " + std::to_string(id));
    return;
  }
  sortingLayer = {layers[static_cast<size_t>(id)], id};
}

void Renderer::OnEnable() {
  if (auto* rs = RenderSystem::Of(engine())) rs->Register(this);
}

void Renderer::OnDisable() {
  if (auto* rs = RenderSystem::Of(engine())) rs->Unregister(this);
}

}  // namespace qr
