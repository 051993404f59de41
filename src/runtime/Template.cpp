/*
 * Compiles the parsed JSON of a scene or template into a TemplateDef, in two passes. The first
 * walks the object tree, gives each object an index with parents before children, and notes where
 * its field values lie in the JSON; the second compiles those values once all ids of the file are
 * known. The notes point into the JSON document, so it has to outlive both passes. Problems go to
 * the CompileContext instead of stopping the walk, and a definition comes back only when the
 * context holds no error.
 */
#include "runtime/Template.h"

#include <algorithm>

#include "runtime/Assets.h"
#include "runtime/Codec.h"
#include "runtime/Log.h"
#include "runtime/ProjectSettings.h"

namespace qr {

// The found definition is kept, so later calls cost nothing. A null result is not remembered: the
// next call asks the asset database again. Without a database or a name, the reference returns
// what it was made with.
std::shared_ptr<const TemplateDef> TemplateRef::Def() const {
  if (def_ || !assets_ || name_.empty()) return def_;
  std::vector<std::string> errors;
  def_ = assets_->GetTemplate(name_, errors);
  assets_->LogErrors(errors);
  return def_;
}

namespace {

const DataFileKind kSceneFile{"a scene file", kSceneFormatMin, kSceneFormatMax};
const DataFileKind kTemplateFile{"a template file", kSceneFormatMin, kSceneFormatMax};

// Where an object may stand and how big it may be: far beyond any level, still well inside what the physics and the
// drawing compute with in single precision.
constexpr double kMaxCoordinate = 1e6;
constexpr double kMaxScale = 1e4;

// Extends a JSON path for error messages. Keys are cut so that an overlong one cannot swamp the
// log: a key of 70 characters shows its first 64 and "...", one of exactly 64 is shown whole.
std::string Child(const std::string& path, std::string_view key) {
  return path + "." + std::string(key.substr(0, 64)) + (key.size() > 64 ? "..." : "");
}

// What the second pass needs to compile a component. The pointer is not owned; it refers into the
// document given to CompileDataFile.
struct PendingComponent {
  const Json* fields;
  std::string path;
};
// The second pass's notes for one object; a null pointer means that the file gave no such key, or
// that it was refused.
struct PendingObject {
  std::vector<PendingComponent> components;
  const Json* set = nullptr;       // the instance root's field changes
  const Json* override = nullptr;  // the inner objects' changes
  std::string path;
};

// Serves one file: Object is called for each root in turn, then Fields once.
class Compiler {
 public:
  Compiler(CompileContext& ctx, TemplateDef& def, int format) : ctx_(ctx), def_(def), format_(format) {}

  // Adds the object, then its children depth first, so a parent's index is lower than its
  // children's. A root with children A and B, where A has a child C, gives root 0, A 1, C 2, B 3.
  // Something that is not a JSON object is reported and takes no index.
  void Object(const Json& j, const std::string& path, int parent) {
    if (!j.is_object()) {
      ctx_.Error(path, "expected an object definition, got " + JsonTypeName(j));
      return;
    }
    // Objects are named by index across calls, because adding children can move the vector's
    // storage and leave references dangling.
    int index = static_cast<int>(def_.objects.size());
    def_.objects.emplace_back();
    pending_.emplace_back();
    pending_.back().path = path;
    def_.objects.back().parent = parent;

    CheckKeys(j,
              {"id", "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children",
               "instance", "set", "override"},
              path, "an object", ctx_);

    if (auto it = j.find("id"); it != j.end()) {
      if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
        ctx_.Error(path + ".id", "expected a non-empty string");
      } else {
        def_.objects[index].id = it->get<std::string>();
        // emplace keeps the first holder of an id; a second one is reported and does not replace
        // it.
        if (!ctx_.ids.emplace(def_.objects[index].id, index).second)
          ctx_.Error(path + ".id", "duplicate object id " + Quote(def_.objects[index].id));
      }
    }
    // Valid only until the next object is added, so it must not be used after the children below
    // are compiled.
    ObjectDef& od = def_.objects[index];
    Keys(j, path, od);
    // hasName stays false for this fallback, so an instance that gives no name still counts as
    // keeping its template's.
    if (!od.hasName) od.name = od.id.empty() ? "GameObject" : od.id;

    if (auto it = j.find("instance"); it != j.end()) {
      Instance(*it, j, path, index);
    } else {
      if (j.contains("set")) ctx_.Error(path + ".set", "\"set\" belongs to instances of templates");
      if (j.contains("override")) ctx_.Error(path + ".override", "\"override\" belongs to instances of templates");
      if (auto c = j.find("components"); c != j.end()) {
        if (!c->is_array()) {
          ctx_.Error(path + ".components", "expected an array, got " + JsonTypeName(*c));
        } else {
          for (size_t i = 0; i < c->size(); ++i)
            Component((*c)[i], path + ".components[" + std::to_string(i) + "]", index);
        }
      }
    }

