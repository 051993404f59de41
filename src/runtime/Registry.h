#pragma once

// The registry: data names -> component types, records and enumerations, their authored fields and the operations
// data may call. Registration files include only this header; the JSON reader behind it lives in Codec.cpp and
// DataReader.cpp, so nothing here pulls in the JSON library.
//
// Every binding is plain data: a field is its name, the codec of its value type (one per type, shared by every
// field of that type), its rules, and a pointer to the member or setter kept as bytes with one small thunk per
// class and member type to reach it. No closures are made per field.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "runtime/Component.h"

namespace qr {

// Data files are read in file order (errors come in the order an author reads them, and the formatter keeps it).
using Json = nlohmann::ordered_json;

// A text quoted for an error line: cut to a readable length at a character boundary, control bytes shown as \xNN.
std::string Quote(std::string_view s);

class AssetDb;
class Engine;
class GameObject;
class ProjectSettings;
class Registry;
struct FieldInfo;
struct ObjectDef;
struct TypeInfo;
struct ValueCodec;

// What a compiled field needs while a scene or template is being instantiated: the new objects, by their index in
// the definition, so that references inside a template point at the new copies.
struct InstanceContext {
  std::vector<GameObject*> objects;
  Engine* engine = nullptr;
};

// State of one data file being read: where errors go and what the file's object ids name.
class CompileContext {
 public:
  CompileContext(std::string file, const Registry& registry, AssetDb* assets, const ProjectSettings* project)
      : file_(std::move(file)), registry_(registry), assets_(assets), project_(project) {}

  const std::string& file() const { return file_; }
  const Registry& registry() const { return registry_; }
  AssetDb* assets() const { return assets_; }
  const ProjectSettings* project() const { return project_; }

  // One error line: "<file>: <json path>: <reason>", with " (line N)" when the file's text is known.
  void Error(const std::string& path, const std::string& reason);
  const std::vector<std::string>& errors() const { return errors_; }
  bool ok() const { return errors_.empty(); }
  // The text the document was parsed from, for line numbers in error lines (optional).
  void SetSource(std::string_view text) { source_ = text; }

  // Object ids of the file being compiled -> index of the object definition.
  std::unordered_map<std::string, int> ids;
  const std::vector<ObjectDef>* defs = nullptr;

 private:
  std::string file_;
  const Registry& registry_;
  AssetDb* assets_;
  const ProjectSettings* project_;
  std::string_view source_;
  std::vector<std::string> errors_;
};

// ---- rules a binding declares ------------------------------------------------------------------------------------

// Checks applied while a value is read. Number limits apply to every number inside the value (both parts of a
// vector, every element of a list); item limits to the outermost list or text. A type's own range (an int's, a
// float's) always applies as well.
struct FieldRules {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool minExclusive = false;
  size_t minItems = 0;
  size_t maxItems = std::numeric_limits<size_t>::max();
  bool required = false;

  bool HasNumberLimits() const {
    return min != -std::numeric_limits<double>::infinity() || max != std::numeric_limits<double>::infinity();
  }
  // "from 0 to 30", "greater than 0", "of at least 1": for error lines.
  std::string DescribeRange() const;
};

// ---- compiled values ---------------------------------------------------------------------------------------------

// A value checked at load and ready to be written into any number of instances. Scalars are kept as numbers,
// texts and assets as a shared constant; references keep the index of the object they name and resolve per
// instance.
struct CompiledValue {
  int64_t integer = 0;
  double number = 0;
  std::shared_ptr<const void> constant;
  int object = -1;
  std::string component;  // references: the component type data named (empty: any of the field's type)
  std::vector<CompiledValue> items;
  std::vector<std::string> keys;              // maps: the key of each item
  std::vector<const FieldInfo*> fieldsOf;     // records: the field of each item
};

// How one value type is read from data and written into an instance. One per type, made on first use.
struct ValueCodec {
  using CompileFn = bool (*)(const ValueCodec&, const Json&, const std::string& path, CompileContext&,
                             const FieldRules&, CompiledValue&);
  using AssignFn = void (*)(const ValueCodec&, void* dst, const CompiledValue&, const InstanceContext&);

