#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Component.h"

namespace qr {

using json = nlohmann::json;

class AssetDb;
class Engine;
class GameObject;
class ProjectSettings;
class Registry;
struct ObjectDef;
struct TypeInfo;

// What a compiled field needs while a scene or template is being instantiated: the new objects, by their index in
// the definition, so that references inside a template point at the new copies.
struct InstanceContext {
  std::vector<GameObject*> objects;
  Engine* engine = nullptr;
};

// State of one data file being compiled: where errors go and what the file's object ids name.
class CompileContext {
 public:
  CompileContext(std::string file, Registry& registry, AssetDb* assets, const ProjectSettings* project)
      : file_(std::move(file)), registry_(registry), assets_(assets), project_(project) {}

  const std::string& file() const { return file_; }
  Registry& registry() const { return registry_; }
  AssetDb* assets() const { return assets_; }
  const ProjectSettings* project() const { return project_; }

  // One error line: "<file>: <json path>: <reason>".
  void Error(const std::string& path, const std::string& reason);
  const std::vector<std::string>& errors() const { return errors_; }
  bool ok() const { return errors_.empty(); }

  // Object ids of the file being compiled -> index of the object definition.
  std::unordered_map<std::string, int> ids;
  const std::vector<ObjectDef>* defs = nullptr;

 private:
  std::string file_;
  Registry& registry_;
  AssetDb* assets_;
  const ProjectSettings* project_;
  std::vector<std::string> errors_;
};

template <class T>
using Producer = std::function<T(const InstanceContext&)>;

// Codec<T>::Compile(json, path, ctx, out) checks a JSON value against T and produces a function that makes the
// value for each instance. It reports every problem through ctx and returns false if there was one.
template <class T, class Enable = void>
struct Codec;

std::string JsonTypeName(const json& j);
// Parses a data file's text. On a syntax error returns false with the reason, naming line and column
// ("malformed JSON at line 3, column 7: syntax error ...").
bool ParseJsonText(std::string_view text, json& out, std::string& reason);
std::string Quote(std::string_view s);

// ---- enumerations and records -------------------------------------------------------------------------------

template <class E>
struct EnumTable {
  static inline std::string name;
  static inline std::vector<std::pair<std::string, E>> values;
  static bool Registered() { return !values.empty(); }
  static const char* NameOf(E v) {
    for (auto& [n, e] : values)
      if (e == v) return n.c_str();
    return "?";
  }
};

template <class R>
struct RecordTable {
  using Setter = std::function<void(R&, const InstanceContext&)>;
  struct Field {
    std::string name;
    std::function<bool(const json&, const std::string&, CompileContext&, Setter&)> compile;
  };
  static inline std::string name;
  static inline bool registered = false;
  static inline std::vector<Field> fields;
};

template <class R>
class RecordBuilder {
 public:
  template <class M>
  RecordBuilder& Field(std::string name, M R::*member) {
    RecordTable<R>::fields.push_back(
        {std::move(name), [member](const json& j, const std::string& path, CompileContext& ctx,
                                   typename RecordTable<R>::Setter& out) {
           Producer<M> make;
           if (!Codec<M>::Compile(j, path, ctx, make)) return false;
           out = [member, make](R& r, const InstanceContext& ic) { r.*member = make(ic); };
           return true;
         }});
    return *this;
  }
};

// ---- component types ------------------------------------------------------------------------------------------

using ComponentSetter = std::function<void(Component&, const InstanceContext&)>;

struct FieldInfo {
  std::string name;
  std::function<bool(const json&, const std::string&, CompileContext&, ComponentSetter&)> compile;
};

// The argument an operation takes when data calls it (a button's click binding, an animation event).
enum class ArgKind { None, Int, Float, Bool, String };
using OpArg = std::variant<std::monostate, int, float, bool, std::string>;

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const OpArg&)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index cpp = typeid(void);
  // Start order among the components of a freshly loaded scene: lower starts first (see Component).
  int order = 0;
  std::function<std::shared_ptr<Component>()> factory;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  std::function<bool(const Component*)> isInstance;
  // Which pointer calls the type overrides, one bit each in the order Component declares them (enter, exit, down,
  // up, click, begin-drag, drag, end-drag, drop): the event system passes an event up to the parent object when no
  // component of the hit object handles it. Unknown = all.
  unsigned pointerHandlers = ~0u;

  const FieldInfo* FindField(std::string_view n) const;
  const OperationInfo* FindOperation(std::string_view n) const;
  // A default-made instance kept for type tests at load time; constructors of components must have no effects.
  Component* Prototype() const;

 private:
  mutable std::shared_ptr<Component> prototype_;
};

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M, class B>
  TypeBuilder& Field(std::string name, M B::*member) {
    static_assert(std::is_base_of_v<B, C>, "the field must belong to the type or a base of it");
    info_.fields.push_back({std::move(name), [member](const json& j, const std::string& path, CompileContext& ctx,
                                                      ComponentSetter& out) {
                              Producer<M> make;
                              if (!Codec<M>::Compile(j, path, ctx, make)) return false;
                              out = [member, make](Component& c, const InstanceContext& ic) {
                                static_cast<C&>(c).*member = make(ic);
                              };
                              return true;
                            }});
    return *this;
  }

  // A field set through a setter function instead of a member (for values with side effects or conversions).
  template <class M>
  TypeBuilder& Property(std::string name, void (C::*setter)(M)) {
    using V = std::decay_t<M>;
    info_.fields.push_back({std::move(name), [setter](const json& j, const std::string& path, CompileContext& ctx,
                                                      ComponentSetter& out) {
                              Producer<V> make;
                              if (!Codec<V>::Compile(j, path, ctx, make)) return false;
                              out = [setter, make](Component& c, const InstanceContext& ic) {
                                (static_cast<C&>(c).*setter)(make(ic));
                              };
                              return true;
                            }});
    return *this;
  }

  template <class B>
  TypeBuilder& Operation(std::string name, void (B::*fn)()) {
    info_.operations.push_back(
        {std::move(name), ArgKind::None, [fn](Component& c, const OpArg&) { (static_cast<C&>(c).*fn)(); }});
    return *this;
  }
  template <class B, class A>
  TypeBuilder& Operation(std::string name, void (B::*fn)(A)) {
    using V = std::decay_t<A>;
    ArgKind kind = std::is_same_v<V, int>     ? ArgKind::Int
                   : std::is_same_v<V, float> ? ArgKind::Float
                   : std::is_same_v<V, bool>  ? ArgKind::Bool
                                              : ArgKind::String;
    static_assert(std::is_same_v<V, int> || std::is_same_v<V, float> || std::is_same_v<V, bool> ||
                      std::is_same_v<V, std::string>,
                  "operations called from data take nothing, an int, a float, a bool or a string");
    info_.operations.push_back({std::move(name), kind, [fn](Component& c, const OpArg& a) {
                                  if (auto* v = std::get_if<V>(&a)) (static_cast<C&>(c).*fn)(*v);
                                }});
    return *this;
  }

  // Takes over the fields and operations of an already registered base type.
  template <class B>
  TypeBuilder& Base();

  TypeBuilder& Order(int order) {
    info_.order = order;
    return *this;
  }

 private:
  TypeInfo& info_;
};