    // Instances may have children too: they become objects of this file under the instance's
    // index, not changes to the template.
    if (auto kids = j.find("children"); kids != j.end()) {
      if (!kids->is_array()) {
        ctx_.Error(path + ".children", "expected an array, got " + JsonTypeName(*kids));
      } else {
        for (size_t i = 0; i < kids->size(); ++i)
          Object((*kids)[i], path + ".children[" + std::to_string(i) + "]", index);
      }
    }
  }

  // Second pass: every id of the file is known, so references can be checked.
  void Fields() {
    ctx_.defs = &def_.objects;
    for (size_t i = 0; i < def_.objects.size(); ++i) {
      ObjectDef& od = def_.objects[i];
      PendingObject& po = pending_[i];
      // The two component lists match index for index because Component appends to both or to
      // neither.
      for (size_t k = 0; k < od.components.size(); ++k) {
        ComponentDef& cd = od.components[k];
        const PendingComponent& pc = po.components[k];
        for (auto& [key, value] : pc.fields->items()) {
          if (key == "type" || key == "enabled" || IsCommentKey(key)) continue;
          CompileField(*cd.type, key, value, Child(pc.path, key), cd.values);
        }
        // Only the key's presence is tested here; a required field with a bad value is reported by
        // CompileField instead.
        for (const FieldInfo& f : cd.type->fields)
          if (f.rules.required && !pc.fields->contains(f.name))
            ctx_.Error(pc.path, "missing \"" + f.name + "\" (" + cd.type->name + " needs it)");
      }
      // Also null when the template failed to load. That was reported in the first pass, and
      // without its objects there is nothing to check the changes against.
      if (!od.instanceOf) continue;
      if (po.set) Set(od, 0, *po.set, po.path + ".set");
      if (po.override) Override(od, *po.override, po.path + ".override");
    }
  }

 private:
  // Reads the plain keys for both whole objects and the changes to inner objects. Each has flag
  // records that the key was given, even when its value is refused; the value then keeps its
  // default and the logged error makes the whole file fail.
  void Keys(const Json& j, const std::string& path, ObjectKeys& keys) {
    if (auto it = j.find("name"); it != j.end()) {
      keys.hasName = true;
      if (it->is_string()) keys.name = it->get<std::string>();
      else ctx_.Error(path + ".name", "expected a string, got " + JsonTypeName(*it));
    }
    if (auto it = j.find("tag"); it != j.end()) {
      keys.hasTag = true;
      if (!it->is_string()) {
        ctx_.Error(path + ".tag", "expected a string, got " + JsonTypeName(*it));
      } else {
        keys.tag = it->get<std::string>();
        // Without project settings there is no tag list, so any string passes as a tag. A layer
        // name, by contrast, cannot be resolved then and is refused below.
        const auto* project = ctx_.project();
        if (project && std::find(project->tags.begin(), project->tags.end(), keys.tag) == project->tags.end())
          ctx_.Error(path + ".tag", "unknown tag " + Quote(keys.tag) + " (tags are listed in project.json)");
      }
    }
    if (auto it = j.find("layer"); it != j.end()) {
      keys.hasLayer = true;
      const Json& l = *it;
      int64_t layer = -1;
      // Unsigned numbers above 31 become -1 before the signed conversion. So 40 turns into -1, -3
      // stays -3, and both fail the range check; a fraction such as 2.5 is no integer and keeps
      // the initial -1.
      if (l.is_number_integer()) layer = l.is_number_unsigned() && l.get<uint64_t>() > 31 ? -1 : l.get<int64_t>();
      else if (l.is_string() && ctx_.project()) layer = ctx_.project()->LayerIndex(l.get<std::string>());
      if (layer < 0 || layer > 31)
        ctx_.Error(path + ".layer", "expected a layer name from project.json or 0..31, got " + JsonTypeName(l));
      else keys.layer = static_cast<int>(layer);
    }
    if (auto it = j.find("active"); it != j.end()) {
      keys.hasActive = true;
      if (it->is_boolean()) keys.active = it->get<bool>();
      else ctx_.Error(path + ".active", "expected true or false, got " + JsonTypeName(*it));
    }
    FieldRules coordinate;
    coordinate.min = -kMaxCoordinate;
    coordinate.max = kMaxCoordinate;
    if (auto it = j.find("position"); it != j.end()) {
      keys.hasPosition = true;
      float v[3] = {0, 0, 0};
      if (DecodeVector(*it, 2, 3, v, path + ".position", ctx_, coordinate)) keys.position = {v[0], v[1], v[2]};
    }
    if (auto it = j.find("rotation"); it != j.end()) {
      keys.hasRotation = true;
      double v = 0;
      if (it->is_number()) {
        if (CheckNumber(*it, -kMaxCoordinate, kMaxCoordinate, false, FieldRules{}, path + ".rotation", ctx_, v))
          keys.rotation = static_cast<float>(v);
      } else {
        ctx_.Error(path + ".rotation", "expected degrees about z, got " + JsonTypeName(*it));
      }
    }
    if (auto it = j.find("scale"); it != j.end()) {
      keys.hasScale = true;
      FieldRules scale;
      scale.min = -kMaxScale;
      scale.max = kMaxScale;
      // Starts at 1, not 0, so that an axis the decoder leaves alone keeps its size. Negative
      // values are within the limits above.
      float v[3] = {1, 1, 1};
      if (DecodeVector(*it, 2, 3, v, path + ".scale", ctx_, scale)) keys.scale = {v[0], v[1], v[2]};
    }
  }

