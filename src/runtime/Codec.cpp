/*
 * Checks JSON values against a field's type and rules, and compiles them into CompiledValues that
 * are later assigned to live objects. CompileValue enters a type's ValueCodec; lists, maps,
 * records and shared values recurse through the codecs of their parts, extending the path on the
 * way. A problem is recorded in the CompileContext and signalled by a false return, so one pass
 * can gather many. References compile to indices and type names against ctx.ids and ctx.defs,
 * which must be filled first, and become pointers once an InstanceContext supplies the objects.
 * OpenDataFile parses a file and checks its format.
 */
#include "runtime/Codec.h"

#include <cmath>
#include <cstdio>

#include "runtime/GameObject.h"
#include "runtime/Log.h"

namespace qr {

namespace {

// Numbers in messages as the author would write them (0.3, not 0.30000001192092896).
std::string Num(double v) {
  // Large enough for both forms: a whole number below 1e18 takes at most 18 digits and a sign.
  // Infinity fails the 1e18 test and goes to the %.9g branch.
  char buf[40];
  // Whole numbers as whole numbers, however long (an int's range); the rest as a float prints.
  if (v == std::floor(v) && std::abs(v) < 1e18) std::snprintf(buf, sizeof buf, "%.0f", v);
  else std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// A child path; keys of any length stay readable in error lines.
std::string Child(const std::string& path, std::string_view key) {
  constexpr size_t kShown = 64;
  if (key.size() <= kShown) return path + "." + std::string(key);
  // The cut steps back while it would land on a UTF-8 continuation byte (10xxxxxx), so no
  // character is split. If byte 64 is the second byte of a two-byte letter, the shown part ends at
  // 63 bytes.
  size_t n = kShown;
  while (n > 0 && (static_cast<unsigned char>(key[n]) & 0xC0) == 0x80) --n;
  return path + "." + std::string(key.substr(0, n)) + "...";
}

std::string Index(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// Error adds one closing line when this many are held, so its own additions stop at 201 entries.
constexpr size_t kMaxErrorsPerFile = 200;

}  // namespace

// Words the limits so that they can follow "expected a number". An infinite bound counts as no
// bound, and without either the result is empty, which CheckNumber tests for. An exclusive min of
// 0 with a max of 1 gives "greater than 0 and at most 1".
std::string FieldRules::DescribeRange() const {
  const bool lo = min != -std::numeric_limits<double>::infinity();
  const bool hi = max != std::numeric_limits<double>::infinity();
  if (lo && hi && !minExclusive) return "from " + Num(min) + " to " + Num(max);
  if (lo && hi) return "greater than " + Num(min) + " and at most " + Num(max);
  if (lo) return minExclusive ? "greater than " + Num(min) : "of at least " + Num(min);
  if (hi) return "of at most " + Num(max);
  return "";
}

// Only records the problem. The caller has to return false or clear its own ok flag, or the bad
// value would pass as compiled.
void CompileContext::Error(const std::string& path, const std::string& reason) {
  if (errors_.size() > kMaxErrorsPerFile) return;
  // Equality holds for one call, as the push below moves the size past the limit and later calls
  // leave at the first test.
  if (errors_.size() == kMaxErrorsPerFile) {
    errors_.push_back(file_ + ": more than " + std::to_string(kMaxErrorsPerFile) +
                      " problems; the rest are not listed");
    return;
  }
  std::string line = file_ + ": " + path + ": " + reason;
  // One-line documents (test fixtures, generated files) gain nothing from a line number.
  if (!source_.empty() && source_.find('\n') != std::string_view::npos)
    if (int n = LineOfPath(source_, path); n > 0) line += " (line " + std::to_string(n) + ")";
  errors_.push_back(std::move(line));
}

// The rfind with position 0 is a prefix test. Maps and records skip these keys before looking at
// them, so a field or map entry cannot be read under such a name.
bool IsCommentKey(std::string_view k) { return k == "comment" || k.rfind("//", 0) == 0; }

// Reports each unknown key but returns nothing, so the outcome shows only in the context's errors.
void CheckKeys(const Json& j, std::initializer_list<const char*> allowed, const std::string& path, const char* what,
               CompileContext& ctx) {
  // A value of another type has no keys to compare; its wrong type is left for the caller to
  // report.
  if (!j.is_object()) return;
  for (auto& [k, v] : j.items()) {
    if (IsCommentKey(k)) continue;
    bool known = false;
    for (const char* a : allowed) known |= k == a;
    if (!known) ctx.Error(Child(path, k), std::string("unknown key of ") + what);
  }
}

// Accepts a number that lies both in what the target type holds (lowest to highest) and in the
// field's own rules. The narrower bound on each side is used for the test and the message alike.
// With 0 to 4294967295 and no rule bounds, -1 yields "expected an integer from 0 to 4294967295,
// got -1". out is written only on success.
bool CheckNumber(const Json& j, double lowest, double highest, bool integral, const FieldRules& rules,
                 const std::string& path, CompileContext& ctx, double& out) {
  const char* what = integral ? "an integer" : "a number";
  FieldRules limits = rules;
  // The exclusive flag belongs to the rule's min. Once the type's lowest replaces it the bound is
  // inclusive, since the type can hold that value itself.
  if (limits.min < lowest) {
    limits.min = lowest;
    limits.minExclusive = false;
  }
  if (limits.max > highest) limits.max = highest;
  // Returns false so that a failing check can report and leave in one statement.
  auto fail = [&](const std::string& got) {
    std::string range = limits.DescribeRange();
    ctx.Error(path, std::string("expected ") + what + (range.empty() ? "" : " " + range) + ", got " + got);
    return false;
  };
  // The spelling decides here: 1.0 parses as a float, so it is refused where an integer is
  // expected, although it is whole.
  if (integral ? !j.is_number_integer() : !j.is_number())
    return ctx.Error(path, std::string("expected ") + what + ", got " + JsonTypeName(j)), false;
  double v = 0;
  // Unsigned has to be asked first, because is_number_integer is true for unsigned values too and
  // reading a value above the int64 maximum as signed would wrap it.
  if (j.is_number_unsigned()) v = static_cast<double>(j.get<uint64_t>());
  else if (j.is_number_integer()) v = static_cast<double>(j.get<int64_t>());
  else v = j.get<double>();
  // NaN would slip through an inclusive range, since both v < min and v > max are false for it.
  if (!std::isfinite(v)) return fail(j.dump());
  bool below = limits.minExclusive ? !(v > limits.min) : v < limits.min;
  // An integer is shown from the JSON itself because the double may have rounded it:
  // 9007199254740993 would read as 9007199254740992.
  if (below || v > limits.max) return fail(integral ? j.dump() : Num(v));
  out = v;
  return true;
}

namespace detail {

// Fills number for both kinds of codec and integer only for integral ones, so code that assigns a
// floating-point field must read number.
bool CompileNumber(const ValueCodec& codec, const Json& j, const std::string& path, CompileContext& ctx,
                   const FieldRules& rules, CompiledValue& out) {
  double v = 0;
  if (!CheckNumber(j, codec.lowest, codec.highest, codec.integral, rules, path, ctx, v)) return false;
  if (codec.integral) {
    // Whole numbers keep every bit (a 64-bit seed is more than a double holds).
    out.integer = j.is_number_unsigned() ? static_cast<int64_t>(j.get<uint64_t>()) : j.get<int64_t>();
  }
  out.number = v;
  return true;
}

// Matches the exact name of a registered value and stores its number in out.integer. A number in
// the JSON is not accepted in place of a name, and a mismatch lists the names to choose from.
bool CompileEnum(const ValueCodec& codec, const Json& j, const std::string& path, CompileContext& ctx,
                 const FieldRules&, CompiledValue& out) {
  // The lookup happens while compiling, so the enumeration must be in the registry before a file
  // that uses it is compiled.
  const EnumInfo* e = ctx.registry().FindEnum(codec.type);
  if (!e) return ctx.Error(path, "enumeration type is not registered"), false;
  if (j.is_string()) {
    for (auto& [name, value] : e->values)
      if (name == j.get_ref<const std::string&>()) {
        out.integer = value;
        return true;
      }
  }
  std::string names;
  for (auto& [name, value] : e->values) names += (names.empty() ? "" : ", ") + name;
  ctx.Error(path, "expected one of the " + e->name + " values (" + names + "), got " +
                      (j.is_string() ? Quote(j.get_ref<const std::string&>()) : JsonTypeName(j)));
  return false;
}

namespace {
// Number limits pass on to the elements, while the counts and the required flag describe the
// container. Without the reset, a list of strings with minItems 2 would also demand two bytes of
// each string, because the string codec reads the same counts as a length.
FieldRules ForItems(const FieldRules& rules) {
  FieldRules inner = rules;
  inner.minItems = 0;
  inner.maxItems = std::numeric_limits<size_t>::max();
  inner.required = false;
  return inner;
}
bool CheckCount(size_t n, const FieldRules& rules, const char* things, const std::string& path,
                CompileContext& ctx) {
  if (n >= rules.minItems && n <= rules.maxItems) return true;
  // An unlimited maximum can get here only when too few were given, so "at least" fits. With 2 to
  // 4 allowed and one present, the message reads "expected 2 to 4 items, got 1".
  std::string want = rules.maxItems == std::numeric_limits<size_t>::max()
                         ? "at least " + std::to_string(rules.minItems)
                     : rules.minItems == rules.maxItems ? std::to_string(rules.minItems)
                     : rules.minItems == 0              ? "at most " + std::to_string(rules.maxItems)
                         : std::to_string(rules.minItems) + " to " + std::to_string(rules.maxItems);
  ctx.Error(path, "expected " + want + " " + things + ", got " + std::to_string(n));
  return false;
}
}  // namespace

// Compiles element i into out.items[i] with the element's codec. The count is checked first, and a
// wrong one ends the work before any element is looked at. After a failure out may be partly
// filled and must be discarded.
bool CompileList(const ValueCodec& codec, const Json& j, const std::string& path, CompileContext& ctx,
                 const FieldRules& rules, CompiledValue& out) {
  if (!j.is_array()) return ctx.Error(path, "expected an array, got " + JsonTypeName(j)), false;
  if (!CheckCount(j.size(), rules, "items", path, ctx)) return false;
  FieldRules inner = ForItems(rules);
  out.items.resize(j.size());
  // The &= below does not short-circuit, so elements after a bad one are still compiled and their
  // problems reported in the same pass.
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i)
    ok &= codec.element->compile(*codec.element, j[i], Index(path, i), ctx, inner, out.items[i]);
  return ok;
}

// Stores entries as two parallel arrays, where keys[i] names items[i]. Both are pushed together
// and only after the element compiled, which keeps them the same length.
bool CompileMap(const ValueCodec& codec, const Json& j, const std::string& path, CompileContext& ctx,
                const FieldRules& rules, CompiledValue& out) {
  if (!j.is_object()) return ctx.Error(path, "expected an object, got " + JsonTypeName(j)), false;
  FieldRules inner = ForItems(rules);
  bool ok = true;
  for (auto& [k, v] : j.items()) {
    if (IsCommentKey(k)) continue;
    CompiledValue item;
    if (codec.element->compile(*codec.element, v, Child(path, k), ctx, inner, item)) {
      out.keys.push_back(k);
      out.items.push_back(std::move(item));
    } else {
      ok = false;
    }
  }
  // Counts the stored entries instead of j.size(), which would include comment keys. The count is
  // skipped after a failure, since refused entries are absent and the number would mislead.
  return ok && CheckCount(out.items.size(), rules, "entries", path, ctx);
}

// Keeps only the fields present in the JSON, with fieldsOf[i] describing items[i]. Each value is
// compiled under its own field's rules, and the rules given for the record as a whole are not
// used. The FieldInfo pointers are kept, so what they point at must outlive the compiled value.
bool CompileRecord(const ValueCodec& codec, const Json& j, const std::string& path, CompileContext& ctx,
                   const FieldRules&, CompiledValue& out) {
  const RecordInfo* record = ctx.registry().FindRecord(codec.type);
  if (!record) return ctx.Error(path, "record type is not registered"), false;
  // Records named as prose ("a sound part") are parts of a file format and have keys; the game's records
  // ("SceneDatas") have fields.
  const bool prose = record->name.rfind("a ", 0) == 0 || record->name.rfind("an ", 0) == 0;
  if (!j.is_object())
    return ctx.Error(path, (prose ? "expected " + record->name + " (an object)" : "expected a " + record->name + " object") +
                               ", got " + JsonTypeName(j)),
           false;
  bool ok = true;
  for (auto& [key, value] : j.items()) {
    if (IsCommentKey(key)) continue;
    const FieldInfo* field = record->FindField(key);
    if (!field) {
      ctx.Error(Child(path, key), (prose ? "unknown key of " : "unknown field of ") + record->name);
      ok = false;
      // Goes on to the next key, so several misspelt fields show up in one run.
      continue;
    }
    CompiledValue v;
    if (field->codec->compile(*field->codec, value, Child(path, key), ctx, field->rules, v)) {
      out.fieldsOf.push_back(field);
      out.items.push_back(std::move(v));
    } else {
      ok = false;
    }
  }
  // Tests for the key and not for a compiled value, so a required field with a refused value is
  // not also reported as missing.
  for (const FieldInfo& f : record->fields)
    if (f.rules.required && !j.contains(f.name)) {
      ctx.Error(path, "missing \"" + f.name + "\"");
      ok = false;
    }
  return ok;
}

// Writes the fields that were in the JSON and leaves the others as they are in the record, so
// defaults set there beforehand survive.
void AssignRecordFields(const ValueCodec&, void* record, const CompiledValue& v, const InstanceContext& ic) {
  for (size_t i = 0; i < v.items.size(); ++i) v.fieldsOf[i]->Assign(record, v.items[i], ic);
}

// Null is told apart by an empty items array; any other value becomes its single item. The rules
// go through unchanged, unlike in a list, because they apply to the value itself.
bool CompileShared(const ValueCodec& codec, const Json& j, const std::string& path, CompileContext& ctx,
                   const FieldRules& rules, CompiledValue& out) {
  if (j.is_null()) return true;
  out.items.resize(1);
  return codec.element->compile(*codec.element, j, path, ctx, rules, out.items[0]);
}

// Checks at compile time that the target exists and, where the codec has an isT test, holds a
// fitting component. It stores the index and type name and not a pointer, because the same
// compiled value is resolved against the objects of each instance. Null is accepted and leaves out
// untouched.
bool CompileRef(const ValueCodec& codec, const Json& j, const std::string& path, CompileContext& ctx,
                const FieldRules&, CompiledValue& out) {
  if (j.is_null()) return true;
  int index = -1;
  std::string typeName;
  if (!CompileObjectIndex(j, path, ctx, index, &typeName)) return false;
  if (codec.objectRef && !typeName.empty())
    return ctx.Error(path, "an object reference takes no \"component\""), false;
  if (codec.isT) {
    std::string error;
    if (FindComponentInDef(ctx, index, codec.isT, typeName, error) < 0) return ctx.Error(path, error), false;
  }
  out.object = index;
  out.component = std::move(typeName);
  return true;
}

// Relies on ic.objects having the order that the indices in ctx.ids refer to. A negative index or
// one past the end gives null.
GameObject* ResolveObject(const CompiledValue& v, const InstanceContext& ic) {
  return v.object >= 0 && static_cast<size_t>(v.object) < ic.objects.size() ? ic.objects[static_cast<size_t>(v.object)]
                                                                            : nullptr;
}
void* ResolveTransform(const CompiledValue& v, const InstanceContext& ic) {
  GameObject* go = ResolveObject(v, ic);
  return go ? go->transform() : nullptr;
}
// With an empty v.component the first component that passes isT is taken; a null object gives
// null.
Component* ResolveComponent(const ValueCodec& codec, const CompiledValue& v, const InstanceContext& ic) {
  return FindComponentOnObject(ResolveObject(v, ic), codec.isT, v.component);
}

// Loads the asset while compiling and keeps the wrapped result in out.constant. With no asset
// store in the context the constant is the wrapped null, but the shape of the reference is still
// checked.
bool CompileAsset(const ValueCodec& codec, const Json& j, const std::string& path, CompileContext& ctx,
                  const FieldRules&, CompiledValue& out) {
  if (j.is_null() || !ctx.assets()) {
    out.constant = codec.wrapAsset(nullptr);
    if (j.is_null()) return true;
  }
  // Exactly one key is allowed, so a comment key inside the reference is refused as well.
  if (!j.is_object() || j.size() != 1 || !j.contains("asset") || !j["asset"].is_string())
    return ctx.Error(path, "expected an asset reference {\"asset\": \"path\"}, got " + JsonTypeName(j)), false;
  if (!ctx.assets()) return true;
  std::vector<std::string> errors;
  auto loaded = ctx.assets()->LoadAny(codec.type, j["asset"].get<std::string>(), errors);
  // Loader messages are passed on even if an asset came back; whether the value compiles depends
  // on loaded alone.
  for (auto& e : errors) ctx.Error(path, e);
  if (!loaded) return false;
  out.constant = codec.wrapAsset(std::move(loaded));
  return true;
}

}  // namespace detail

// The codec is passed to its own compile function, which reads the limits, element codec or type
// from it.
bool CompileValue(const ValueCodec& codec, const Json& j, const std::string& path, CompileContext& ctx,
                  const FieldRules& rules, CompiledValue& out) {
  return codec.compile(codec, j, path, ctx, rules, out);
}

// ---- the runtime's own value types --------------------------------------------------------------------------

namespace {

template <class T>
const ValueCodec& MakeCodec(const char* what, ValueCodec::CompileFn compile,
                            ValueCodec::AssignFn assign = &detail::AssignConstant<T>) {
  // One static exists per T and keeps the arguments of the first call. A second MakeCodec for the
  // same T with other functions would get the first codec back, so each T belongs to one Get.
  static const ValueCodec codec = [&] {
    ValueCodec c;
    c.what = what;
    c.compile = compile;
    c.assign = assign;
    return c;
  }();
  return codec;
}

}  // namespace

const ValueCodec& CodecFor<bool>::Get() {
  return MakeCodec<bool>(
      "true or false",
      [](const ValueCodec&, const Json& j, const std::string& path, CompileContext& ctx, const FieldRules&,
         CompiledValue& out) {
        if (!j.is_boolean()) return ctx.Error(path, "expected true or false, got " + JsonTypeName(j)), false;
        // Kept in the integer slot, which the assign function below tests against zero; the two
        // must agree on the slot.
        out.integer = j.get<bool>() ? 1 : 0;
        return true;
      },
      [](const ValueCodec&, void* dst, const CompiledValue& v, const InstanceContext&) {
        *static_cast<bool*>(dst) = v.integer != 0;
      });
}

const ValueCodec& CodecFor<std::string>::Get() {
  return MakeCodec<std::string>("a string", [](const ValueCodec&, const Json& j, const std::string& path,
                                               CompileContext& ctx, const FieldRules& rules, CompiledValue& out) {
    if (!j.is_string()) return ctx.Error(path, "expected a string, got " + JsonTypeName(j)), false;
    const std::string& s = j.get_ref<const std::string&>();
    // The item counts serve as length limits here, and size() counts bytes: a UTF-8 "é" counts as
    // two.
    if (s.size() < rules.minItems)
      return ctx.Error(path, rules.minItems == 1 ? "expected a non-empty string"
                                                 : "expected at least " + std::to_string(rules.minItems) +
                                                       " characters"),
             false;
    if (s.size() > rules.maxItems)
      return ctx.Error(path, "expected at most " + std::to_string(rules.maxItems) + " characters, got " +
                                 std::to_string(s.size())),
             false;
    out = ConstantValue(s);
    return true;
  });
}

const ValueCodec& CodecFor<Vector2>::Get() {
  return MakeCodec<Vector2>("[x, y]", [](const ValueCodec&, const Json& j, const std::string& path,
                                         CompileContext& ctx, const FieldRules& rules, CompiledValue& out) {
    float v[2] = {0, 0};
    if (!DecodeVector(j, 2, 2, v, path, ctx, rules)) return false;
    out = ConstantValue(Vector2{v[0], v[1]});
    return true;
  });
}

const ValueCodec& CodecFor<Vector3>::Get() {
  return MakeCodec<Vector3>("[x, y, z]", [](const ValueCodec&, const Json& j, const std::string& path,
                                            CompileContext& ctx, const FieldRules& rules, CompiledValue& out) {
    float v[3] = {0, 0, 0};
    // Two numbers are enough, and z then keeps its preset 0: [4, 5] becomes (4, 5, 0).
    if (!DecodeVector(j, 2, 3, v, path, ctx, rules)) return false;
    out = ConstantValue(Vector3{v[0], v[1], v[2]});
    return true;
  });
}

const ValueCodec& CodecFor<Color>::Get() {
  return MakeCodec<Color>("a colour", [](const ValueCodec&, const Json& j, const std::string& path,
                                         CompileContext& ctx, const FieldRules&, CompiledValue& out) {
    Color c;
    if (!DecodeColor(j, c, path, ctx)) return false;
    out = ConstantValue(c);
    return true;
  });
}

const ValueCodec& CodecFor<LayerMask>::Get() {
  return MakeCodec<LayerMask>(
      "a layer mask",
      [](const ValueCodec&, const Json& j, const std::string& path, CompileContext& ctx, const FieldRules&,
         CompiledValue& out) {
        LayerMask m;
        if (!DecodeLayerMask(j, m, path, ctx)) return false;
        out.integer = m.value;
        return true;
      },
      [](const ValueCodec&, void* dst, const CompiledValue& v, const InstanceContext&) {
        // Gets back the exact 32 bits, since an int64 holds any uint32 value, including a mask
        // with all bits set.
        static_cast<LayerMask*>(dst)->value = static_cast<uint32_t>(v.integer);
      });
}

const ValueCodec& CodecFor<TemplateRef>::Get() {
  return MakeCodec<TemplateRef>("a template reference", [](const ValueCodec&, const Json& j, const std::string& path,
                                                           CompileContext& ctx, const FieldRules&,
                                                           CompiledValue& out) {
    if (j.is_null()) return true;
    if (!j.is_object() || j.size() != 1 || !j.contains("template") || !j["template"].is_string())
      return ctx.Error(path, "expected a template reference {\"template\": \"name\"}, got " + JsonTypeName(j)),
             false;
    std::string name = j["template"].get<std::string>();
    // Checks only that the template exists, and not even that when the context has no assets. A
    // misspelt name is thus reported with its path while the file is compiled.
    if (ctx.assets() && !ctx.assets()->TemplateExists(name))
      return ctx.Error(path, "the reference points nowhere: no template " + Quote(name) + " in templates/"), false;
    out = ConstantValue(TemplateRef(ctx.assets(), name));
    return true;
  });
}

const ValueCodec& CodecFor<DataScalar>::Get() {
  return MakeCodec<DataScalar>("a scalar", [](const ValueCodec&, const Json& j, const std::string& path,
                                              CompileContext& ctx, const FieldRules&, CompiledValue& out) {
    DataScalar s;
    if (!DecodeScalar(j, s, path, ctx)) return false;
    out = ConstantValue(std::move(s));
    return true;
  });
}

namespace {
// One call of an action list as compiled: resolved to its component per instance.
struct CompiledCall {
  // An index into the file's objects, turned into a GameObject when the list is assigned.
  int object;
  std::string typeName;
  // type and op point to what the registry handed out, so those infos must outlive the compiled
  // list. arg is already converted to the kind op takes.
  const TypeInfo* type;
  const OperationInfo* op;
  OpArg arg;
};
}  // namespace

// Compiling goes through each call in dependent steps: target, component type, component on the
// object, operation, argument. A failed step moves on to the next call, so one pass reports
// problems from several calls, yet a single bad call refuses the whole list. Assigning then
// rebuilds the live calls for one instance.
const ValueCodec& CodecFor<ActionList>::Get() {
  return MakeCodec<ActionList>(
      "a list of calls",
      [](const ValueCodec&, const Json& j, const std::string& path, CompileContext& ctx, const FieldRules&,
         CompiledValue& out) {
        if (!j.is_array()) return ctx.Error(path, "expected an array of calls, got " + JsonTypeName(j)), false;
        // Built once and only read by the assign function, so assigning to many instances needs no
        // further parsing.
        auto items = std::make_shared<std::vector<CompiledCall>>();
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
          std::string p = Index(path, i);
          const Json& c = j[i];
          if (!c.is_object() || !c.contains("target") || !c.contains("operation") || !c["operation"].is_string()) {
            ctx.Error(p, "expected {\"target\": {\"object\": id, \"component\": type}, \"operation\": name}");
            ok = false;
            continue;
          }
          // An unknown key marks the list as failed but does not skip the call, so its target and
          // operation are still checked.
          for (auto& [k, v] : c.items())
            if (k != "target" && k != "operation" && k != "argument" && !IsCommentKey(k)) {
              ctx.Error(Child(p, k), "unknown key in a call");
              ok = false;
            }
          CompiledCall item{};
          if (!CompileObjectIndex(c["target"], p + ".target", ctx, item.object, &item.typeName)) {
            ok = false;
            continue;
          }
          if (item.typeName.empty()) {
            ctx.Error(p + ".target", "a call's target names its component: {\"object\": id, \"component\": type}");
            ok = false;
            continue;
          }
          // Needs no null test: CompileObjectIndex has already refused a component name that the
          // registry does not know, and an empty name was turned away above.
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
          // A missing argument and a null one come out the same, as a default DataScalar.
          DataScalar arg;
          if (c.contains("argument") && !DecodeScalar(c["argument"], arg, p + ".argument", ctx)) {
            ok = false;
            continue;
          }
          // Done while compiling, so that a wrong argument is reported with its path and Invoke
          // has nothing left to convert.
          if (!DecodeOpArg(arg, item.op->arg, item.arg)) {
            ctx.Error(p + ".argument", item.op->arg == ArgKind::None ? "the operation takes no argument"
                                                                     : "wrong argument type for " + opName);
            ok = false;
            continue;
          }
          items->push_back(std::move(item));
        }
        if (!ok) return false;
        // Set only when every call compiled; a list with problems leaves no partial constant.
        out.constant = std::move(items);
        return true;
      },
      [](const ValueCodec&, void* dst, const CompiledValue& v, const InstanceContext& ic) {
        auto& list = *static_cast<ActionList*>(dst);
        // Assigning again replaces the earlier calls instead of adding to them, and a value
        // without a constant leaves the list empty.
        list.calls.clear();
        if (!v.constant) return;
        // The cast is unchecked, so its type must stay the one created with make_shared in the
        // compile function above.
        for (const CompiledCall& it : *static_cast<const std::vector<CompiledCall>*>(v.constant.get())) {
          GameObject* go = it.object >= 0 && static_cast<size_t>(it.object) < ic.objects.size()
                               ? ic.objects[static_cast<size_t>(it.object)]
                               : nullptr;
          Component* c = FindComponentOnObject(go, it.type->isInstance, it.typeName);
          // The component may be null here. The call is still added, and Invoke skips targets that
          // yield null.
          list.calls.push_back({Ref<Component>(c), it.op, it.arg});
        }
      });
}

void ActionList::Invoke() const {
  // Copy: a call may destroy the list's owner.
  auto copy = calls;
  // Each target is fetched just before its own call and not up front. Calls added to the list
  // meanwhile are not in the copy, so they wait for the next Invoke.
  for (auto& call : copy)
    if (Component* c = call.target.Get()) call.operation->Call(*c, call.argument);
}

// ---- decoding helpers ------------------------------------------------------------------------------------------

bool DecodeVector(const Json& j, int minN, int maxN, float* out, const std::string& path, CompileContext& ctx,
                  const FieldRules& rules) {
  auto expected = [&] {
    return minN == maxN ? "expected an array of " + std::to_string(minN) + " numbers"
                        : "expected an array of " + std::to_string(minN) + " to " + std::to_string(maxN) + " numbers";
  };
  // Bounding the length comes before any write, because out is a plain array that need hold no
  // more than maxN floats.
  if (!j.is_array() || static_cast<int>(j.size()) < minN || static_cast<int>(j.size()) > maxN)
    return ctx.Error(path, expected() + ", got " + JsonTypeName(j)), false;
  // Limiting each number to the float range keeps the narrowing below defined; 1e300 is refused
  // with a message.
  constexpr double kFloat = std::numeric_limits<float>::max();
  // Writes as many elements as the JSON has and leaves the rest at the caller's presets. The first
  // bad number ends the loop, with the ones before it already written.
  for (size_t i = 0; i < j.size(); ++i) {
    double v = 0;
    if (!CheckNumber(j[i], -kFloat, kFloat, false, rules, Index(path, i), ctx, v)) return false;
    out[i] = static_cast<float>(v);
  }
  return true;
}

bool DecodeColor(const Json& j, Color& out, const std::string& path, CompileContext& ctx) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    // Alpha starts at 255, so the six-digit form is opaque.
    unsigned r = 0, g = 0, b = 0, a = 255;
    bool ok = false;
    // Checks the characters after the '#' before sscanf sees them, since %2x by itself also takes
    // leading spaces and signs.
    auto hex = [&](size_t n) {
      for (size_t i = 1; i < n; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
      return true;
    };
    if (s.size() == 7 && s[0] == '#' && hex(7)) ok = std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3;
    if (s.size() == 9 && s[0] == '#' && hex(9)) ok = std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a) == 4;
    if (ok) {
      // Maps 0..255 to 0..1: "#FF8000" gives 1, about 0.502, 0 and alpha 1.
      out = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
      return true;
    }
  } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Preset to 1 so that [r, g, b] without a fourth number is opaque too.
    float v[4] = {1, 1, 1, 1};
    FieldRules unit;
    unit.min = 0;
    unit.max = 1;
    if (!DecodeVector(j, 3, 4, v, path, ctx, unit)) return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
  }
  // Malformed strings, arrays of a wrong length and other types end up here; a bad number inside
  // an array was reported by DecodeVector at its own index.
  ctx.Error(path, "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] in 0..1, got " + JsonTypeName(j));
  return false;
}