  const char* what = "";  // "a number", "a text", ... for messages about this type
  CompileFn compile = nullptr;
  AssignFn assign = nullptr;
  const ValueCodec* element = nullptr;     // lists, maps, shared records
  std::type_index type = typeid(void);     // enumerations and records: registry key; assets: loader key
  double lowest = 0, highest = 0;          // numbers: the C++ type's range
  bool integral = false;
  bool (*isT)(const Component*) = nullptr;  // references to components or interfaces
  bool objectRef = false, transformRef = false;
  // Lists: the vector's size and elements.
  void (*resize)(void* vec, size_t n) = nullptr;
  void* (*at)(void* vec, size_t i) = nullptr;
  // Records held by shared_ptr: a new default record behind the pointer, returned for filling.
  void* (*emplace)(void* ptr) = nullptr;
  // Assets: wraps the loaded asset in the field's Asset<T>.
  std::shared_ptr<const void> (*wrapAsset)(std::shared_ptr<const void> loaded) = nullptr;
};

template <class T>
struct CodecFor;  // ::Get() -> const ValueCodec&; specialised by value kind below and by custom codecs
template <class T>
const ValueCodec& CodecOf() {
  return CodecFor<T>::Get();
}

// Reads `j` as a value of `codec`'s type. Reports every problem through ctx; false if there was one.
bool CompileValue(const ValueCodec& codec, const Json& j, const std::string& path, CompileContext& ctx,
                  const FieldRules& rules, CompiledValue& out);
inline void AssignValue(const ValueCodec& codec, void* dst, const CompiledValue& v, const InstanceContext& ic) {
  codec.assign(codec, dst, v, ic);
}

// ---- fields, operations, types -----------------------------------------------------------------------------------

// One authored field of a component or record.
struct FieldInfo {
  std::string name;
  const ValueCodec* codec = nullptr;
  FieldRules rules;
  // A member: its address in the owner. A property: its setter, given a value made from the compiled one.
  void* (*member)(void* owner, const unsigned char* pointer) = nullptr;
  void (*setter)(void* owner, const unsigned char* pointer, const FieldInfo&, const CompiledValue&,
                 const InstanceContext&) = nullptr;
  alignas(std::max_align_t) unsigned char pointer[2 * sizeof(void*)] = {};

  // Writes a compiled value into `owner` (the object the field was declared on, already cast to its class).
  void Assign(void* owner, const CompiledValue& v, const InstanceContext& ic) const {
    if (setter) setter(owner, pointer, *this, v, ic);
    else codec->assign(*codec, member(owner, pointer), v, ic);
  }
};

// The argument an operation takes when data calls it (a button's click binding, an animation event).
enum class ArgKind { None, Int, Float, Bool, String };
using OpArg = std::variant<std::monostate, int, float, bool, std::string>;

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  void (*thunk)(Component&, const unsigned char* fn, const OpArg&) = nullptr;
  alignas(std::max_align_t) unsigned char fn[2 * sizeof(void*)] = {};

  void Call(Component& target, const OpArg& a) const { thunk(target, fn, a); }
};

struct TypeInfo {
  std::string name;
  std::type_index cpp = typeid(void);
  // Start order among the components of a freshly loaded scene: lower starts first (see Component).
  int order = 0;
  std::shared_ptr<Component> (*factory)() = nullptr;
  bool (*isInstance)(const Component*) = nullptr;
  std::vector<FieldInfo> fields;
  // Component fields are written through the class that declared them: each field remembers which cast to use.
  std::vector<void* (*)(Component&)> fieldOwner;
  std::vector<OperationInfo> operations;
  // Which pointer calls the type overrides, one bit each in the order Component declares them (enter, exit, down,
  // up, click, begin-drag, drag, end-drag, drop): the event system passes an event up to the parent object when no
  // component of the hit object handles it. Unknown = all.
  unsigned pointerHandlers = ~0u;
  // Which of the per-step, trigger and visibility calls the type overrides (Component::callHandlers). Unknown = all.
  unsigned callHandlers = ~0u;

  const FieldInfo* FindField(std::string_view n) const;
  int FieldIndex(std::string_view n) const;
  const OperationInfo* FindOperation(std::string_view n) const;
  // A default-made instance kept for type tests at load time; constructors of components must have no effects.
  Component* Prototype() const;
  void AssignField(Component& c, int index, const CompiledValue& v, const InstanceContext& ic) const {
    fields[static_cast<size_t>(index)].Assign(fieldOwner[static_cast<size_t>(index)](c), v, ic);
  }