  // Accepts a bare template name or an object with a "template" string. A failed lookup does not
  // end the method, so the other keys are still checked in the same run.
  void Instance(const Json& inst, const Json& j, const std::string& path, int index) {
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
      // Reported only when the lookup gave no reason of its own, to avoid two messages for one
      // failure.
      if (!t && errors.empty())
        ctx_.Error(path + ".instance", "the reference points nowhere: no template " + Quote(name));
      def_.objects[index].instanceOf = t;
    }
    if (j.contains("components"))
      ctx_.Error(path + ".components", "an instance takes no components; use \"set\" to change its root's fields");
    if (auto s = j.find("set"); s != j.end()) pending_[index].set = &*s;
    if (auto o = j.find("override"); o != j.end()) {
      if (format_ < 2)
        ctx_.Error(path + ".override", "\"override\" needs format 2 (this file says format " +
                                           std::to_string(format_) + ")");
      else pending_[index].override = &*o;
    }
  }

  void Component(const Json& j, const std::string& path, int object) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
      ctx_.Error(path, "expected a component {\"type\": \"TypeName\", ...}");
      return;
    }
    const std::string& typeName = j["type"].get_ref<const std::string&>();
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
    if (auto it = j.find("enabled"); it != j.end()) {
      if (it->is_boolean()) cd.enabled = it->get<bool>();
      else ctx_.Error(path + ".enabled", "expected true or false");
    }
    // Both lists grow together, after the last early return; Fields relies on it to pair them by
    // index.
    def_.objects[object].components.push_back(std::move(cd));
    pending_[object].components.push_back({&j, path});
  }

  // Appends a value only when it compiled, so the output can hold fewer entries than the file has
  // keys. Entries name their field by index, not by position in the list.
  void CompileField(const TypeInfo& type, const std::string& key, const Json& value, const std::string& path,
                    std::vector<FieldValue>& out) {
    int index = type.FieldIndex(key);
    if (index < 0) {
      ctx_.Error(path, "unknown field of " + type.name);
      return;
    }
    const FieldInfo& field = type.fields[static_cast<size_t>(index)];
    FieldValue fv;
    fv.field = index;
    if (CompileValue(*field.codec, value, path, ctx_, field.rules, fv.value)) out.push_back(std::move(fv));
  }

  // Finds the object that really holds the components. An instance has none of its own, so the
  // chain is followed through each template's root: if A's root instances B and B's root instances
  // C, the answer is C's root.
  static const ObjectDef& RootOf(const ObjectDef& od) {
    const ObjectDef* root = &od;
    while (root->instanceOf && !root->instanceOf->objects.empty()) root = &root->instanceOf->objects[0];
    return *root;
  }

  // {"ComponentType": {"field": value}} for the object at `inner` of the instanced template.
  void Set(ObjectDef& od, int inner, const Json& set, const std::string& path) {
    if (!set.is_object()) {
      ctx_.Error(path, "expected {\"ComponentType\": {\"field\": value}}, got " + JsonTypeName(set));
      return;
    }
    // Fields passes 0 for the template's root, Override an index taken from the template's ids.
    const ObjectDef& target = RootOf(od.instanceOf->objects[static_cast<size_t>(inner)]);
    for (auto& [typeName, fields] : set.items()) {
      if (IsCommentKey(typeName)) continue;
      int found = -1;
      // When the object has several components of one type, the first takes the changes.
      for (size_t k = 0; k < target.components.size(); ++k)
        if (target.components[k].type->name == typeName) {
          found = static_cast<int>(k);
          break;
        }
      if (found < 0) {
        ctx_.Error(Child(path, typeName), inner == 0 ? "the template's root has no " + typeName
                                                     : "that object of the template has no " + typeName);
        continue;
      }
      if (!fields.is_object()) {
        ctx_.Error(Child(path, typeName), "expected an object of fields");
        continue;
      }
      // The two indexes count in different places: object in the template instanced directly,
      // component in the list of the object that RootOf found. Changing the second component of
      // inner object 3 gives object 3, component 1, even if object 3 is itself an instance.
      ObjectDef::Override ov;
      ov.object = inner;
      ov.component = found;
      for (auto& [key, value] : fields.items())
        if (!IsCommentKey(key))
          CompileField(*target.components[static_cast<size_t>(found)].type, key, value,
                       Child(Child(path, typeName), key), ov.values);
      od.overrides.push_back(std::move(ov));
    }
  }

  // {"innerId": {"position": ..., "active": ..., "set": {...}}} for objects inside the instanced template.
  void Override(ObjectDef& od, const Json& override, const std::string& path) {
    if (!override.is_object()) {
      ctx_.Error(path, "expected {\"id of an object in the template\": {...}}, got " + JsonTypeName(override));
      return;
    }
    const TemplateDef& t = *od.instanceOf;
    for (auto& [id, change] : override.items()) {
      if (IsCommentKey(id)) continue;
      std::string p = Child(path, id);
      auto it = t.ids.find(id);
      if (it == t.ids.end()) {
        ctx_.Error(p, "the template " + Quote(t.name) + " has no object with id " + Quote(id));
        continue;
      }
      if (!change.is_object()) {
        ctx_.Error(p, "expected an object of changes, got " + JsonTypeName(change));
        continue;
      }
      CheckKeys(change, {"name", "tag", "layer", "active", "position", "rotation", "scale", "set"}, p,
                "an object's changes", ctx_);
      // The root's keys and fields have one place only, the instance itself, so innerKeys never
      // holds index 0.
      if (it->second == 0) {
        ctx_.Error(p, "that is the template's root: change it on the instance itself");
        continue;
      }
      ObjectDef::InnerKeys inner;
      inner.object = it->second;
      Keys(change, p, inner.keys);
      od.innerKeys.push_back(std::move(inner));
      if (auto s = change.find("set"); s != change.end()) Set(od, it->second, *s, p + ".set");
    }
  }

  CompileContext& ctx_;
  TemplateDef& def_;
  int format_;
  // Parallel to def_.objects: entry i holds the notes for object i.
  std::vector<PendingObject> pending_;
};

}  // namespace

