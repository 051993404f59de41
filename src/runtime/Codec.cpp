#include "runtime/Codec.h"

#include <cstdio>

#include "runtime/Log.h"

namespace qr {

bool CompileObjectIndex(const json& j, const std::string& path, CompileContext& ctx, int& index,
                        std::string* componentType) {
  if (!j.is_object() || !j.contains("object") || !j["object"].is_string())
    return ctx.Error(path, "expected a reference {\"object\": \"id\"}, got " + JsonTypeName(j)), false;
  for (auto& [k, v] : j.items())
    if (k != "object" && k != "component")
      return ctx.Error(path + "." + k, "unknown key in a reference"), false;
  std::string id = j["object"].get<std::string>();
  auto it = ctx.ids.find(id);
  if (it == ctx.ids.end())
    return ctx.Error(path, "the reference points nowhere: no object with id " + Quote(id) + " in this file"), false;
  index = it->second;
  if (componentType) {
    componentType->clear();
    if (j.contains("component")) {
      if (!j["component"].is_string()) return ctx.Error(path + ".component", "expected a type name"), false;
      *componentType = j["component"].get<std::string>();
      if (!ctx.registry().Find(*componentType))
        return ctx.Error(path + ".component", "unknown component type " + Quote(*componentType)), false;
    }
  }
  return true;
}

namespace {
const ObjectDef* RootOf(const ObjectDef* od) {
  while (od->instanceOf && !od->instanceOf->objects.empty()) od = &od->instanceOf->objects[0];
  return od;
}
}  // namespace

int FindComponentInDef(const CompileContext& ctx, int index, const std::function<bool(const Component*)>& isT,
                       const std::string& typeName, std::string& error) {
  const ObjectDef* od = RootOf(&(*ctx.defs)[index]);
  for (size_t k = 0; k < od->components.size(); ++k) {
    const TypeInfo* type = od->components[k].type;
    if (!type) continue;
    if (!typeName.empty() && type->name != typeName) continue;
    if (isT(type->Prototype())) return static_cast<int>(k);
  }
  const std::string& id = (*ctx.defs)[index].id;
  error = typeName.empty() ? "the reference points nowhere: object " + Quote(id) + " has no component of the field's type"
                           : "the reference points nowhere: object " + Quote(id) + " has no " + typeName +
                                 " of the field's type";
  return -1;
}

Component* FindComponentOnObject(GameObject* go, const std::function<bool(const Component*)>& isT,
                                 const std::string& typeName) {
  if (!go) return nullptr;
  for (auto& c : go->components()) {
    if (!typeName.empty() && (!c->type() || c->type()->name != typeName)) continue;
    if (isT(c.get())) return c.get();
  }
  return nullptr;
}

bool DecodeVector(const json& j, int minN, int maxN, float* out, const std::string& path, CompileContext& ctx) {
  auto expected = [&] {
    return minN == maxN ? "expected an array of " + std::to_string(minN) + " numbers"
                        : "expected an array of " + std::to_string(minN) + " to " + std::to_string(maxN) + " numbers";
  };
  if (!j.is_array() || static_cast<int>(j.size()) < minN || static_cast<int>(j.size()) > maxN)
    return ctx.Error(path, expected() + ", got " + JsonTypeName(j)), false;
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number())
      return ctx.Error(path + "[" + std::to_string(i) + "]", "expected a number, got " + JsonTypeName(j[i])), false;
    out[i] = j[i].get<float>();
  }
  return true;
}

bool DecodeColor(const json& j, Color& out, const std::string& path, CompileContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    unsigned r = 0, g = 0, b = 0, a = 255;
    bool ok = false;
    if (s.size() == 7 && s[0] == '#') ok = std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3;
    if (s.size() == 9 && s[0] == '#') ok = std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a) == 4;
    if (ok) {
      out = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
      return true;
    }
  } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float v[4] = {1, 1, 1, 1};
    if (!DecodeVector(j, 3, 4, v, path, ctx)) return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
  }
  ctx.Error(path, "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] in 0..1, got " + JsonTypeName(j));
  return false;
}