 private:
  mutable std::shared_ptr<Component> prototype_;
};

// A plain record read from data (an entry of a table, a whole settings file).
struct RecordInfo {
  std::string name;
  std::vector<FieldInfo> fields;
  void (*reset)(void* record) = nullptr;  // back to a default-made record

  const FieldInfo* FindField(std::string_view n) const;
};

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int64_t>> values;
  const char* NameOf(int64_t v) const;
};

namespace detail {

template <class Owner, class M>
void* MemberAt(void* owner, const unsigned char* pointer) {
  M Owner::*member;
  std::memcpy(&member, pointer, sizeof member);
  return &(static_cast<Owner*>(owner)->*member);
}

template <class Owner, class V, class Arg>
void CallSetter(void* owner, const unsigned char* pointer, const FieldInfo& f, const CompiledValue& v,
                const InstanceContext& ic) {
  void (Owner::*setter)(Arg);
  std::memcpy(&setter, pointer, sizeof setter);
  V value{};
  f.codec->assign(*f.codec, &value, v, ic);
  (static_cast<Owner*>(owner)->*setter)(std::move(value));
}

// The part of a component of class C that a field declared on B lives in (B may be C, a base, or a mix-in).
template <class C, class B>
void* AsOwner(Component& c) {
  return static_cast<B*>(&static_cast<C&>(c));
}

template <class C>
void CallNoArg(Component& c, const unsigned char* fn, const OpArg&) {
  void (C::*f)();
  std::memcpy(&f, fn, sizeof f);
  (static_cast<C&>(c).*f)();
}

template <class C, class A>
void CallWithArg(Component& c, const unsigned char* fn, const OpArg& a) {
  using V = std::decay_t<A>;
  void (C::*f)(A);
  std::memcpy(&f, fn, sizeof f);
  if (auto* v = std::get_if<V>(&a)) (static_cast<C&>(c).*f)(*v);
}

using MemberFn = void* (*)(void* owner, const unsigned char* pointer);
using SetterFn = void (*)(void* owner, const unsigned char* pointer, const FieldInfo&, const CompiledValue&,
                          const InstanceContext&);
using OperationFn = void (*)(Component&, const unsigned char* fn, const OpArg&);
// The non-template halves of the builders (Registry.cpp): a binding is data, so only the thunks above are made per
// type. A field or operation bound again (a derived type narrowing a base's) replaces the earlier binding.
void AddField(TypeInfo& info, std::string_view name, const ValueCodec& codec, MemberFn member, SetterFn setter,
              const void* pointer, size_t pointerSize, void* (*owner)(Component&));
void AddRecordField(RecordInfo& info, std::string_view name, const ValueCodec& codec, MemberFn member, const void* pointer,
                    size_t pointerSize);
void AddOperation(TypeInfo& info, std::string_view name, ArgKind arg, OperationFn thunk, const void* fn, size_t fnSize);

}  // namespace detail

// Chained rules for the field just bound: .Field("mass", &X::mass).Positive().
template <class Self>
class RuleSetter {
 public:
  Self& Range(double lo, double hi) { return Apply([&](FieldRules& r) { r.min = lo, r.max = hi; }); }
  Self& AtLeast(double lo) { return Apply([&](FieldRules& r) { r.min = lo; }); }
  Self& AtMost(double hi) { return Apply([&](FieldRules& r) { r.max = hi; }); }
  // Greater than 0: sizes, durations, counts that cannot be none.
  Self& Positive() { return Apply([](FieldRules& r) { r.min = 0, r.minExclusive = true; }); }
  Self& NotNegative() { return AtLeast(0); }
  Self& Items(size_t lo, size_t hi = std::numeric_limits<size_t>::max()) {
    return Apply([&](FieldRules& r) { r.minItems = lo, r.maxItems = hi; });
  }
  Self& NonEmpty() { return Apply([](FieldRules& r) { r.minItems = std::max<size_t>(r.minItems, 1); }); }
  Self& Required() { return Apply([](FieldRules& r) { r.required = true; }); }

 protected:
  virtual FieldInfo* LastField() = 0;
  ~RuleSetter() = default;