// Returns null on any error. The context should serve this one file, since its ids are copied into
// the result and errors it already holds count as well.
std::shared_ptr<TemplateDef> CompileDataFile(const Json& doc, bool isTemplate, const std::string& name,
                                             CompileContext& ctx) {
  int format = 0;
  // Nothing else is checked after a bad format, because the number decides which keys are allowed.
  if (!CheckDataFormat(doc, isTemplate ? kTemplateFile : kSceneFile, ctx, format)) return nullptr;
  auto def = std::make_shared<TemplateDef>();
  def->name = name;
  def->file = ctx.file();
  const char* body = isTemplate ? "root" : "objects";
  for (auto& [k, v] : doc.items())
    if (k != "format" && k != body && !IsCommentKey(k))
      ctx.Error(Child("$", k), std::string("unknown key of a ") + (isTemplate ? "template" : "scene") + " file");

  Compiler compiler(ctx, *def, format);
  if (isTemplate) {
    if (!doc.contains("root")) ctx.Error("$", "missing \"root\" (the template's root object)");
    else compiler.Object(doc["root"], "$.root", -1);
  } else {
    if (!doc.contains("objects") || !doc["objects"].is_array()) {
      ctx.Error("$", "missing \"objects\" (an array of the scene's root objects)");
    } else {
      const Json& objs = doc["objects"];
      for (size_t i = 0; i < objs.size(); ++i) compiler.Object(objs[i], "$.objects[" + std::to_string(i) + "]", -1);
    }
  }
  // Fields are checked even after structural errors, so that one run lists every problem of the file.
  compiler.Fields();
  if (!ctx.ok()) return nullptr;
  // Copied only on success; instances in other files find inner objects by these ids.
  def->ids = ctx.ids;
  return def;
}

std::shared_ptr<TemplateDef> CompileDataText(std::string_view text, bool isTemplate, const std::string& name,
                                             CompileContext& ctx) {
  Json doc;
  std::string reason;
  if (!ParseJsonText(text, doc, reason)) {
    ctx.Error("$", reason);
    return nullptr;
  }
  ctx.SetSource(text);
  // doc lives until this call returns, which covers the compiler's pointers into it; the finished
  // definition is built without them.
  return CompileDataFile(doc, isTemplate, name, ctx);
}

}  // namespace qr
