#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/Math.h"
#include "runtime/Registry.h"

namespace qr {

struct TemplateDef;

// One authored field value of a component: the field (by index in its type) and the value read for it.
struct FieldValue {
  int field = 0;
  CompiledValue value;
};

struct ComponentDef {
  const TypeInfo* type = nullptr;
  bool enabled = true;
  std::vector<FieldValue> values;
};

// The plain keys of an object: where it is, what it is called, whether it starts active. An instance of a
// template keeps its template's values for every key the file does not give.
struct ObjectKeys {
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vector3 position;
  float rotation = 0;  // degrees about z
  Vector3 scale{1, 1, 1};
  bool hasPosition = false, hasRotation = false, hasScale = false, hasName = false, hasTag = false,
       hasLayer = false, hasActive = false;
};

// One object of a compiled scene or template. Either a plain object with components, or an instance of another
// template, with changes to the fields of its objects' components and to the keys of its inner objects.
struct ObjectDef : ObjectKeys {
  std::string id;
  int parent = -1;  // index into the same definition, -1 for a root
  std::vector<ComponentDef> components;

  std::shared_ptr<const TemplateDef> instanceOf;
  struct Override {
    int object = 0;     // index of the changed object in the instanced template (0: its root)
    int component = 0;  // index among that object's components (of the root of the template it instances, if any)
    std::vector<FieldValue> values;
  };
  std::vector<Override> overrides;
  struct InnerKeys {
    int object = 0;  // index in the instanced template, never 0 (the instance's own keys are the root's)
    ObjectKeys keys;
  };
  std::vector<InnerKeys> innerKeys;
};

// A compiled scene or template: objects in file order, parents before children. Compiled once; instantiated any
// number of times without touching JSON again.
struct TemplateDef {
  std::string name;
  std::string file;
  std::vector<ObjectDef> objects;  // a template has exactly one root, objects[0]
  std::unordered_map<std::string, int> ids;  // object id -> index, for files that instance this one
};

// A reference to a template by name, resolved to its compiled definition when first used.
class TemplateRef {
 public:
  TemplateRef() = default;
  TemplateRef(AssetDb* assets, std::string name) : assets_(assets), name_(std::move(name)) {}
  explicit TemplateRef(std::shared_ptr<const TemplateDef> def) : def_(std::move(def)) {
    if (def_) name_ = def_->name;
  }

  const std::string& name() const { return name_; }
  explicit operator bool() const { return !name_.empty() || def_; }
  // The compiled definition; none (with the load errors logged once) when the template does not compile.
  std::shared_ptr<const TemplateDef> Def() const;

 private:
  AssetDb* assets_ = nullptr;
  std::string name_;
  mutable std::shared_ptr<const TemplateDef> def_;
};

// The scene and template file formats this build reads: 1, and 2, which adds changes to the inner objects of an
// instanced template ("override"); see docs/data-format.md.
inline constexpr int kSceneFormatMin = 1, kSceneFormatMax = 2;

// Compiles a scene file ({"format":1,"objects":[...]}) or a template file ({"format":1,"root":{...}}).
std::shared_ptr<TemplateDef> CompileDataFile(const Json& doc, bool isTemplate, const std::string& name,
                                             CompileContext& ctx);
// Parses then compiles; JSON syntax errors are reported with line and column.
std::shared_ptr<TemplateDef> CompileDataText(std::string_view text, bool isTemplate, const std::string& name,
                                             CompileContext& ctx);

}  // namespace qr