 private:
  template <class F>
  Self& Apply(F&& f) {
    if (FieldInfo* field = LastField()) f(field->rules);
    return static_cast<Self&>(*this);
  }
};

template <class R>
class RecordBuilder : public RuleSetter<RecordBuilder<R>> {
 public:
  explicit RecordBuilder(RecordInfo& info) : info_(info) {}

  template <class M, class B>
  RecordBuilder& Field(std::string_view name, M B::*member) {
    static_assert(std::is_base_of_v<B, R>, "the field must belong to the record or a base of it");
    M R::*own = member;
    detail::AddRecordField(info_, name, CodecOf<M>(), &detail::MemberAt<R, M>, &own, sizeof own);
    return *this;
  }

 protected:
  FieldInfo* LastField() override { return info_.fields.empty() ? nullptr : &info_.fields.back(); }

 private:
  RecordInfo& info_;
};

template <class C>
class TypeBuilder : public RuleSetter<TypeBuilder<C>> {
 public:
  TypeBuilder(Registry& registry, TypeInfo& info) : registry_(registry), info_(info) {}

  template <class M, class B>
  TypeBuilder& Field(std::string_view name, M B::*member) {
    static_assert(std::is_base_of_v<B, C>, "the field must belong to the type or a base of it");
    detail::AddField(info_, name, CodecOf<M>(), &detail::MemberAt<B, M>, nullptr, &member, sizeof member,
                     &detail::AsOwner<C, B>);
    return *this;
  }

  // A field set through a setter function instead of a member (for values with side effects or conversions).
  template <class M, class B>
  TypeBuilder& Property(std::string_view name, void (B::*setter)(M)) {
    static_assert(std::is_base_of_v<B, C>, "the setter must belong to the type or a base of it");
    using V = std::decay_t<M>;
    detail::AddField(info_, name, CodecOf<V>(), nullptr, &detail::CallSetter<B, V, M>, &setter,
                     sizeof setter, &detail::AsOwner<C, B>);
    return *this;
  }

  template <class B>
  TypeBuilder& Operation(std::string_view name, void (B::*fn)()) {
    static_assert(std::is_base_of_v<B, C>);
    detail::AddOperation(info_, name, ArgKind::None, &detail::CallNoArg<B>, &fn, sizeof fn);
    return *this;
  }
  template <class B, class A>
  TypeBuilder& Operation(std::string_view name, void (B::*fn)(A)) {
    static_assert(std::is_base_of_v<B, C>);
    using V = std::decay_t<A>;
    static_assert(std::is_same_v<V, int> || std::is_same_v<V, float> || std::is_same_v<V, bool> ||
                      std::is_same_v<V, std::string>,
                  "operations called from data take nothing, an int, a float, a bool or a string");
    constexpr ArgKind kind = std::is_same_v<V, int>     ? ArgKind::Int
                             : std::is_same_v<V, float> ? ArgKind::Float
                             : std::is_same_v<V, bool>  ? ArgKind::Bool
                                                        : ArgKind::String;
    detail::AddOperation(info_, name, kind, &detail::CallWithArg<B, A>, &fn, sizeof fn);
    return *this;
  }

  // Takes over the fields and operations of an already registered base type.
  template <class B>
  TypeBuilder& Base();

  TypeBuilder& Order(int order) {
    info_.order = order;
    return *this;
  }

 protected:
  FieldInfo* LastField() override { return info_.fields.empty() ? nullptr : &info_.fields.back(); }

 private:
  Registry& registry_;
  TypeInfo& info_;
};

// Where a loader's asset kind comes from; see AssetDb.
using AssetLoader = std::function<std::shared_ptr<const void>(AssetDb& db, const std::filesystem::path& file,
                                                              const std::string& rel, std::vector<std::string>& errors)>;
using AssetCheck = std::function<void(const void* asset, const std::string& rel, std::vector<std::string>& errors)>;
struct AssetFolder {
  std::string folder, extension;
  std::type_index type;
};