// Takes a bit mask, an array of layers or the word "Everything". In an array, names and numbers
// may be mixed: [0, 3] sets bits 0 and 3, which is 9. Repeats change nothing, and an empty array
// gives 0. If one entry is bad, out keeps the bits of the good ones and the caller must not use
// it.
bool DecodeLayerMask(const Json& j, LayerMask& out, const std::string& path, CompileContext& ctx) {
  out.value = 0;
  if (j.is_number_integer()) {
    double v = 0;
    FieldRules none;
    if (!CheckNumber(j, 0, 4294967295.0, true, none, path, ctx, v)) return false;
    out.value = static_cast<uint32_t>(v);
    return true;
  }
  if (j.is_array()) {
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
      // Stays -1 unless the entry resolves. Without project settings in the context no name can,
      // so names are then reported as errors while numbers still work.
      int layer = -1;
      if (j[i].is_string() && ctx.project()) layer = ctx.project()->LayerIndex(j[i].get<std::string>());
      else if (j[i].is_number_integer() && j[i].get<int64_t>() >= 0 && j[i].get<int64_t>() <= 31)
        layer = static_cast<int>(j[i].get<int64_t>());
      if (layer < 0 || layer > 31) {
        ctx.Error(Index(path, i), "expected a layer name from project.json or 0..31, got " + JsonTypeName(j[i]));
        ok = false;
        continue;
      }
      out.value |= 1u << layer;
    }
    return ok;
  }
  // The word counts only as the whole value; inside an array it would be looked up as a layer
  // name.
  if (j.is_string() && j.get_ref<const std::string&>() == "Everything") {
    out = LayerMask::Everything();
    return true;
  }
  ctx.Error(path, "expected a layer mask (an array of layer names, \"Everything\" or a bit mask), got " +
                      JsonTypeName(j));
  return false;
}

