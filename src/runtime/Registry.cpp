/*
 * Holds the tables that describe component types, records and enumerations, and finds entries by
 * C++ type or, for components, by name. The first registration wins; a repeat is noted as a
 * problem and its data never reaches the lookups. The functions in detail fill these descriptions
 * with fields and operations, storing member pointers as raw bytes beside the functions given with
 * them. Lookups of unknown entries return null.
 */
#include "runtime/Registry.h"

#include <cstdlib>

namespace qr {

namespace {
Registry::Registrar& DefaultRegistrarSlot() {
  // Null until a registrar is set. The local static exists from the first call, whatever the order
  // of static initialisation.
  static Registry::Registrar registrar = nullptr;
  return registrar;
}
}  // namespace

void Registry::SetDefaultRegistrar(Registrar registrar) { DefaultRegistrarSlot() = registrar; }
Registry::Registrar Registry::DefaultRegistrar() { return DefaultRegistrarSlot(); }

void Registry::Duplicate(const std::string& what, const std::string& name) {
  problems_.push_back("the registry was given " + what + " " + name + " twice; the second registration is ignored");
}

// A type is new only if both its name and its C++ type are unused. The reference is taken before
// the pointer is moved and stays valid, since moving a unique_ptr leaves the object where it is.
TypeInfo& Registry::NewType(std::string_view name, std::type_index cpp) {
  auto info = std::make_unique<TypeInfo>();
  info->name = std::string(name);
  info->cpp = cpp;
  TypeInfo& ref = *info;
  if (byName_.count(name) || byCpp_.count(cpp)) {
    Duplicate("the component type", "\"" + std::string(name) + "\"");
    // Kept alive so that the caller can go on binding fields to the returned reference without
    // touching the registered type.
    discarded_.push_back(std::move(info));
    return ref;
  }
  // This table only points at the entry; byName_ owns it.
  byCpp_[cpp] = &ref;
  byName_[std::string(name)] = std::move(info);
  return ref;
}

RecordInfo& Registry::NewRecord(std::string_view name, std::type_index cpp) {
  // Indexing creates an empty slot for a new type, so a filled one means a repeat. Only the C++
  // type is compared, not the name.
  auto& slot = records_[cpp];
  if (slot) {
    Duplicate("the record", "\"" + std::string(name) + "\"");
    // A throwaway record takes the fields that the repeated registration goes on to bind.
    discardedRecords_.push_back(std::make_unique<RecordInfo>());
    return *discardedRecords_.back();
  }
  slot = std::make_unique<RecordInfo>();
  slot->name = std::string(name);
  return *slot;
}

void Registry::NewEnum(std::string name, std::type_index cpp, std::vector<std::pair<std::string, int64_t>> values) {
  auto& slot = enums_[cpp];
  if (slot) {
    Duplicate("the enumeration", "\"" + name + "\"");
    return;
  }
  slot = std::make_unique<EnumInfo>();
  slot->name = std::move(name);
  slot->values = std::move(values);
}

const TypeInfo* Registry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

// Matches the exact C++ type; a base class does not find its derived types.
const TypeInfo* Registry::Find(std::type_index cpp) const {
  auto it = byCpp_.find(cpp);
  return it == byCpp_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::Types() const {
  std::vector<const TypeInfo*> out;
  out.reserve(byName_.size());
  for (auto& [name, info] : byName_) out.push_back(info.get());
  return out;
}

const RecordInfo* Registry::FindRecord(std::type_index cpp) const {
  auto it = records_.find(cpp);
  return it == records_.end() ? nullptr : it->second.get();
}

const EnumInfo* Registry::FindEnum(std::type_index cpp) const {
  auto it = enums_.find(cpp);
  return it == enums_.end() ? nullptr : it->second.get();
}

// Runs the factory on each call. Null means an unknown name, a type without a factory, or a
// factory that returned null.
std::shared_ptr<Component> Registry::Create(std::string_view name) const {
  const TypeInfo* t = Find(name);
  if (!t || !t->factory) return nullptr;
  return t->factory();
}

const AssetLoader* Registry::Loader(std::type_index type) const {
  auto it = loaders_.find(type);
  return it == loaders_.end() ? nullptr : &it->second;
}

const AssetCheck* Registry::Check(std::type_index type) const {
  auto it = checks_.find(type);
  return it == checks_.end() ? nullptr : &it->second;
}

namespace detail {

namespace {
// Pointers to members of different classes share no common type, so their bytes are kept and have
// to be read back as the exact type they came from.
void Store(unsigned char* out, size_t capacity, const void* p, size_t size) {
  // Member pointers are one or two words on every ABI the game builds for; anything else is a build fault.
  if (size > capacity) std::abort();
  std::memcpy(out, p, size);
}
}  // namespace

void AddField(TypeInfo& info, std::string_view name, const ValueCodec& codec, MemberFn member, SetterFn setter,
              const void* pointer, size_t pointerSize, void* (*owner)(Component&)) {
  FieldInfo f;
  f.name = std::string(name);
  f.codec = &codec;
  f.member = member;
  f.setter = setter;
  Store(f.pointer, sizeof f.pointer, pointer, pointerSize);
  // Binding a name again replaces the earlier field. Both lists are erased and extended together,
  // because entry i of fieldOwner belongs to entry i of fields. With a, b and c bound, binding a
  // again gives b, c, a.
  int existing = info.FieldIndex(f.name);
  if (existing >= 0) {
    // Moved to the end, so that "the field just bound" is still the last for the rule setters.
    info.fields.erase(info.fields.begin() + existing);
    info.fieldOwner.erase(info.fieldOwner.begin() + existing);
  }
  info.fields.push_back(std::move(f));
  info.fieldOwner.push_back(owner);
}

void AddRecordField(RecordInfo& info, std::string_view name, const ValueCodec& codec, MemberFn member, const void* pointer,
                    size_t pointerSize) {
  FieldInfo f;
  f.name = std::string(name);
  f.codec = &codec;
  f.member = member;
  Store(f.pointer, sizeof f.pointer, pointer, pointerSize);
  info.fields.push_back(std::move(f));
}

void AddOperation(TypeInfo& info, std::string_view name, ArgKind arg, OperationFn thunk, const void* fn, size_t fnSize) {
  OperationInfo op;
  op.name = std::string(name);
  op.arg = arg;
  op.thunk = thunk;
  Store(op.fn, sizeof op.fn, fn, fnSize);
  // A repeated operation is replaced where it stands, so the order of operations does not change.
  for (auto& existing : info.operations)
    if (existing.name == op.name) {
      existing = std::move(op);
      return;
    }
  info.operations.push_back(std::move(op));
}

}  // namespace detail

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

int TypeInfo::FieldIndex(std::string_view n) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == n) return static_cast<int>(i);
  return -1;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
  for (auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

// Built on first use and then kept, so callers share one instance that this TypeInfo holds on to.
// It is null when there is no factory. Create makes its components separately from it.
Component* TypeInfo::Prototype() const {
  if (!prototype_ && factory) prototype_ = factory();
  return prototype_.get();
}

const FieldInfo* RecordInfo::FindField(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

// If several names share a value, the first listed is returned. The text belongs to this EnumInfo
// and lasts only as long as its values do.
const char* EnumInfo::NameOf(int64_t v) const {
  for (auto& [n, e] : values)
    if (e == v) return n.c_str();
  return "?";
}

}  // namespace qr