// Maps data names to component types, their authored fields and the operations data may call, and asset kinds to
// their loaders. Each engine has its own, filled once when the engine is made (see SetDefaultRegistrar) and read
// only afterwards: compiled data points into it.
class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // What fills a new engine's registry when its config names nothing else (the game's RegisterAllTypes). Set once
  // by the executable, the tests and the tools before they make an engine.
  using Registrar = void (*)(Registry&);
  static void SetDefaultRegistrar(Registrar registrar);
  static Registrar DefaultRegistrar();

  template <class C>
  TypeBuilder<C> Component(std::string_view name) {
    static_assert(std::is_base_of_v<qr::Component, C>);
    TypeInfo& info = NewType(name, typeid(C));
    if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>) {
      info.factory = [] { return std::shared_ptr<qr::Component>(std::make_shared<C>()); };
    }
    info.isInstance = [](const qr::Component* c) { return dynamic_cast<const C*>(c) != nullptr; };
    info.pointerHandlers = qr::PointerHandlersOf<C>();
    info.callHandlers = qr::CallHandlersOf<C>();
    return TypeBuilder<C>(*this, info);
  }

  template <class R>
  RecordBuilder<R> Record(std::string_view name) {
    RecordInfo& info = NewRecord(name, typeid(R));
    info.reset = [](void* r) { *static_cast<R*>(r) = R{}; };
    return RecordBuilder<R>(info);
  }

  template <class E>
  void Enum(std::string name, std::vector<std::pair<std::string, E>> values) {
    static_assert(std::is_enum_v<E>);
    std::vector<std::pair<std::string, int64_t>> v;
    v.reserve(values.size());
    for (auto& [n, e] : values) v.emplace_back(std::move(n), static_cast<int64_t>(e));
    NewEnum(std::move(name), typeid(E), std::move(v));
  }


  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index cpp) const;
  template <class C>
  const TypeInfo* Find() const {
    return Find(std::type_index(typeid(C)));
  }
  std::vector<const TypeInfo*> Types() const;
  const RecordInfo* FindRecord(std::type_index cpp) const;
  const EnumInfo* FindEnum(std::type_index cpp) const;

  // Makes a component of a registered type by name; none for an unknown name.
  std::shared_ptr<qr::Component> Create(std::string_view name) const;

  // Problems found while registering (a name given twice); the engine logs them.
  const std::vector<std::string>& problems() const { return problems_; }

  // ---- asset kinds ----
  // `load` is called as load(db, file, rel, errors) or load(file, rel, errors): `db` is the asset database asking,
  // for assets that name other assets; `file` the absolute path, `rel` the path as data names it.
  template <class T, class F>
  void RegisterLoader(F load) {
    loaders_[typeid(T)] = [load = std::move(load)](AssetDb& db, const std::filesystem::path& f, const std::string& rel,
                                                   std::vector<std::string>& errors) -> std::shared_ptr<const void> {
      if constexpr (std::is_invocable_v<F&, AssetDb&, const std::filesystem::path&, const std::string&,
                                        std::vector<std::string>&>)
        return std::shared_ptr<const T>(load(db, f, rel, errors));
      else
        return std::shared_ptr<const T>(load(f, rel, errors));
    };
  }
  // A deeper check of a loaded asset that a play run need not pay for (rasterising a picture, say): --validate
  // and the shipped-data tests run it, a play run does not.
  template <class T>
  void RegisterCheck(std::function<void(const T&, const std::string& rel, std::vector<std::string>&)> check) {
    checks_[typeid(T)] = [check = std::move(check)](const void* asset, const std::string& rel,
                                                    std::vector<std::string>& errors) {
      check(*static_cast<const T*>(asset), rel, errors);
    };
  }
  // A folder of data/ whose files (with the extension) are all loaded as T by --validate.
  template <class T>
  void RegisterFolder(std::string folder, std::string extension) {
    folders_.push_back({std::move(folder), std::move(extension), typeid(T)});
  }
  const AssetLoader* Loader(std::type_index type) const;
  const AssetCheck* Check(std::type_index type) const;
  const std::vector<AssetFolder>& Folders() const { return folders_; }

 private:
  template <class C>
  friend class TypeBuilder;
  TypeInfo& NewType(std::string_view name, std::type_index cpp);
  RecordInfo& NewRecord(std::string_view name, std::type_index cpp);
  void NewEnum(std::string name, std::type_index cpp, std::vector<std::pair<std::string, int64_t>> values);
  void Duplicate(const std::string& what, const std::string& name);

  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byCpp_;
  std::unordered_map<std::type_index, std::unique_ptr<RecordInfo>> records_;
  std::unordered_map<std::type_index, std::unique_ptr<EnumInfo>> enums_;
  std::unordered_map<std::type_index, AssetLoader> loaders_;
  std::unordered_map<std::type_index, AssetCheck> checks_;
  std::vector<AssetFolder> folders_;
  std::vector<std::string> problems_;
  // Builders of a name given twice write here, unseen.
  std::vector<std::unique_ptr<TypeInfo>> discarded_;
  std::vector<std::unique_ptr<RecordInfo>> discardedRecords_;
};