// The JSON type decides the kind: 3 is an Int and 3.0 a Float. Null succeeds with the default
// scalar, while arrays and objects are refused.
bool DecodeScalar(const Json& j, DataScalar& out, const std::string& path, CompileContext& ctx) {
  out = DataScalar{};
  switch (j.type()) {
    case Json::value_t::null: return true;
    case Json::value_t::boolean:
      out.kind = DataScalar::Kind::Bool;
      out.boolean = j.get<bool>();
      return true;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      double v = 0;
      // The bounds lie just inside the int64 range, which ends near 9.223e18, so reading an
      // unsigned value as int64 below cannot wrap.
      if (!CheckNumber(j, -9.2e18, 9.2e18, true, FieldRules{}, path, ctx, v)) return false;
      out.kind = DataScalar::Kind::Int;
      out.integer = j.get<int64_t>();
      // An Int fills number as well, because DecodeOpArg reads number for a Float argument
      // whichever of the two kinds was written.
      out.number = v;
      return true;
    }
    case Json::value_t::number_float:
      out.kind = DataScalar::Kind::Float;
      out.number = j.get<double>();
      return true;
    case Json::value_t::string:
      out.kind = DataScalar::Kind::String;
      out.text = j.get<std::string>();
      return true;
    default:
      ctx.Error(path, "expected null, true or false, a number or a string, got " + JsonTypeName(j));
      return false;
  }
}