bool DecodeLayerMask(const json& j, LayerMask& out, const std::string& path, CompileContext& ctx) {
  out.value = 0;
  if (j.is_number_unsigned() || (j.is_number_integer() && j.get<long long>() >= 0)) {
    out.value = j.get<uint32_t>();
    return true;
  }
  if (j.is_array()) {
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
      int layer = -1;
      if (j[i].is_string() && ctx.project()) layer = ctx.project()->LayerIndex(j[i].get<std::string>());
      else if (j[i].is_number_integer()) layer = j[i].get<int>();
      if (layer < 0 || layer > 31) {
        ctx.Error(path + "[" + std::to_string(i) + "]", "expected a layer name from project.json or 0..31, got " +
                                                          JsonTypeName(j[i]));
        ok = false;
        continue;
      }
      out.value |= 1u << layer;
    }
    return ok;
  }
  if (j.is_string() && j.get<std::string>() == "Everything") {
    out = LayerMask::Everything();
    return true;
  }
  ctx.Error(path, "expected a layer mask (an array of layer names, \"Everything\" or a bit mask), got " +
                      JsonTypeName(j));
  return false;
}

bool CompileTemplateRef(const json& j, const std::string& path, CompileContext& ctx, TemplateRef& out) {
  if (j.is_null()) {
    out = TemplateRef();
    return true;
  }
  if (!j.is_object() || j.size() != 1 || !j.contains("template") || !j["template"].is_string())
    return ctx.Error(path, "expected a template reference {\"template\": \"name\"}, got " + JsonTypeName(j)), false;
  std::string name = j["template"].get<std::string>();
  if (ctx.assets() && !ctx.assets()->TemplateExists(name))
    return ctx.Error(path, "the reference points nowhere: no template " + Quote(name) + " in templates/"), false;
  out = TemplateRef(ctx.assets(), name);
  return true;
}

bool CompileAssetPath(const json& j, const std::string& path, CompileContext& ctx, std::string& rel, bool& isNull) {
  isNull = j.is_null();
  if (isNull) return true;
  if (!j.is_object() || j.size() != 1 || !j.contains("asset") || !j["asset"].is_string())
    return ctx.Error(path, "expected an asset reference {\"asset\": \"path\"}, got " + JsonTypeName(j)), false;
  rel = j["asset"].get<std::string>();
  return true;
}

void ActionList::Invoke() const {
  // Copy: a call may destroy the list's owner.
  auto copy = calls;
  for (auto& call : copy)
    if (Component* c = call.target.Get()) call.operation->call(*c, call.argument);
}

bool Codec<ActionList>::Compile(const json& j, const std::string& path, CompileContext& ctx,
                                Producer<ActionList>& out) {
  if (!j.is_array()) return ctx.Error(path, "expected an array of calls, got " + JsonTypeName(j)), false;
  struct Item {
    int object;
    std::string typeName;
    const TypeInfo* type;
    const OperationInfo* op;
    OpArg arg;
  };
  std::vector<Item> items;
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i) {
    std::string p = path + "[" + std::to_string(i) + "]";
    const json& c = j[i];
    if (!c.is_object() || !c.contains("target") || !c.contains("operation") || !c["operation"].is_string()) {
      ctx.Error(p, "expected {\"target\": {\"object\": id, \"component\": type}, \"operation\": name}");
      ok = false;
      continue;
    }
    for (auto& [k, v] : c.items())
      if (k != "target" && k != "operation" && k != "argument") {
        ctx.Error(p + "." + k, "unknown key in a call");
        ok = false;
      }
    Item item{};
    if (!CompileObjectIndex(c["target"], p + ".target", ctx, item.object, &item.typeName)) {
      ok = false;
      continue;
    }
    if (item.typeName.empty()) {
      ctx.Error(p + ".target", "a call's target names its component: {\"object\": id, \"component\": type}");
      ok = false;
      continue;
    }
    item.type = ctx.registry().Find(item.typeName);
    std::string error;
    if (FindComponentInDef(ctx, item.object, item.type->isInstance, item.typeName, error) < 0) {
      ctx.Error(p + ".target", error);
      ok = false;
      continue;
    }
    std::string opName = c["operation"].get<std::string>();
    item.op = item.type->FindOperation(opName);
    if (!item.op) {
      ctx.Error(p + ".operation", "unknown operation " + Quote(opName) + " of " + item.typeName);
      ok = false;
      continue;
    }
    json arg = c.contains("argument") ? c["argument"] : json();
    if (!DecodeOpArg(arg, item.op->arg, item.arg)) {
      ctx.Error(p + ".argument", item.op->arg == ArgKind::None ? "the operation takes no argument"
                                                               : "wrong argument type for " + opName);
      ok = false;
      continue;
    }
    items.push_back(std::move(item));
  }
  if (!ok) return false;
  out = [items](const InstanceContext& ic) {
    ActionList list;
    for (auto& it : items) {
      Component* c = FindComponentOnObject(ic.objects[it.object], it.type->isInstance, it.typeName);
      list.calls.push_back({Ref<Component>(c), it.op, it.arg});
    }
    return list;
  };
  return true;
}

}  // namespace qr
