#include "runtime/Template.h"

#include "runtime/Assets.h"
#include "runtime/Codec.h"
#include "runtime/Log.h"
#include "runtime/ProjectSettings.h"

namespace qr {

std::shared_ptr<const TemplateDef> TemplateRef::Def() const {
  if (def_ || !assets_ || name_.empty()) return def_;
  std::vector<std::string> errors;
  def_ = assets_->GetTemplate(name_, errors);
  assets_->LogErrors(errors);
  return def_;
}

namespace {

constexpr int kFormatVersion = 1;

bool IsCommentKey(const std::string& k) { return k == "comment" || k.rfind("//", 0) == 0; }

struct PendingComponent {
  const json* fields;
  std::string path;
};
struct PendingObject {
  std::vector<PendingComponent> components;
  const json* overrides = nullptr;
  std::string path;
};

class Compiler {
 public:
  Compiler(CompileContext& ctx, TemplateDef& def) : ctx_(ctx), def_(def) {}

  void Object(const json& j, const std::string& path, int parent) {
    if (!j.is_object()) {
      ctx_.Error(path, "expected an object definition, got " + JsonTypeName(j));
      return;
    }
    int index = static_cast<int>(def_.objects.size());
    def_.objects.emplace_back();
    pending_.emplace_back();
    pending_.back().path = path;
    ObjectDef& od = def_.objects.back();
    od.parent = parent;

    static const char* kKeys[] = {"id",    "name",     "tag",        "layer",    "active",   "position",
                                  "rotation", "scale", "components", "children", "instance", "set"};
    for (auto& [k, v] : j.items()) {
      bool known = IsCommentKey(k);
      for (const char* key : kKeys) known |= k == key;
      if (!known) ctx_.Error(path + "." + k, "unknown key of an object");
    }

    if (j.contains("id")) {
      if (!j["id"].is_string() || j["id"].get<std::string>().empty()) {
        ctx_.Error(path + ".id", "expected a non-empty string");
      } else {
        od.id = j["id"].get<std::string>();
        if (!ctx_.ids.emplace(od.id, index).second) ctx_.Error(path + ".id", "duplicate object id " + Quote(od.id));
      }
    }
    if (j.contains("name")) {
      od.hasName = true;
      if (j["name"].is_string()) od.name = j["name"].get<std::string>();
      else ctx_.Error(path + ".name", "expected a string, got " + JsonTypeName(j["name"]));
    } else {
      od.name = od.id.empty() ? "GameObject" : od.id;
    }
    if (j.contains("tag")) {
      od.hasTag = true;
      if (!j["tag"].is_string()) {
        ctx_.Error(path + ".tag", "expected a string, got " + JsonTypeName(j["tag"]));
      } else {
        od.tag = j["tag"].get<std::string>();
        const auto* project = ctx_.project();
        if (project && std::find(project->tags.begin(), project->tags.end(), od.tag) == project->tags.end())
          ctx_.Error(path + ".tag", "unknown tag " + Quote(od.tag) + " (tags are listed in project.json)");
      }
    }
    if (j.contains("layer")) {
      od.hasLayer = true;
      const json& l = j["layer"];
      int layer = -1;
      if (l.is_number_integer()) layer = l.get<int>();
      else if (l.is_string() && ctx_.project()) layer = ctx_.project()->LayerIndex(l.get<std::string>());
      if (layer < 0 || layer > 31)
        ctx_.Error(path + ".layer", "expected a layer name from project.json or 0..31, got " + JsonTypeName(l));
      else od.layer = layer;
    }
    if (j.contains("active")) {
      od.hasActive = true;
      if (j["active"].is_boolean()) od.active = j["active"].get<bool>();
      else ctx_.Error(path + ".active", "expected true or false, got " + JsonTypeName(j["active"]));
    }
    if (j.contains("position")) {
      od.hasPosition = true;
      float v[3] = {0, 0, 0};
      if (DecodeVector(j["position"], 2, 3, v, path + ".position", ctx_)) od.position = {v[0], v[1], v[2]};
    }
    if (j.contains("rotation")) {
      od.hasRotation = true;
      if (j["rotation"].is_number()) od.rotation = j["rotation"].get<float>();
      else ctx_.Error(path + ".rotation", "expected degrees about z, got " + JsonTypeName(j["rotation"]));
    }
    if (j.contains("scale")) {
      od.hasScale = true;
      float v[3] = {1, 1, 1};
      if (DecodeVector(j["scale"], 2, 3, v, path + ".scale", ctx_)) od.scale = {v[0], v[1], v[2]};
    }

    if (j.contains("instance")) {
      const json& inst = j["instance"];
      std::string name = inst.is_string() ? inst.get<std::string>()
                         : inst.is_object() && inst.contains("template") && inst["template"].is_string()
                             ? inst["template"].get<std::string>()
                             : "";
      if (name.empty()) {
        ctx_.Error(path + ".instance", "expected a template name, got " + JsonTypeName(inst));
      } else if (!ctx_.assets()) {
        ctx_.Error(path + ".instance", "templates cannot be instanced here");
      } else {
        std::vector<std::string> errors;
        auto t = ctx_.assets()->GetTemplate(name, errors);
        for (auto& e : errors) ctx_.Error(path + ".instance", e);
        if (!t && errors.empty())
          ctx_.Error(path + ".instance", "the reference points nowhere: no template " + Quote(name));
        def_.objects[index].instanceOf = t;
      }
      if (j.contains("components"))
        ctx_.Error(path + ".components", "an instance takes no components; use \"set\" to change its root's fields");
      if (j.contains("set")) pending_[index].overrides = &j["set"];
    } else {
      if (j.contains("set")) ctx_.Error(path + ".set", "\"set\" belongs to instances of templates");
      if (j.contains("components")) {
        const json& comps = j["components"];
        if (!comps.is_array()) {
          ctx_.Error(path + ".components", "expected an array, got " + JsonTypeName(comps));
        } else {
          for (size_t i = 0; i < comps.size(); ++i) Component(comps[i], path + ".components[" + std::to_string(i) + "]", index);
        }
      }
    }

    if (j.contains("children")) {
      const json& kids = j["children"];
      if (!kids.is_array()) {
        ctx_.Error(path + ".children", "expected an array, got " + JsonTypeName(kids));
      } else {
        for (size_t i = 0; i < kids.size(); ++i) Object(kids[i], path + ".children[" + std::to_string(i) + "]", index);
      }
    }
  }

