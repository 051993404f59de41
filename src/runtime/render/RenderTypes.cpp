#include "runtime/render/RenderTypes.h"

namespace qr {

bool Codec<SortingLayer>::Compile(const json& j, const std::string& path, CompileContext& ctx,
                                  Producer<SortingLayer>& out) {
  if (!j.is_string()) return ctx.Error(path, "expected a sorting layer name, got " + JsonTypeName(j)), false;
  SortingLayer layer;
  layer.name = j.get<std::string>();
  layer.id = ctx.project() ? ctx.project()->SortingLayerIndex(layer.name) : (layer.name == "Default" ? 0 : -1);
  if (layer.id < 0) {
    std::string names;
    if (ctx.project())
      for (auto& n : ctx.project()->sortingLayers) names += (names.empty() ? "" : ", ") + n;
    return ctx.Error(path, "unknown sorting layer " + Quote(layer.name) + " (project.json has " + names + ")"), false;
  }
  out = Constant(layer);
  return true;
}

}  // namespace qr
