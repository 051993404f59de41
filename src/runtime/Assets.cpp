#include "runtime/Assets.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "runtime/Log.h"

namespace qr {
namespace fs = std::filesystem;

bool ReadFileText(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

fs::path AssetDb::DataRootOf(const fs::path& file, const std::string& rel) {
  fs::path root = file;
  const fs::path relPath(rel);  // one object: iterators of two temporaries never compare equal
  for (auto it = relPath.begin(); it != relPath.end(); ++it) root = root.parent_path();
  return root;
}

std::vector<std::string> AssetDb::FilesOf(const std::string& folder, const std::string& extension) const {
  std::vector<std::string> files;
  const fs::path root = dataDir_ / folder;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return files;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().extension() == extension)
      files.push_back(fs::relative(e.path(), dataDir_).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

AssetDb::AssetDb(fs::path dataDir, const ProjectSettings* project, const Registry* registry)
    : dataDir_(std::move(dataDir)), project_(project), registry_(registry) {}

bool AssetDb::LoadAs(std::type_index type, const std::string& rel, std::vector<std::string>& errors) {
  auto asset = LoadAny(type, rel, errors);
  if (!asset) return false;
  const AssetCheck* check = registry_ ? registry_->Check(type) : nullptr;
  if (!check) return true;
  size_t before = errors.size();
  (*check)(asset.get(), rel, errors);
  return errors.size() == before;
}

bool AssetDb::ResolveDataPath(const std::string& rel, fs::path& out) const {
  fs::path p(rel);
  if (rel.empty() || p.is_absolute()) return false;
  for (auto& part : p)
    if (part == "..") return false;
  out = dataDir_ / p;
  return true;
}

std::shared_ptr<const void> AssetDb::LoadAny(std::type_index type, const std::string& rel,
                                             std::vector<std::string>& errors) {
  auto key = std::make_pair(type, rel);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  const AssetLoader* loader = registry_ ? registry_->Loader(type) : nullptr;
  if (!loader) {
    errors.push_back(rel + ": no loader for this kind of asset");
    return nullptr;
  }
  fs::path file;
  if (!ResolveDataPath(rel, file)) {
    errors.push_back(Quote(rel) + ": asset paths are relative to the data folder and stay inside it");
    return nullptr;
  }
  if (!fs::exists(file)) {
    errors.push_back("the reference points nowhere: no asset file " + Quote(rel) + " in the data folder");
    return nullptr;
  }
  auto asset = (*loader)(*this, file, rel, errors);
  if (asset) cache_[key] = asset;
  return asset;
}

Asset<TextAsset> AssetDb::LoadText(const std::string& resourcePath) {
  // Resources are named without their extension, as game code asks for "Loca/Quillory_texts".
  auto key = std::make_pair(std::type_index(typeid(TextAsset)), "resources/" + resourcePath);
  if (auto it = cache_.find(key); it != cache_.end())
    return Asset<TextAsset>(std::static_pointer_cast<const TextAsset>(it->second));
  fs::path base;
  if (!ResolveDataPath("resources/" + resourcePath, base)) return {};
  // The data folder's resources first, then the folders made by the build (the version it writes).
  std::vector<fs::path> bases{base};
  for (const fs::path& extra : resourceFolders_) bases.push_back(extra / resourcePath);
  for (const fs::path& b : bases)
    for (const char* ext : {"", ".txt", ".csv", ".json", ".bytes"}) {
      fs::path f = b;
      f += ext;
      std::string text;
      if (fs::is_regular_file(f) && ReadFileText(f, text)) {
        auto asset = std::make_shared<TextAsset>(TextAsset{resourcePath, std::move(text)});
        cache_[key] = asset;
        return Asset<TextAsset>(asset);
      }
    }
  return {};
}

fs::path AssetDb::TemplateFile(const std::string& name) const { return dataDir_ / "templates" / (name + ".json"); }
fs::path AssetDb::SceneFile(const std::string& name) const { return dataDir_ / "scenes" / (name + ".json"); }

namespace {
bool SafeName(const std::string& name) {
  if (name.empty()) return false;
  fs::path p(name);
  if (p.is_absolute()) return false;
  for (auto& part : p)
    if (part == ".." || part == ".") return false;
  return true;
}
}  // namespace

bool AssetDb::TemplateExists(const std::string& name) const {
  return SafeName(name) && fs::is_regular_file(TemplateFile(name));
}
bool AssetDb::SceneExists(const std::string& name) const { return SafeName(name) && fs::is_regular_file(SceneFile(name)); }

std::shared_ptr<const TemplateDef> AssetDb::Compile(const fs::path& file, const std::string& name, bool isTemplate,
                                                    std::vector<std::string>& errors) {
  std::string text;
  fs::path shown = fs::relative(file, dataDir_);
  if (!ReadFileText(file, text)) {
    errors.push_back(shown.string() + ": cannot be read");
    return nullptr;
  }
  CompileContext ctx(shown.string(), *registry_, this, project_);
  auto def = CompileDataText(text, isTemplate, name, ctx);
  errors.insert(errors.end(), ctx.errors().begin(), ctx.errors().end());
  return def;
}

std::shared_ptr<const TemplateDef> AssetDb::GetTemplate(const std::string& name, std::vector<std::string>& errors) {
  if (auto it = templates_.find(name); it != templates_.end()) return it->second;
  if (!TemplateExists(name)) {
    errors.push_back("the reference points nowhere: no template " + Quote(name) + " in templates/");
    return nullptr;
  }
  if (std::find(compiling_.begin(), compiling_.end(), name) != compiling_.end()) {
    errors.push_back("templates/" + name + ".json: the template instances itself (directly or through others)");
    return nullptr;
  }
  compiling_.push_back(name);
  auto def = Compile(TemplateFile(name), name, true, errors);
  compiling_.pop_back();
  if (def) templates_[name] = def;
  return def;
}

std::shared_ptr<const TemplateDef> AssetDb::GetScene(const std::string& name, std::vector<std::string>& errors) {
  if (auto it = scenes_.find(name); it != scenes_.end()) return it->second;
  if (!SceneExists(name)) {
    errors.push_back("no scene " + Quote(name) + " in scenes/");
    return nullptr;
  }
  auto def = Compile(SceneFile(name), name, false, errors);
  if (def) scenes_[name] = def;
  return def;
}

void AssetDb::LogErrors(const std::vector<std::string>& errors) const {
  for (auto& e : errors) Log::Error(e);
}

void AssetDb::ClearCache() {
  cache_.clear();
  templates_.clear();
  scenes_.clear();
}

}  // namespace qr
