/*
 * Turns the project's JSON text into settings and answers lookups of layers by name. The text is
 * read into a ProjectFile through its registered record, then checked and copied into a working
 * copy of the settings, which replaces the current object only if no error was collected.
 * RegisterRecords must therefore have run on the registry before a load.
 */
#include "runtime/ProjectSettings.h"

#include <algorithm>
#include <map>

#include "runtime/Assets.h"
#include "runtime/Codec.h"

namespace qr {

// Every bit set means that every pair of layers collides until a pair is switched off.
ProjectSettings::ProjectSettings() {
  collides.fill(0xffffffffu);
  layers[0] = "Default";
}

// Unused slots have empty names and are skipped, so looking up an empty name gives -1 and not the
// first free slot. If two layers share a name, the lower index wins.
int ProjectSettings::LayerIndex(const std::string& name) const {
  for (int i = 0; i < 32; ++i)
    if (!layers[i].empty() && layers[i] == name) return i;
  return -1;
}

int ProjectSettings::SortingLayerIndex(const std::string& name) const {
  for (size_t i = 0; i < sortingLayers.size(); ++i)
    if (sortingLayers[i] == name) return static_cast<int>(i);
  return -1;
}

void ProjectSettings::SetLayersCollide(int a, int b, bool value) {
  // Keeps the index inside the 32 entries by wrapping, so 33 means layer 1. Both rows are then
  // written, because LayersCollide reads only the row of its first argument.
  a &= 31;
  b &= 31;
  if (value) {
    collides[a] |= 1u << b;
    collides[b] |= 1u << a;
  } else {
    collides[a] &= ~(1u << b);
    collides[b] &= ~(1u << a);
  }
}

namespace {

// project.json as written. Its defaults are those of a new ProjectSettings, so a key left out keeps its value.
struct ProjectFile {
  std::string firstScene;
  float fixedTimestep = 0.02f;
  Vector2 gravity{0, -9.81f};
  int velocityIterations = 8;
  int positionIterations = 3;
  std::map<std::string, std::string> layers;
  std::vector<std::vector<std::string>> ignoreCollisions;
  std::vector<std::string> sortingLayers{"Default"};
  std::vector<std::string> tags{"Untagged"};
  int screenWidth = 1280, screenHeight = 720;
  uint64_t randomSeed = 1;
};

const DataFileKind kProjectFile{"project settings"};

}  // namespace

// A rule such as NonEmpty or Range belongs to the field bound just before it, so these lines must
// move together.
void ProjectSettings::RegisterRecords(Registry& r) {
  // Limits: a step longer than a second is no simulation, and the solver's work grows with its iterations.
  r.Record<ProjectFile>("ProjectSettings")
      .Field("firstScene", &ProjectFile::firstScene)
      .NonEmpty()
      .Field("fixedTimestep", &ProjectFile::fixedTimestep)
      .Positive()
      .AtMost(1)
      .Field("gravity", &ProjectFile::gravity)
      .Range(-1000, 1000)
      .Field("velocityIterations", &ProjectFile::velocityIterations)
      .Range(1, 100)
      .Field("positionIterations", &ProjectFile::positionIterations)
      .Range(1, 100)
      .Field("layers", &ProjectFile::layers)
      .Field("ignoreCollisions", &ProjectFile::ignoreCollisions)
      .Field("sortingLayers", &ProjectFile::sortingLayers)
      .NonEmpty()
      .Field("tags", &ProjectFile::tags)
      .Field("screenWidth", &ProjectFile::screenWidth)
      .Range(1, 16384)
      .Field("screenHeight", &ProjectFile::screenHeight)
      .Range(1, 16384)
      .Field("randomSeed", &ProjectFile::randomSeed);
}

bool ProjectSettings::LoadFile(const std::string& path, const Registry& registry, std::vector<std::string>& errors) {
  std::string text;
  if (!ReadFileText(path, text)) {
    errors.push_back(path + ": cannot be read");
    return false;
  }
  // Errors about the content carry only the last part of the path: "data/project.json" becomes
  // "project.json".
  std::string name = path;
  if (auto pos = name.find_last_of('/'); pos != std::string::npos) name = name.substr(pos + 1);
  return LoadText(text, name, registry, errors);
}

bool ProjectSettings::LoadText(const std::string& text, const std::string& file, const Registry& registry,
                               std::vector<std::string>& errors) {
  CompileContext ctx(file, registry, nullptr, nullptr);
  Json doc;
  int format = 0;
  ProjectFile f;
  // The record is read only if the document opened.
  bool ok = OpenDataFile(text, kProjectFile, ctx, doc, format) && ReadRecord(doc, "$", ctx, f);

  // Starting from the current object means that layer names and collision bits the file does not
  // mention carry over, while the plain fields below are all overwritten from f.
  ProjectSettings next = *this;
  if (ok) {
    next.firstScene = f.firstScene;
    next.fixedTimestep = f.fixedTimestep;
    next.gravity = f.gravity;
    next.velocityIterations = f.velocityIterations;
    next.positionIterations = f.positionIterations;
    next.screenWidth = f.screenWidth;
    next.screenHeight = f.screenHeight;
    next.randomSeed = f.randomSeed;
    next.sortingLayers = f.sortingLayers;
    next.tags = f.tags;
    for (auto& [k, name] : f.layers) {
      int index = -1;
      // At most two digits reach std::stoi, so it can neither throw nor overflow.
      bool digits = !k.empty() && k.size() <= 2 && std::all_of(k.begin(), k.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (digits) index = std::stoi(k);
      // Converting back to text rejects second spellings: "07" parses as 7, but "7" differs from
      // "07". Thus one layer cannot be named under two keys. "32" fails on the range.
      if (index < 0 || index > 31 || std::to_string(index) != k) ctx.Error("$.layers." + k.substr(0, 64), "layer indices are 0..31");
      else if (name.empty()) ctx.Error("$.layers." + k, "expected a layer name");
      else next.layers[static_cast<size_t>(index)] = name;
    }
    for (size_t i = 0; i < f.ignoreCollisions.size(); ++i) {
      const auto& pair = f.ignoreCollisions[i];
      std::string p = "$.ignoreCollisions[" + std::to_string(i) + "]";
      if (pair.size() != 2) {
        ctx.Error(p, "expected a pair of layer names");
        continue;
      }
      // Names are resolved in the working copy, so this loop has to follow the one that fills the
      // layers. Naming the same layer twice stops it colliding with itself.
      int a = next.LayerIndex(pair[0]), b = next.LayerIndex(pair[1]);
      if (a < 0 || b < 0) ctx.Error(p, "unknown layer name " + Quote(a < 0 ? pair[0] : pair[1]));
      else next.SetLayersCollide(a, b, false);
    }
    // "Untagged" is in the list after every successful load. It goes first if the file left it
    // out; otherwise the file's order stands.
    if (std::find(next.tags.begin(), next.tags.end(), "Untagged") == next.tags.end())
      next.tags.insert(next.tags.begin(), "Untagged");
  }
  // Appended, so problems the caller gathered from other files are kept.
  errors.insert(errors.end(), ctx.errors().begin(), ctx.errors().end());
  if (!ctx.ok()) return false;
  *this = std::move(next);
  return true;
}

}  // namespace qr