  void Component(const json& j, const std::string& path, int object) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
      ctx_.Error(path, "expected a component {\"type\": \"TypeName\", ...}");
      return;
    }
    std::string typeName = j["type"].get<std::string>();
    const TypeInfo* type = ctx_.registry().Find(typeName);
    if (!type) {
      ctx_.Error(path + ".type", "unknown component type " + Quote(typeName));
      return;
    }
    if (!type->factory) {
      ctx_.Error(path + ".type", "component type " + Quote(typeName) + " cannot be made from data");
      return;
    }
    ComponentDef cd;
    cd.type = type;
    if (j.contains("enabled")) {
      if (j["enabled"].is_boolean()) cd.enabled = j["enabled"].get<bool>();
      else ctx_.Error(path + ".enabled", "expected true or false");
    }
    def_.objects[object].components.push_back(std::move(cd));
    pending_[object].components.push_back({&j, path});
  }

  // Second pass: every id of the file is known, so references can be checked.
  void Fields() {
    ctx_.defs = &def_.objects;
    for (size_t i = 0; i < def_.objects.size(); ++i) {
      ObjectDef& od = def_.objects[i];
      PendingObject& po = pending_[i];
      for (size_t k = 0; k < od.components.size(); ++k) {
        ComponentDef& cd = od.components[k];
        const PendingComponent& pc = po.components[k];
        for (auto& [key, value] : pc.fields->items()) {
          if (key == "type" || key == "enabled" || IsCommentKey(key)) continue;
          CompileField(*cd.type, key, value, pc.path + "." + key, cd.setters);
        }
      }
      if (po.overrides && od.instanceOf) Overrides(od, *po.overrides, po.path + ".set");
    }
  }