std::string DataScalar::Describe() const {
  switch (kind) {
    case Kind::None: return "null";
    case Kind::Bool: return boolean ? "true" : "false";
    case Kind::Int: return "the integer " + std::to_string(integer);
    case Kind::Float: return "the number " + Num(number);
    case Kind::String: return "the string " + Quote(text);
  }
  return "";
}

// Converts a scalar to the kind an operation takes. The kinds must match except that an Int may
// serve as a Float: 3 becomes 3.0f, but 3.0 is refused for an Int. It reports nothing itself; the
// caller words the error.
bool DecodeOpArg(const DataScalar& v, ArgKind kind, OpArg& out) {
  constexpr double kFloat = std::numeric_limits<float>::max();
  switch (kind) {
    case ArgKind::None: out = std::monostate{}; return v.kind == DataScalar::Kind::None;
    // DataScalar holds 64 bits and the operation takes an int, so 2147483648 is refused here and
    // not truncated.
    case ArgKind::Int:
      if (v.kind != DataScalar::Kind::Int || v.integer < std::numeric_limits<int>::min() ||
          v.integer > std::numeric_limits<int>::max())
        return false;
      out = static_cast<int>(v.integer);
      return true;
    case ArgKind::Float:
      // The negated comparison also refuses NaN, for which every ordered comparison is false.
      if ((v.kind != DataScalar::Kind::Int && v.kind != DataScalar::Kind::Float) || !(std::abs(v.number) <= kFloat))
        return false;
      out = static_cast<float>(v.number);
      return true;
    case ArgKind::Bool:
      if (v.kind != DataScalar::Kind::Bool) return false;
      out = v.boolean;
      return true;
    case ArgKind::String:
      if (v.kind != DataScalar::Kind::String) return false;
      out = v.text;
      return true;
  }
  return false;
}