template <class C>
template <class B>
TypeBuilder<C>& TypeBuilder<C>::Base() {
  static_assert(std::is_base_of_v<B, C>);
  const TypeInfo* base = registry_.template Find<B>();
  if (base) {
    // Base fields write through the base's own casts: valid since every C is a B.
    info_.fields.insert(info_.fields.begin(), base->fields.begin(), base->fields.end());
    info_.fieldOwner.insert(info_.fieldOwner.begin(), base->fieldOwner.begin(), base->fieldOwner.end());
    info_.operations.insert(info_.operations.begin(), base->operations.begin(), base->operations.end());
  } else {
    registry_.Duplicate("base type of " + info_.name, "(not registered before it)");
  }
  return *this;
}

// Calls an operation on a component with an argument decoded from data.
inline void CallOperation(Component& target, const OperationInfo& op, const OpArg& arg) { op.Call(target, arg); }

// ---- codecs by kind of value ---------------------------------------------------------------------------------------

struct Vector2;
struct Vector3;
struct Color;
struct LayerMask;
class TemplateRef;
class ActionList;
template <class T>
class Ref;
template <class T>
class Asset;

// A scalar as data wrote it (an animation event's argument, say): none, true/false, a whole number, a number or
// a text.
struct DataScalar {
  enum class Kind : uint8_t { None, Bool, Int, Float, String } kind = Kind::None;
  bool boolean = false;
  int64_t integer = 0;
  double number = 0;
  std::string text;
  // "true", "3", "0.5", "\"Jump\"": as it stood in the file, for messages.
  std::string Describe() const;
};
bool DecodeOpArg(const DataScalar& v, ArgKind kind, OpArg& out);

// The codecs of the runtime's own value types, defined once in Codec.cpp.
#define QR_DECLARE_CODEC(T)             \
  template <>                           \
  struct CodecFor<T> {                  \
    static const ValueCodec& Get();     \
  };
QR_DECLARE_CODEC(bool)
QR_DECLARE_CODEC(std::string)
QR_DECLARE_CODEC(Vector2)
QR_DECLARE_CODEC(Vector3)
QR_DECLARE_CODEC(Color)
QR_DECLARE_CODEC(LayerMask)
QR_DECLARE_CODEC(TemplateRef)
QR_DECLARE_CODEC(ActionList)
QR_DECLARE_CODEC(DataScalar)

