#pragma once

// For code that reads JSON itself: custom codecs (a value with its own syntax) and the loaders of whole data files.
// Registration files include runtime/Bindings.h instead; docs/data-format.md gives the syntax of every kind.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Bindings.h"
#include "runtime/Json.h"

namespace qr {

// Keys an author may add anywhere to explain a file: "comment" and any key starting with "//".
bool IsCommentKey(std::string_view key);
// Reports every key of `j` that is neither allowed nor a comment: a typo in a key would otherwise silently fall
// back to a default.
void CheckKeys(const Json& j, std::initializer_list<const char*> allowed, const std::string& path, const char* what,
               CompileContext& ctx);

// A value ready for every instance.
template <class T>
CompiledValue ConstantValue(T value) {
  CompiledValue v;
  v.constant = std::make_shared<const T>(std::move(value));
  return v;
}

// Checks one number read from data against a C++ type's range (lowest..highest, integral or not) and the rules;
// reports the problem itself.
bool CheckNumber(const Json& j, double lowest, double highest, bool integral, const FieldRules& rules,
                 const std::string& path, CompileContext& ctx, double& out);
bool DecodeVector(const Json& j, int minN, int maxN, float* out, const std::string& path, CompileContext& ctx,
                  const FieldRules& rules = {});
bool DecodeColor(const Json& j, Color& out, const std::string& path, CompileContext& ctx);
bool DecodeLayerMask(const Json& j, LayerMask& out, const std::string& path, CompileContext& ctx);
bool DecodeScalar(const Json& j, DataScalar& out, const std::string& path, CompileContext& ctx);

// Resolves {"object": id} to the index of the object definition; reports the error itself.
bool CompileObjectIndex(const Json& j, const std::string& path, CompileContext& ctx, int& index,
                        std::string* componentType);
// Finds whether the object definition at `index` (or the root of the template it instances) has a component
// that is a T (isT), optionally of the named registered type; returns its index among the components or -1.
int FindComponentInDef(const CompileContext& ctx, int index, bool (*isT)(const Component*),
                       const std::string& typeName, std::string& error);
Component* FindComponentOnObject(GameObject* go, bool (*isT)(const Component*), const std::string& typeName);

// ---- whole data files ----------------------------------------------------------------------------------------

// What one kind of data file is: its name in messages and the format versions this build reads.
struct DataFileKind {
  const char* what;  // "a sound bank", "a scene file"
  int minFormat = 1, maxFormat = 1;
};

// Parses `text`, checks that it is an object with a readable "format" (which it removes from `doc`), and sets the
// context's source so that errors carry line numbers. False (errors reported) when the document cannot be read.
bool OpenDataFile(std::string_view text, const DataFileKind& kind, CompileContext& ctx, Json& doc, int& format);
// The same check on a document that keeps its "format" key.
bool CheckDataFormat(const Json& doc, const DataFileKind& kind, CompileContext& ctx, int& format);

// Reads `j` as a registered record and writes it into `out` at once: for files read into plain structures.
template <class R>
bool ReadRecord(const Json& j, const std::string& path, CompileContext& ctx, R& out) {
  CompiledValue v;
  if (!CompileValue(CodecOf<R>(), j, path, ctx, FieldRules{}, v)) return false;
  InstanceContext none;
  AssignValue(CodecOf<R>(), &out, v, none);
  return true;
}

}  // namespace qr