// ---- references inside a file ----------------------------------------------------------------------------------

bool CompileObjectIndex(const Json& j, const std::string& path, CompileContext& ctx, int& index,
                        std::string* componentType) {
  if (!j.is_object() || !j.contains("object") || !j["object"].is_string())
    return ctx.Error(path, "expected a reference {\"object\": \"id\"}, got " + JsonTypeName(j)), false;
  // Comment keys get no exception here: anything besides "object" and "component" is an error.
  for (auto& [k, v] : j.items())
    if (k != "object" && k != "component") return ctx.Error(Child(path, k), "unknown key in a reference"), false;
  const std::string& id = j["object"].get_ref<const std::string&>();
  // ids has to hold all objects of the file before the first reference is compiled, or a reference
  // to a later object would be reported as pointing nowhere.
  auto it = ctx.ids.find(id);
  if (it == ctx.ids.end())
    return ctx.Error(path, "the reference points nowhere: no object with id " + Quote(id) + " in this file"), false;
  index = it->second;
  if (componentType) {
    // Cleared first, so an empty string after success tells the caller that no component was
    // named.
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
// An object that is an instance takes its components from the first object of its template, at any
// depth. If A is an instance of a template whose first object is an instance of another, the walk
// ends at that other template's first object. The chain must not form a cycle, or the loop would
// not end.
const ObjectDef* RootOf(const ObjectDef* od) {
  while (od->instanceOf && !od->instanceOf->objects.empty()) od = &od->instanceOf->objects[0];
  return od;
}
}  // namespace

// Returns the position in the root definition's components, or -1 with error set. index must be
// valid for ctx.defs, as it is not checked; CompileObjectIndex supplies it in both uses here.
int FindComponentInDef(const CompileContext& ctx, int index, bool (*isT)(const Component*),
                       const std::string& typeName, std::string& error) {
  const ObjectDef* od = RootOf(&(*ctx.defs)[static_cast<size_t>(index)]);
  for (size_t k = 0; k < od->components.size(); ++k) {
    const TypeInfo* type = od->components[k].type;
    if (!type) continue;
    if (!typeName.empty() && type->name != typeName) continue;
    // No live component exists at compile time, so the type's prototype stands in for it in the
    // isT test.
    if (isT(type->Prototype())) return static_cast<int>(k);
  }
  // The message names the object that was referred to, not the template object at the end of the
  // walk.
  const std::string& id = (*ctx.defs)[static_cast<size_t>(index)].id;
  error = typeName.empty() ? "the reference points nowhere: object " + Quote(id) + " has no component of the field's type"
                           : "the reference points nowhere: object " + Quote(id) + " has no " + typeName +
                                 " of the field's type";
  return -1;
}

// Finds on a live object what FindComponentInDef found in its definition: the first component that
// matches the name, if one is given, and passes isT. The two tests must stay alike, or a reference
// accepted at compile time could resolve to another component or to null.
Component* FindComponentOnObject(GameObject* go, bool (*isT)(const Component*), const std::string& typeName) {
  if (!go) return nullptr;
  for (auto& c : go->components()) {
    if (!typeName.empty() && (!c->type() || c->type()->name != typeName)) continue;
    if (isT(c.get())) return c.get();
  }
  return nullptr;
}

// ---- whole files ---------------------------------------------------------------------------------------------

bool CheckDataFormat(const Json& doc, const DataFileKind& kind, CompileContext& ctx, int& format) {
  auto reads = [&] {
    return kind.minFormat == kind.maxFormat
               ? "this version reads format " + std::to_string(kind.maxFormat)
               : "this version reads formats " + std::to_string(kind.minFormat) + " to " +
                     std::to_string(kind.maxFormat);
  };
  if (!doc.is_object()) {
    ctx.Error("$", std::string("expected a JSON object at the top of ") + kind.what + ", got " + JsonTypeName(doc));
    return false;
  }
  auto it = doc.find("format");
  if (it == doc.end()) {
    ctx.Error("$", "missing \"format\" (" + reads() + ")");
    return false;
  }
  const Json& f = *it;
  // Stands for an unusable format. Strings and floats such as 2.0 leave it as it is, and it is
  // refused below as long as minFormat is not negative.
  int64_t v = -1;
  // Huge unsigned values are sent to -1 before the cast, which could otherwise wrap them.
  if (f.is_number_unsigned()) v = f.get<uint64_t>() <= 1000000u ? static_cast<int64_t>(f.get<uint64_t>()) : -1;
  else if (f.is_number_integer()) v = f.get<int64_t>();
  if (v < kind.minFormat || v > kind.maxFormat) {
    // Strings are quoted and other plain values shown as written; for an array or object only the
    // type is named, which keeps the line short.
    std::string shown = f.is_string() ? Quote(f.get_ref<const std::string&>()) : f.is_primitive() ? f.dump() : JsonTypeName(f);
    ctx.Error("$.format", "unsupported format " + shown + " (" + reads() + ")");
    return false;
  }
  format = static_cast<int>(v);
  return true;
}

// Parses the text, then checks the format, and succeeds with doc ready for the kind's own
// decoding. The format number is returned through the last parameter. After a false return doc may
// be parsed but must not be used.
bool OpenDataFile(std::string_view text, const DataFileKind& kind, CompileContext& ctx, Json& doc, int& format) {
  std::string reason;
  if (!ParseJsonText(text, doc, reason)) {
    ctx.Error("$", reason);
    return false;
  }
  // Set before the format check, so that its errors can already carry line numbers.
  ctx.SetSource(text);
  if (!CheckDataFormat(doc, kind, ctx, format)) return false;
  // Removed once read, so that a later check for unknown keys does not trip over it.
  doc.erase("format");
  return true;
}

}  // namespace qr
