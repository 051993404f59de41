#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/Template.h"

namespace qr {

class ProjectSettings;

// A text file from data/resources/, read whole.
struct TextAsset {
  std::string path;
  std::string text;
};

// A typed asset reference as fields hold it: shared, immutable, none when unset.
template <class T>
class Asset {
 public:
  Asset() = default;
  explicit Asset(std::shared_ptr<const T> p) : p_(std::move(p)) {}
  const T* Get() const { return p_.get(); }
  const T* operator->() const { return p_.get(); }
  const T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  const std::shared_ptr<const T>& shared() const { return p_; }
  bool operator==(const Asset& o) const { return p_ == o.p_; }

 private:
  std::shared_ptr<const T> p_;
};

// Finds, loads and caches everything under the data folder: templates (data/templates/<name>.json), scenes
// (data/scenes/<name>.json), text assets (data/resources/) and the asset kinds other modules register loaders
// for (sprites, sounds, animations). Paths in data are relative to the data folder.
// The whole file as bytes; false when it cannot be read (missing, a folder or other non-file, a read error).
bool ReadFileText(const std::filesystem::path& file, std::string& out);
// The same, with the system's reason ("No such file or directory", "a folder, not a file") on failure.
bool ReadFileText(const std::filesystem::path& file, std::string& out, std::string& reason);
// Writes the bytes as the whole file and checks that every one of them reached it: the write, the flush and the
// close. False with the reason ("No space left on device") otherwise.
bool WriteFileText(const std::filesystem::path& file, std::string_view bytes, std::string& reason);

class AssetDb {
 public:
  // Asset kinds are loaded by the loaders `registry` holds (the engine's).
  AssetDb(std::filesystem::path dataDir, const ProjectSettings* project, const Registry* registry);

  const std::filesystem::path& dataDir() const { return dataDir_; }
  const ProjectSettings* project() const { return project_; }

  const Registry* registry() const { return registry_; }
  // The files of a folder of data/ (and its subfolders) with the extension, as paths relative to the data folder,
  // sorted; none when the folder is missing.
  std::vector<std::string> FilesOf(const std::string& folder, const std::string& extension) const;
  std::vector<std::string> FilesOf(const AssetFolder& kind) const { return FilesOf(kind.folder, kind.extension); }
  // The data folder a loader's file belongs to: `file` with the components of `rel` taken off its end (for
  // files that name other files by data path).
  static std::filesystem::path DataRootOf(const std::filesystem::path& file, const std::string& rel);
  // Loads the file as the registered kind and runs its deeper check (for validation); errors are appended.
  bool LoadAs(std::type_index type, const std::string& rel, std::vector<std::string>& errors);

  // Cached by path; on failure the errors are appended and none is returned (and not cached, so a fix is seen).
  std::shared_ptr<const void> LoadAny(std::type_index type, const std::string& rel, std::vector<std::string>& errors);
  template <class T>
  Asset<T> Load(const std::string& rel, std::vector<std::string>& errors) {
    auto p = LoadAny(typeid(T), rel, errors);
    return Asset<T>(std::static_pointer_cast<const T>(p));
  }
  // The same, logging the errors.
  template <class T>
  Asset<T> Load(const std::string& rel) {
    std::vector<std::string> errors;
    auto a = Load<T>(rel, errors);
    LogErrors(errors);
    return a;
  }

  Asset<TextAsset> LoadText(const std::string& resourcePath);
  // A folder searched for text assets after data/resources/ (one a build writes, beside the data).
  void AddResourceFolder(std::filesystem::path folder) { resourceFolders_.push_back(std::move(folder)); }

  // Templates and scenes, compiled once and cached. Errors are appended (file, JSON path, reason per line).
  std::shared_ptr<const TemplateDef> GetTemplate(const std::string& name, std::vector<std::string>& errors);
  std::shared_ptr<const TemplateDef> GetScene(const std::string& name, std::vector<std::string>& errors);
  bool TemplateExists(const std::string& name) const;
  bool SceneExists(const std::string& name) const;
  std::filesystem::path TemplateFile(const std::string& name) const;
  std::filesystem::path SceneFile(const std::string& name) const;
  // A path in data relative to the data folder; rejects absolute paths and any ".." so data cannot read outside.
  bool ResolveDataPath(const std::string& rel, std::filesystem::path& out) const;
  // Why the data file at `file` cannot be read as one ("" when it can): it is missing, a folder, a link that
  // leads out of the data folder, or its name is one the system refuses (a part longer than 255 bytes).
  std::string DataFileProblem(const std::filesystem::path& file) const;
  // A plain file reached from the data folder through plain folders only, so inside it without resolving links.
  bool PlainInside(const std::filesystem::path& file) const;
  // Entries of a folder of data/ that carry the extension but are not data files the game may read: folders,
  // links leading out of the data folder, and the like. One line each, naming the entry by its data path.
  std::vector<std::string> StrayEntries(const std::string& folder, const std::string& extension) const;

  void LogErrors(const std::vector<std::string>& errors) const;
  void ClearCache();

 private:
  std::shared_ptr<const TemplateDef> Compile(const std::filesystem::path& file, const std::string& name,
                                             bool isTemplate, std::vector<std::string>& errors);

  std::filesystem::path dataDir_;
  std::filesystem::path realDataDir_;  // with every link resolved: what "inside the data folder" is measured by
  mutable std::unordered_set<std::string> plainDirs_;  // folders of the data folder found to be no links
  const ProjectSettings* project_;
  const Registry* registry_;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> cache_;
  std::map<std::string, std::shared_ptr<const TemplateDef>> templates_, scenes_;
  std::vector<std::string> compiling_;  // guards against a template that (indirectly) instances itself
  std::vector<std::filesystem::path> resourceFolders_;
};

}  // namespace qr
