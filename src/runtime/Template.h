#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/Math.h"
#include "runtime/Registry.h"

namespace qr {

struct TemplateDef;

struct ComponentDef {
  const TypeInfo* type = nullptr;
  bool enabled = true;
  std::vector<ComponentSetter> setters;
};

// One object of a compiled scene or template. Either a plain object with components, or an instance of another
// template (with overrides of its root's fields).
struct ObjectDef {
  std::string id;
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vector3 position;
  float rotation = 0;  // degrees about z
  Vector3 scale{1, 1, 1};
  bool hasPosition = false, hasRotation = false, hasScale = false, hasName = false, hasTag = false,
       hasLayer = false, hasActive = false;
  int parent = -1;  // index into the same definition, -1 for a root
  std::vector<ComponentDef> components;

  std::shared_ptr<const TemplateDef> instanceOf;
  struct Override {
    int component = 0;  // index into the instanced template root's components
    std::vector<ComponentSetter> setters;
  };
  std::vector<Override> overrides;
};

// A compiled scene or template: objects in file order, parents before children. Compiled once; instantiated any
// number of times without touching JSON again.
struct TemplateDef {
  std::string name;
  std::string file;
  std::vector<ObjectDef> objects;  // a template has exactly one root, objects[0]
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

// Compiles a scene file ({"format":1,"objects":[...]}) or a template file ({"format":1,"root":{...}}).
std::shared_ptr<TemplateDef> CompileDataFile(const json& doc, bool isTemplate, const std::string& name,
                                             CompileContext& ctx);
// Parses then compiles; JSON syntax errors are reported with line and column.
std::shared_ptr<TemplateDef> CompileDataText(std::string_view text, bool isTemplate, const std::string& name,
                                             CompileContext& ctx);

}  // namespace qr