// Maps data names to component types, their authored fields and the operations data may call. Filled by explicit
// registration calls at start-up (self-registration from static initialisers is dropped by the linker when the
// code sits in a static library).
class Registry {
 public:
  // The registry the executable and the tests use; RegisterAllTypes fills it.
  static Registry& Global();

  template <class C>
  TypeBuilder<C> Component(std::string name) {
    static_assert(std::is_base_of_v<qr::Component, C>);
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->cpp = typeid(C);
    if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>) {
      info->factory = [] { return std::make_shared<C>(); };
    }
    info->isInstance = [](const qr::Component* c) { return dynamic_cast<const C*>(c) != nullptr; };
    info->pointerHandlers = PointerHandlersOf<C>();
    TypeInfo& ref = *info;
    byCpp_[typeid(C)] = &ref;
    byName_[name] = std::move(info);
    return TypeBuilder<C>(ref);
  }

  template <class R>
  RecordBuilder<R> Record(std::string name) {
    RecordTable<R>::name = std::move(name);
    RecordTable<R>::registered = true;
    RecordTable<R>::fields.clear();
    return RecordBuilder<R>();
  }

  template <class E>
  void Enum(std::string name, std::vector<std::pair<std::string, E>> values) {
    EnumTable<E>::name = std::move(name);
    EnumTable<E>::values = std::move(values);
  }

  // &C::f names the class that last declared f: still Component's own when C does not override it.
  template <class C>
  static constexpr unsigned PointerHandlersOf() {
    using Fn = void (qr::Component::*)(PointerEventData&);
    unsigned bits = 0;
    bits |= std::is_same_v<decltype(&C::OnPointerEnter), Fn> ? 0u : 1u << 0;
    bits |= std::is_same_v<decltype(&C::OnPointerExit), Fn> ? 0u : 1u << 1;
    bits |= std::is_same_v<decltype(&C::OnPointerDown), Fn> ? 0u : 1u << 2;
    bits |= std::is_same_v<decltype(&C::OnPointerUp), Fn> ? 0u : 1u << 3;
    bits |= std::is_same_v<decltype(&C::OnPointerClick), Fn> ? 0u : 1u << 4;
    bits |= std::is_same_v<decltype(&C::OnBeginDrag), Fn> ? 0u : 1u << 5;
    bits |= std::is_same_v<decltype(&C::OnDrag), Fn> ? 0u : 1u << 6;
    bits |= std::is_same_v<decltype(&C::OnEndDrag), Fn> ? 0u : 1u << 7;
    bits |= std::is_same_v<decltype(&C::OnDrop), Fn> ? 0u : 1u << 8;
    return bits;
  }

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index cpp) const;
  template <class C>
  const TypeInfo* Find() const {
    return Find(std::type_index(typeid(C)));
  }
  std::vector<const TypeInfo*> Types() const;

  // Makes a component of a registered type by name, with its TypeInfo attached; none for an unknown name.
  std::shared_ptr<qr::Component> Create(std::string_view name) const;

 private:
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byCpp_;
};

template <class C>
template <class B>
TypeBuilder<C>& TypeBuilder<C>::Base() {
  static_assert(std::is_base_of_v<B, C>);
  const TypeInfo* base = Registry::Global().Find<B>();
  if (base) {
    // Base fields write through the base's own setters, which cast to B: valid since every C is a B.
    info_.fields.insert(info_.fields.begin(), base->fields.begin(), base->fields.end());
    info_.operations.insert(info_.operations.begin(), base->operations.begin(), base->operations.end());
  }
  return *this;
}

// Calls an operation on a component with an argument decoded from data.
void CallOperation(Component& target, const OperationInfo& op, const OpArg& arg);
bool DecodeOpArg(const json& j, ArgKind kind, OpArg& out);

}  // namespace qr
