#include "runtime/Registry.h"

#include <algorithm>

#include "runtime/Log.h"

namespace qr {

Registry& Registry::Global() {
  static Registry registry;
  return registry;
}

const TypeInfo* Registry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::Find(std::type_index cpp) const {
  auto it = byCpp_.find(cpp);
  return it == byCpp_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::Types() const {
  std::vector<const TypeInfo*> out;
  for (auto& [name, info] : byName_) out.push_back(info.get());
  return out;
}

std::shared_ptr<Component> Registry::Create(std::string_view name) const {
  const TypeInfo* t = Find(name);
  if (!t || !t->factory) return nullptr;
  auto c = t->factory();
  return c;
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
  for (auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

Component* TypeInfo::Prototype() const {
  if (!prototype_ && factory) prototype_ = factory();
  return prototype_.get();
}

void CompileContext::Error(const std::string& path, const std::string& reason) {
  errors_.push_back(file_ + ": " + path + ": " + reason);
}

bool ParseJsonText(std::string_view text, json& out, std::string& reason) {
  try {
    out = json::parse(text.begin(), text.end());
    return true;
  } catch (const json::parse_error& e) {
    size_t at = std::min(e.byte > 0 ? e.byte - 1 : 0, text.size());
    int line = 1, col = 1;
    for (size_t i = 0; i < at; ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    std::string what = e.what();
    auto pos = what.find("syntax error");
    reason = "malformed JSON at line " + std::to_string(line) + ", column " + std::to_string(col) + ": " +
             (pos != std::string::npos ? what.substr(pos) : what);
    return false;
  }
}

std::string JsonTypeName(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return j.get<bool>() ? "true" : "false";
    case json::value_t::string: return "the string " + Quote(j.get<std::string>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "the integer " + j.dump();
    case json::value_t::number_float: return "the number " + j.dump();
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    default: return "an unexpected value";
  }
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s.substr(0, 80)) out += c;
  if (s.size() > 80) out += "...";
  return out + "\"";
}

bool DecodeOpArg(const json& j, ArgKind kind, OpArg& out) {
  switch (kind) {
    case ArgKind::None: out = std::monostate{}; return j.is_null();
    case ArgKind::Int:
      if (!j.is_number_integer()) return false;
      out = j.get<int>();
      return true;
    case ArgKind::Float:
      if (!j.is_number()) return false;
      out = j.get<float>();
      return true;
    case ArgKind::Bool:
      if (!j.is_boolean()) return false;
      out = j.get<bool>();
      return true;
    case ArgKind::String:
      if (!j.is_string()) return false;
      out = j.get<std::string>();
      return true;
  }
  return false;
}

void CallOperation(Component& target, const OperationInfo& op, const OpArg& arg) { op.call(target, arg); }

}  // namespace qr
