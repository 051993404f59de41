#pragma once

// JSON codecs for every kind of authored field. Included by code that registers fields; see docs/data-format.md
// for the syntax each kind accepts.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/Assets.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"
#include "runtime/ProjectSettings.h"
#include "runtime/Registry.h"
#include "runtime/Template.h"

namespace qr {

template <class T>
Producer<T> Constant(T value) {
  return [value = std::move(value)](const InstanceContext&) { return value; };
}

// Resolves {"object": id} to the index of the object definition; reports the error itself.
bool CompileObjectIndex(const json& j, const std::string& path, CompileContext& ctx, int& index,
                        std::string* componentType);

template <>
struct Codec<bool> {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<bool>& out) {
    if (!j.is_boolean()) return ctx.Error(path, "expected true or false, got " + JsonTypeName(j)), false;
    out = Constant(j.get<bool>());
    return true;
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<T>& out) {
    if (!j.is_number_integer()) return ctx.Error(path, "expected an integer, got " + JsonTypeName(j)), false;
    out = Constant(j.get<T>());
    return true;
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<T>& out) {
    if (!j.is_number()) return ctx.Error(path, "expected a number, got " + JsonTypeName(j)), false;
    out = Constant(j.get<T>());
    return true;
  }
};

template <>
struct Codec<std::string> {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<std::string>& out) {
    if (!j.is_string()) return ctx.Error(path, "expected a string, got " + JsonTypeName(j)), false;
    out = Constant(j.get<std::string>());
    return true;
  }
};

bool DecodeVector(const json& j, int minN, int maxN, float* out, const std::string& path, CompileContext& ctx);
bool DecodeColor(const json& j, Color& out, const std::string& path, CompileContext& ctx);
bool DecodeLayerMask(const json& j, LayerMask& out, const std::string& path, CompileContext& ctx);

template <>
struct Codec<Vector2> {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<Vector2>& out) {
    float v[2] = {0, 0};
    if (!DecodeVector(j, 2, 2, v, path, ctx)) return false;
    out = Constant(Vector2{v[0], v[1]});
    return true;
  }
};

template <>
struct Codec<Vector3> {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<Vector3>& out) {
    float v[3] = {0, 0, 0};
    if (!DecodeVector(j, 2, 3, v, path, ctx)) return false;
    out = Constant(Vector3{v[0], v[1], v[2]});
    return true;
  }
};

template <>
struct Codec<Color> {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<Color>& out) {
    Color c;
    if (!DecodeColor(j, c, path, ctx)) return false;
    out = Constant(c);
    return true;
  }
};

template <>
struct Codec<LayerMask> {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<LayerMask>& out) {
    LayerMask m;
    if (!DecodeLayerMask(j, m, path, ctx)) return false;
    out = Constant(m);
    return true;
  }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<E>& out) {
    if (!EnumTable<E>::Registered())
      return ctx.Error(path, "enumeration type is not registered"), false;
    if (j.is_string()) {
      for (auto& [name, value] : EnumTable<E>::values)
        if (name == j.get<std::string>()) {
          out = Constant(value);
          return true;
        }
    }
    std::string names;
    for (auto& [name, value] : EnumTable<E>::values) names += (names.empty() ? "" : ", ") + name;
    ctx.Error(path, "expected one of the " + EnumTable<E>::name + " values (" + names + "), got " +
                        (j.is_string() ? Quote(j.get<std::string>()) : JsonTypeName(j)));
    return false;
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<std::vector<T>>& out) {
    if (!j.is_array()) return ctx.Error(path, "expected an array, got " + JsonTypeName(j)), false;
    std::vector<Producer<T>> items(j.size());
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i)
      ok &= Codec<T>::Compile(j[i], path + "[" + std::to_string(i) + "]", ctx, items[i]);
    if (!ok) return false;
    out = [items = std::move(items)](const InstanceContext& ic) {
      std::vector<T> v;
      v.reserve(items.size());
      for (auto& p : items) v.push_back(p(ic));
      return v;
    };
    return true;
  }
};

// Records: a JSON object whose keys are the record's registered fields; missing keys keep the record's defaults.
template <class R>
struct RecordCodec {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<R>& out) {
    if (!RecordTable<R>::registered) return ctx.Error(path, "record type is not registered"), false;
    if (!j.is_object())
      return ctx.Error(path, "expected a " + RecordTable<R>::name + " object, got " + JsonTypeName(j)), false;
    std::vector<typename RecordTable<R>::Setter> setters;
    bool ok = true;
    for (auto& [key, value] : j.items()) {
      const typename RecordTable<R>::Field* field = nullptr;
      for (auto& f : RecordTable<R>::fields)
        if (f.name == key) field = &f;
      if (!field) {
        ctx.Error(path + "." + key, "unknown field of " + RecordTable<R>::name);
        ok = false;
        continue;
      }
      typename RecordTable<R>::Setter s;
      if (field->compile(value, path + "." + key, ctx, s)) setters.push_back(std::move(s));
      else ok = false;
    }
    if (!ok) return false;
    out = [setters = std::move(setters)](const InstanceContext& ic) {
      R r{};
      for (auto& s : setters) s(r, ic);
      return r;
    };
    return true;
  }
};