namespace detail {
// The shared implementations each per-type codec points at (Codec.cpp).
bool CompileNumber(const ValueCodec&, const Json&, const std::string&, CompileContext&, const FieldRules&,
                   CompiledValue&);
bool CompileEnum(const ValueCodec&, const Json&, const std::string&, CompileContext&, const FieldRules&,
                 CompiledValue&);
bool CompileList(const ValueCodec&, const Json&, const std::string&, CompileContext&, const FieldRules&,
                 CompiledValue&);
bool CompileMap(const ValueCodec&, const Json&, const std::string&, CompileContext&, const FieldRules&,
                CompiledValue&);
bool CompileRecord(const ValueCodec&, const Json&, const std::string&, CompileContext&, const FieldRules&,
                   CompiledValue&);
bool CompileShared(const ValueCodec&, const Json&, const std::string&, CompileContext&, const FieldRules&,
                   CompiledValue&);
bool CompileRef(const ValueCodec&, const Json&, const std::string&, CompileContext&, const FieldRules&,
                CompiledValue&);
bool CompileAsset(const ValueCodec&, const Json&, const std::string&, CompileContext&, const FieldRules&,
                  CompiledValue&);
void AssignRecordFields(const ValueCodec& codec, void* record, const CompiledValue& v, const InstanceContext& ic);
Component* ResolveComponent(const ValueCodec& codec, const CompiledValue& v, const InstanceContext& ic);
GameObject* ResolveObject(const CompiledValue& v, const InstanceContext& ic);
void* ResolveTransform(const CompiledValue& v, const InstanceContext& ic);

template <class T>
void AssignNumber(const ValueCodec& c, void* dst, const CompiledValue& v, const InstanceContext&) {
  *static_cast<T*>(dst) = c.integral ? static_cast<T>(v.integer) : static_cast<T>(v.number);
}
template <class T>
void AssignConstant(const ValueCodec&, void* dst, const CompiledValue& v, const InstanceContext&) {
  if (v.constant) *static_cast<T*>(dst) = *static_cast<const T*>(v.constant.get());
  else *static_cast<T*>(dst) = T{};
}
template <class E>
void AssignEnum(const ValueCodec&, void* dst, const CompiledValue& v, const InstanceContext&) {
  *static_cast<E*>(dst) = static_cast<E>(v.integer);
}
template <class V>
void AssignList(const ValueCodec& c, void* dst, const CompiledValue& v, const InstanceContext& ic) {
  auto& vec = *static_cast<V*>(dst);
  vec.clear();
  vec.resize(v.items.size());
  for (size_t i = 0; i < v.items.size(); ++i) c.element->assign(*c.element, &vec[i], v.items[i], ic);
}
template <class M>
void AssignMap(const ValueCodec& c, void* dst, const CompiledValue& v, const InstanceContext& ic) {
  auto& map = *static_cast<M*>(dst);
  map.clear();
  for (size_t i = 0; i < v.items.size(); ++i) c.element->assign(*c.element, &map[v.keys[i]], v.items[i], ic);
}
template <class R>
void AssignRecord(const ValueCodec& c, void* dst, const CompiledValue& v, const InstanceContext& ic) {
  *static_cast<R*>(dst) = R{};
  AssignRecordFields(c, dst, v, ic);
}
template <class R>
void AssignShared(const ValueCodec& c, void* dst, const CompiledValue& v, const InstanceContext& ic) {
  auto& p = *static_cast<std::shared_ptr<R>*>(dst);
  if (v.items.empty()) {
    p.reset();
    return;
  }
  auto made = std::make_shared<R>();
  c.element->assign(*c.element, made.get(), v.items[0], ic);
  p = std::move(made);
}
template <class T>
void AssignRef(const ValueCodec& c, void* dst, const CompiledValue& v, const InstanceContext& ic) {
  auto& ref = *static_cast<Ref<T>*>(dst);
  if (v.object < 0) {
    ref = Ref<T>();
  } else if constexpr (std::is_same_v<T, GameObject>) {
    ref = Ref<T>(ResolveObject(v, ic));
  } else if constexpr (std::is_same_v<T, Transform>) {
    ref = Ref<T>(static_cast<Transform*>(ResolveTransform(v, ic)));
  } else {
    ref = Ref<T>(dynamic_cast<T*>(ResolveComponent(c, v, ic)));
  }
}

template <class T>
struct NumberCodec {
  [[gnu::noinline]] static const ValueCodec& Get() {
    static const ValueCodec codec = [] {
      ValueCodec c;
      c.integral = std::is_integral_v<T>;
      c.what = c.integral ? "an integer" : "a number";
      c.lowest = static_cast<double>(std::numeric_limits<T>::lowest());
      c.highest = static_cast<double>(std::numeric_limits<T>::max());
      c.compile = &CompileNumber;
      c.assign = &AssignNumber<T>;
      return c;
    }();
    return codec;
  }
};

}  // namespace detail

template <class T>
struct CodecFor {
  [[gnu::noinline]] static const ValueCodec& Get() {
    if constexpr (std::is_arithmetic_v<T>) {
      return detail::NumberCodec<T>::Get();
    } else if constexpr (std::is_enum_v<T>) {
      static const ValueCodec codec = [] {
        ValueCodec c;
        c.what = "an enumeration value";
        c.type = typeid(T);
        c.compile = &detail::CompileEnum;
        c.assign = &detail::AssignEnum<T>;
        return c;
      }();
      return codec;
    } else {
      // Every other class is a record the registry knows (Registry::Record), unless a codec for it is declared
      // (CodecFor<T> specialised) before its first use.
      static_assert(std::is_class_v<T>, "no codec for this field type");
      static const ValueCodec codec = [] {
        ValueCodec c;
        c.what = "a record";
        c.type = typeid(T);
        c.compile = &detail::CompileRecord;
        c.assign = &detail::AssignRecord<T>;
        return c;
      }();
      return codec;
    }
  }
};