 private:
  void CompileField(const TypeInfo& type, const std::string& key, const json& value, const std::string& path,
                    std::vector<ComponentSetter>& out) {
    const FieldInfo* field = type.FindField(key);
    if (!field) {
      ctx_.Error(path, "unknown field of " + type.name);
      return;
    }
    ComponentSetter setter;
    if (field->compile(value, path, ctx_, setter)) out.push_back(std::move(setter));
  }

  void Overrides(ObjectDef& od, const json& set, const std::string& path) {
    if (!set.is_object()) {
      ctx_.Error(path, "expected {\"ComponentType\": {\"field\": value}}, got " + JsonTypeName(set));
      return;
    }
    const ObjectDef* root = &od.instanceOf->objects[0];
    while (root->instanceOf) root = &root->instanceOf->objects[0];
    for (auto& [typeName, fields] : set.items()) {
      int found = -1;
      for (size_t k = 0; k < root->components.size(); ++k)
        if (root->components[k].type->name == typeName) {
          found = static_cast<int>(k);
          break;
        }
      if (found < 0) {
        ctx_.Error(path + "." + typeName, "the template's root has no " + typeName);
        continue;
      }
      if (!fields.is_object()) {
        ctx_.Error(path + "." + typeName, "expected an object of fields");
        continue;
      }
      ObjectDef::Override ov;
      ov.component = found;
      for (auto& [key, value] : fields.items())
        if (!IsCommentKey(key))
          CompileField(*root->components[found].type, key, value, path + "." + typeName + "." + key, ov.setters);
      od.overrides.push_back(std::move(ov));
    }
  }

  CompileContext& ctx_;
  TemplateDef& def_;
  std::vector<PendingObject> pending_;
};

}  // namespace

std::shared_ptr<TemplateDef> CompileDataFile(const json& doc, bool isTemplate, const std::string& name,
                                             CompileContext& ctx) {
  auto def = std::make_shared<TemplateDef>();
  def->name = name;
  def->file = ctx.file();
  if (!doc.is_object()) {
    ctx.Error("$", "expected a JSON object at the top, got " + JsonTypeName(doc));
    return nullptr;
  }
  if (!doc.contains("format")) {
    ctx.Error("$", "missing \"format\" (this version reads format " + std::to_string(kFormatVersion) + ")");
  } else if (!doc["format"].is_number_integer() || doc["format"].get<int>() != kFormatVersion) {
    ctx.Error("$.format", "unsupported format " + doc["format"].dump() + " (this version reads format " +
                              std::to_string(kFormatVersion) + ")");
  }
  const char* body = isTemplate ? "root" : "objects";
  for (auto& [k, v] : doc.items())
    if (k != "format" && k != body && !IsCommentKey(k))
      ctx.Error("$." + k, std::string("unknown key of a ") + (isTemplate ? "template" : "scene") + " file");

  Compiler compiler(ctx, *def);
  if (isTemplate) {
    if (!doc.contains("root")) ctx.Error("$", "missing \"root\" (the template's root object)");
    else compiler.Object(doc["root"], "$.root", -1);
  } else {
    if (!doc.contains("objects") || !doc["objects"].is_array()) {
      ctx.Error("$", "missing \"objects\" (an array of the scene's root objects)");
    } else {
      const json& objs = doc["objects"];
      for (size_t i = 0; i < objs.size(); ++i) compiler.Object(objs[i], "$.objects[" + std::to_string(i) + "]", -1);
    }
  }
  // Fields are checked even after structural errors, so that one run lists every problem of the file.
  compiler.Fields();
  if (!ctx.ok()) return nullptr;
  return def;
}

std::shared_ptr<TemplateDef> CompileDataText(std::string_view text, bool isTemplate, const std::string& name,
                                             CompileContext& ctx) {
  json doc;
  std::string reason;
  if (!ParseJsonText(text, doc, reason)) {
    ctx.Error("$", reason);
    return nullptr;
  }
  return CompileDataFile(doc, isTemplate, name, ctx);
}

}  // namespace qr