template <class T, class Enable>
struct Codec : RecordCodec<T> {
  static_assert(std::is_class_v<T>, "no codec for this field type");
};

// A record shared by reference (null for none).
template <class R>
struct Codec<std::shared_ptr<R>> {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<std::shared_ptr<R>>& out) {
    if (j.is_null()) {
      out = Constant(std::shared_ptr<R>());
      return true;
    }
    Producer<R> make;
    if (!Codec<R>::Compile(j, path, ctx, make)) return false;
    out = [make](const InstanceContext& ic) { return std::make_shared<R>(make(ic)); };
    return true;
  }
};

// Finds whether the object definition at `index` (or the root of the template it instances) has a component
// that is a T, optionally of the named registered type; returns its index among the components or -1.
int FindComponentInDef(const CompileContext& ctx, int index, const std::function<bool(const Component*)>& isT,
                       const std::string& typeName, std::string& error);
Component* FindComponentOnObject(GameObject* go, const std::function<bool(const Component*)>& isT,
                                 const std::string& typeName);

// References to objects, transforms, components or interfaces: {"object": "id"} or
// {"object": "id", "component": "TypeName"}; null for none.
template <class T>
struct Codec<Ref<T>> {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<Ref<T>>& out) {
    if (j.is_null()) {
      out = Constant(Ref<T>());
      return true;
    }
    int index = -1;
    std::string typeName;
    if (!CompileObjectIndex(j, path, ctx, index, &typeName)) return false;
    if constexpr (std::is_same_v<T, GameObject>) {
      if (!typeName.empty()) return ctx.Error(path, "an object reference takes no \"component\""), false;
      out = [index](const InstanceContext& ic) { return Ref<GameObject>(ic.objects[index]); };
    } else if constexpr (std::is_same_v<T, Transform>) {
      out = [index](const InstanceContext& ic) { return Ref<Transform>(ic.objects[index]->transform()); };
    } else {
      auto isT = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
      std::string error;
      if (FindComponentInDef(ctx, index, isT, typeName, error) < 0) return ctx.Error(path, error), false;
      out = [index, isT, typeName](const InstanceContext& ic) {
        return Ref<T>(dynamic_cast<T*>(FindComponentOnObject(ic.objects[index], isT, typeName)));
      };
    }
    return true;
  }
};

bool CompileTemplateRef(const json& j, const std::string& path, CompileContext& ctx, TemplateRef& out);

// {"template": "name"} (data/templates/name.json); null for none.
template <>
struct Codec<TemplateRef> {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<TemplateRef>& out) {
    TemplateRef t;
    if (!CompileTemplateRef(j, path, ctx, t)) return false;
    out = Constant(t);
    return true;
  }
};

bool CompileAssetPath(const json& j, const std::string& path, CompileContext& ctx, std::string& rel, bool& isNull);

// {"asset": "path/inside/data"}; null for none. The file is loaded (and checked) when the data is compiled.
template <class T>
struct Codec<Asset<T>> {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<Asset<T>>& out) {
    std::string rel;
    bool isNull = false;
    if (!CompileAssetPath(j, path, ctx, rel, isNull)) return false;
    if (isNull || !ctx.assets()) {
      out = Constant(Asset<T>());
      return true;
    }
    std::vector<std::string> errors;
    Asset<T> a = ctx.assets()->template Load<T>(rel, errors);
    for (auto& e : errors) ctx.Error(path, e);
    if (!a) return false;
    out = Constant(a);
    return true;
  }
};

// A list of operation calls bound in data, such as a button's click:
// [{"target": {"object": "id", "component": "Type"}, "operation": "Name", "argument": value}].
class ActionList {
 public:
  struct Call {
    Ref<Component> target;
    const OperationInfo* operation = nullptr;
    OpArg argument;
  };
  std::vector<Call> calls;
  // Runs every call whose target still exists, in order.
  void Invoke() const;
  bool empty() const { return calls.empty(); }
};

template <>
struct Codec<ActionList> {
  static bool Compile(const json& j, const std::string& path, CompileContext& ctx, Producer<ActionList>& out);
};

}  // namespace qr