template <class T, class A>
struct CodecFor<std::vector<T, A>> {
  [[gnu::noinline]] static const ValueCodec& Get() {
    static const ValueCodec codec = [] {
      ValueCodec c;
      c.what = "a list";
      c.element = &CodecOf<T>();
      c.compile = &detail::CompileList;
      c.assign = &detail::AssignList<std::vector<T, A>>;
      return c;
    }();
    return codec;
  }
};

template <class T>
struct CodecFor<std::map<std::string, T>> {
  [[gnu::noinline]] static const ValueCodec& Get() {
    static const ValueCodec codec = [] {
      ValueCodec c;
      c.what = "an object";
      c.element = &CodecOf<T>();
      c.compile = &detail::CompileMap;
      c.assign = &detail::AssignMap<std::map<std::string, T>>;
      return c;
    }();
    return codec;
  }
};

// A record shared by reference (null for none).
template <class R>
struct CodecFor<std::shared_ptr<R>> {
  [[gnu::noinline]] static const ValueCodec& Get() {
    static const ValueCodec codec = [] {
      ValueCodec c;
      c.what = "a record or null";
      c.element = &CodecOf<R>();
      c.compile = &detail::CompileShared;
      c.assign = &detail::AssignShared<R>;
      return c;
    }();
    return codec;
  }
};

// References to objects, transforms, components or interfaces: {"object": "id"} or
// {"object": "id", "component": "TypeName"}; null for none.
template <class T>
struct CodecFor<Ref<T>> {
  [[gnu::noinline]] static const ValueCodec& Get() {
    static const ValueCodec codec = [] {
      ValueCodec c;
      c.what = "a reference";
      c.objectRef = std::is_same_v<T, GameObject>;
      c.transformRef = std::is_same_v<T, Transform>;
      if constexpr (!std::is_same_v<T, GameObject> && !std::is_same_v<T, Transform>)
        c.isT = [](const Component* comp) { return dynamic_cast<const T*>(comp) != nullptr; };
      c.compile = &detail::CompileRef;
      c.assign = &detail::AssignRef<T>;
      return c;
    }();
    return codec;
  }
};

// {"asset": "path/inside/data"}; null for none. The file is loaded (and checked) when the data is compiled.
template <class T>
struct CodecFor<Asset<T>> {
  [[gnu::noinline]] static const ValueCodec& Get() {
    static const ValueCodec codec = [] {
      ValueCodec c;
      c.what = "an asset reference";
      c.type = typeid(T);
      c.compile = &detail::CompileAsset;
      c.assign = &detail::AssignConstant<Asset<T>>;
      c.wrapAsset = [](std::shared_ptr<const void> p) -> std::shared_ptr<const void> {
        return std::make_shared<const Asset<T>>(std::static_pointer_cast<const T>(std::move(p)));
      };
      return c;
    }();
    return codec;
  }
};

// A codec that reads like another type's and converts (a wrapper struct around an ActionList, say).
template <class Outer, class Inner, void (*Convert)(const Inner&, Outer&)>
const ValueCodec& WrappedCodec() {
  static const ValueCodec codec = [] {
    ValueCodec c = CodecOf<Inner>();
    c.element = &CodecOf<Inner>();
    c.compile = [](const ValueCodec& self, const Json& j, const std::string& path, CompileContext& ctx,
                   const FieldRules& rules, CompiledValue& out) {
      return self.element->compile(*self.element, j, path, ctx, rules, out);
    };
    c.assign = [](const ValueCodec& self, void* dst, const CompiledValue& v, const InstanceContext& ic) {
      Inner inner{};
      self.element->assign(*self.element, &inner, v, ic);
      Convert(inner, *static_cast<Outer*>(dst));
    };
    return c;
  }();
  return codec;
}

}  // namespace qr
