/*
 * Turns a sorting layer name from project data into a constant that pairs the name with its index
 * in the project's layer list. Values that are not strings and names that don't resolve are
 * reported at their path and fail the compile.
 */
#include "runtime/render/RenderTypes.h"

#include "runtime/Codec.h"

namespace qr {

const ValueCodec& CodecFor<SortingLayer>::Get() {
  static const ValueCodec codec = [] {
    ValueCodec c;
    c.what = "a sorting layer";
    c.compile = [](const ValueCodec&, const Json& j, const std::string& path, CompileContext& ctx, const FieldRules&,
                   CompiledValue& out) {
      if (!j.is_string()) return ctx.Error(path, "expected a sorting layer name, got " + JsonTypeName(j)), false;
      SortingLayer layer;
      layer.name = j.get<std::string>();
      // Without a project only "Default" resolves, to 0; other names get -1 and fail below.
      layer.id = ctx.project() ? ctx.project()->SortingLayerIndex(layer.name) : (layer.name == "Default" ? 0 : -1);
      if (layer.id < 0) {
        std::string names;
        if (ctx.project())
          for (auto& n : ctx.project()->sortingLayers) names += (names.empty() ? "" : ", ") + n;
        return ctx.Error(path, "unknown sorting layer " + Quote(layer.name) + " (project.json has " + names + ")"),
               false;
      }
      out = ConstantValue(layer);
      return true;
    };
    c.assign = &detail::AssignConstant<SortingLayer>;
    return c;
  }();
  return codec;
}

}  // namespace qr
