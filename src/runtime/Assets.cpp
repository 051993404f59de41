/*
 * Turns names from data into files under one root, reads them and keeps the results in maps. A
 * name is first checked as text (ResolveDataPath, SafeName), then on disk (DataFileProblem), and
 * only then read, loaded or compiled. Failures come back as reasons or lines added to the caller's
 * error list, and only successes are cached. Loaders and the template compiler are handed this
 * database, so one load can ask it for further assets while still under way.
 */
#include "runtime/Assets.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "runtime/Log.h"

namespace qr {
namespace fs = std::filesystem;

namespace {

// A call can fail without setting errno; EIO stands in for 0, so a failure is never described as a
// success.
std::string SystemReason(int err) { return std::generic_category().message(err ? err : EIO); }

// Why `file` is not a plain file that can be opened ("" when it is). Every check goes through an error code: a name
// the system refuses (a part longer than 255 bytes, say) is a reason like any other, never an exception.
std::string PlainFileProblem(const fs::path& file) {
  std::error_code ec;
  fs::file_status st = fs::status(file, ec);
  if (ec) return ec.message();
  if (fs::is_directory(st)) return "a folder, not a file";
  if (!fs::is_regular_file(st)) return "not a plain file";
  return {};
}

// The status call follows links, so a link whose target is gone counts as missing. Other errors,
// such as a denied permission, don't, which lets callers report them with their own reason.
bool Missing(const fs::path& file) {
  std::error_code ec;
  (void)fs::status(file, ec);
  return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

// Component by component, so that "/data2" is not taken to be inside "/data".
bool Inside(const fs::path& root, const fs::path& p) {
  auto q = p.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++q) {
    if (r->empty()) continue;  // a trailing separator
    if (q == p.end() || *r != *q) return false;
  }
  // The root ran out without a mismatch, so p is the root itself or lies below it. The comparison
  // is purely textual: both paths must already have their links and dots resolved.
  return true;
}

// The system calls take names that end at the first NUL, so a name with one inside would open a
// different, shorter path than the one checked.
bool PlainName(std::string_view name) { return name.find('\0') == std::string_view::npos; }

}  // namespace

bool ReadFileText(const fs::path& file, std::string& out, std::string& reason) {
  reason = PlainFileProblem(file);
  if (!reason.empty()) return false;
  errno = 0;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    reason = SystemReason(errno);
    return false;
  }
  std::string text;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  // Saved before fclose, which may change errno.
  const int err = errno;
  std::fclose(f);
  if (failed) {
    reason = SystemReason(err);
    return false;
  }
  // The caller's string is replaced only here, so a failed read leaves it as it was.
  out = std::move(text);
  return true;
}

bool ReadFileText(const fs::path& file, std::string& out) {
  std::string reason;
  return ReadFileText(file, out, reason);
}

bool WriteFileText(const fs::path& file, std::string_view bytes, std::string& reason) {
  errno = 0;
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) {
    reason = SystemReason(errno);
    return false;
  }
  // The first failure is the one worth telling; a full disk usually shows only at the flush or the close.
  int err = 0;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) err = errno ? errno : EIO;
  if (std::fflush(f) != 0 && !err) err = errno ? errno : EIO;
  if (std::fclose(f) != 0 && !err) err = errno ? errno : EIO;
  if (!err) return true;
  reason = SystemReason(err);
  // A file cut short is not left looking like a good one (devices and pipes are left alone).
  std::error_code ec;
  // symlink_status looks at the name itself, so a link is left in place too, even one that leads
  // to a plain file.
  if (fs::is_regular_file(fs::symlink_status(file, ec))) fs::remove(file, ec);
  return false;
}

fs::path AssetDb::DataRootOf(const fs::path& file, const std::string& rel) {
  fs::path root = file;
  const fs::path relPath(rel);  // one object: iterators of two temporaries never compare equal
  // One parent per component of rel: "/d/sprites/ui/a.png" with "sprites/ui/a.png" goes up three
  // times and gives "/d".
  for (auto it = relPath.begin(); it != relPath.end(); ++it) root = root.parent_path();
  return root;
}

std::vector<std::string> AssetDb::FilesOf(const std::string& folder, const std::string& extension) const {
  std::vector<std::string> files;
  const fs::path root = dataDir_ / folder;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return files;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, which ends the walk: an entry whose kind can't be read is passed over
    // and the listing goes on.
    std::error_code kindError;
    // Named as the data names them: a link keeps its own path, wherever it leads.
    if (it->is_regular_file(kindError) && it->path().extension() == extension)
      files.push_back(it->path().lexically_relative(dataDir_).generic_string());
  }
  // Directory order is unspecified; sorting gives the same list on every machine.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> AssetDb::StrayEntries(const std::string& folder, const std::string& extension) const {
  std::vector<std::string> lines;
  const fs::path root = dataDir_ / folder;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return lines;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != extension) continue;
    const std::string rel = it->path().lexically_relative(dataDir_).generic_string();
    std::string problem = DataFileProblem(it->path());
    if (problem.empty()) continue;
    // The walk has just listed this entry, so a missing file here means the link's target is
    // absent, and this wording says more than the system's.
    if (Missing(it->path())) problem = "a link that points nowhere";
    lines.push_back(rel + ": " + problem + " (data files are plain files inside the data folder)");
  }
  if (ec) lines.push_back(folder + "/: cannot be listed: " + ec.message());
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A quick proof that can only say yes. False means not proven, and DataFileProblem then resolves
// the links and decides.
bool AssetDb::PlainInside(const fs::path& file) const {
  const fs::path rel = file.lexically_relative(dataDir_);
  if (rel.empty()) return false;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec)) || ec) return false;
  fs::path dir = dataDir_;
  for (auto it = rel.begin(), last = std::prev(rel.end()); it != last; ++it) {
    if (*it == "." || *it == ".." || it->empty()) return false;
    dir /= *it;
    // With templates/ui/a.json accepted, templates/ui/b.json finds both folders here and costs one
    // status call, for the file itself.
    if (plainDirs_.count(dir.native())) continue;
    if (!fs::is_directory(fs::symlink_status(dir, ec)) || ec) return false;  // a link: resolved the careful way
    plainDirs_.insert(dir.native());
  }
  return true;
}

std::string AssetDb::DataFileProblem(const fs::path& file) const {
  // Resolving every link of the path costs a system call per folder of it; a plain path needs one for the file.
  if (PlainInside(file)) return {};
  std::string problem = PlainFileProblem(file);
  if (!problem.empty()) return problem;
  std::error_code ec;
  const fs::path real = fs::canonical(file, ec);
  if (ec) return ec.message();
  // Both sides have their links resolved, so a data folder that is itself reached through a link
  // still contains its own files.
  if (!Inside(realDataDir_, real)) return "a link that leads out of the data folder";
  return {};
}

AssetDb::AssetDb(fs::path dataDir, const ProjectSettings* project, const Registry* registry)
    : dataDir_(std::move(dataDir)), project_(project), registry_(registry) {
  std::error_code ec;
  // The weak form accepts a folder that doesn't exist yet; if even that fails, the path is only
  // made absolute and tidied as text.
  realDataDir_ = fs::weakly_canonical(dataDir_, ec);
  if (ec) realDataDir_ = fs::absolute(dataDir_, ec).lexically_normal();
}


bool AssetDb::LoadAs(std::type_index type, const std::string& rel, std::vector<std::string>& errors) {
  auto asset = LoadAny(type, rel, errors);
  if (!asset) return false;
  const AssetCheck* check = registry_ ? registry_->Check(type) : nullptr;
  if (!check) return true;
  // Only what the check adds counts as failure, since the caller's list may already hold errors
  // from other files. A kind without a check passes once it loads.
  size_t before = errors.size();
  (*check)(asset.get(), rel, errors);
  return errors.size() == before;
}

bool AssetDb::ResolveDataPath(const std::string& rel, fs::path& out) const {
  fs::path p(rel);
  if (rel.empty() || p.is_absolute() || !PlainName(rel)) return false;
  // Refused wherever it stands, so "a/../b" fails although it would stay inside. This looks at the
  // text only; links are left to DataFileProblem.
  for (auto& part : p)
    if (part == "..") return false;
  out = dataDir_ / p;
  return true;
}

std::shared_ptr<const void> AssetDb::LoadAny(std::type_index type, const std::string& rel,
                                             std::vector<std::string>& errors) {
  // The type is part of the key, so one file loaded as two kinds has two entries and the cast in
  // Load always meets the type it was stored under.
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
  if (Missing(file)) {
    errors.push_back("the reference points nowhere: no asset file " + Quote(rel) + " in the data folder");
    return nullptr;
  }
  if (std::string problem = DataFileProblem(file); !problem.empty()) {
    errors.push_back(Quote(rel) + " cannot be read: " + problem);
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
  // The data folder's resources first, then the folders made by the build (the version it writes), which lie
  // outside the data folder by design.
  std::vector<fs::path> bases{base};
  for (const fs::path& extra : resourceFolders_) bases.push_back(extra / resourcePath);
  // All endings are tried in one folder before the next folder, the bare name first, so a .json in
  // the data folder wins over a .txt in an added one. When nothing matches, the result is empty
  // and no error is logged.
  for (size_t i = 0; i < bases.size(); ++i)
    for (const char* ext : {"", ".txt", ".csv", ".json", ".bytes"}) {
      fs::path f = bases[i];
      // Appends to the name as it stands: "a.b" becomes "a.b.txt", where replace_extension would
      // give "a.txt".
      f += ext;
      std::string text;
      const std::string problem = i == 0 ? DataFileProblem(f) : PlainFileProblem(f);
      if (problem.empty() && ReadFileText(f, text)) {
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
// Subfolders are allowed, as in "ui/button". A "." part is refused along with "..", so "./menu"
// can't be cached as a second name for "menu".
bool SafeName(const std::string& name) {
  if (name.empty() || !PlainName(name)) return false;
  fs::path p(name);
  if (p.is_absolute()) return false;
  for (auto& part : p)
    if (part == ".." || part == ".") return false;
  return true;
}
}  // namespace

bool AssetDb::TemplateExists(const std::string& name) const {
  return SafeName(name) && DataFileProblem(TemplateFile(name)).empty();
}
bool AssetDb::SceneExists(const std::string& name) const { return SafeName(name) && DataFileProblem(SceneFile(name)).empty(); }

std::shared_ptr<const TemplateDef> AssetDb::Compile(const fs::path& file, const std::string& name, bool isTemplate,
                                                    std::vector<std::string>& errors) {
  std::string text, reason;
  // Lexically: a link is named by its own path in the data folder, not by where it leads.
  fs::path shown = file.lexically_relative(dataDir_);
  if (!ReadFileText(file, text, reason)) {
    errors.push_back(shown.string() + ": cannot be read: " + reason);
    return nullptr;
  }
  // registry_ must be set by now; LoadAny and LoadAs manage without one, but the compile context
  // takes a reference.
  CompileContext ctx(shown.string(), *registry_, this, project_);
  auto def = CompileDataText(text, isTemplate, name, ctx);
  // Passed on whether or not a definition came back.
  errors.insert(errors.end(), ctx.errors().begin(), ctx.errors().end());
  return def;
}

std::shared_ptr<const TemplateDef> AssetDb::GetTemplate(const std::string& name, std::vector<std::string>& errors) {
  if (auto it = templates_.find(name); it != templates_.end()) return it->second;
  if (!TemplateExists(name)) {
    // Separates a file that is there but unusable, which gets its own reason, from one that is
    // absent. A name that SafeName refuses is reported as absent and never looked up on disk.
    if (SafeName(name) && !Missing(TemplateFile(name)))
      errors.push_back("the template " + Quote(name) + " cannot be read: " + DataFileProblem(TemplateFile(name)));
    else
      errors.push_back("the reference points nowhere: no template " + Quote(name) + " in templates/");
    return nullptr;
  }
  // compiling_ is the stack of templates now being compiled. If a instances b and b instances a,
  // the stack is [a, b] when a is asked for again, and the request fails instead of recursing
  // forever.
  if (std::find(compiling_.begin(), compiling_.end(), name) != compiling_.end()) {
    errors.push_back("templates/" + name + ".json: the template instances itself (directly or through others)");
    return nullptr;
  }
  compiling_.push_back(name);
  auto def = Compile(TemplateFile(name), name, true, errors);
  // Popped on failure as well, or a later try would be mistaken for a cycle.
  compiling_.pop_back();
  if (def) templates_[name] = def;
  return def;
}

std::shared_ptr<const TemplateDef> AssetDb::GetScene(const std::string& name, std::vector<std::string>& errors) {
  if (auto it = scenes_.find(name); it != scenes_.end()) return it->second;
  if (!SceneExists(name)) {
    if (SafeName(name) && !Missing(SceneFile(name)))
      errors.push_back("the scene " + Quote(name) + " cannot be read: " + DataFileProblem(SceneFile(name)));
    else
      errors.push_back("no scene " + Quote(name) + " in scenes/");
    return nullptr;
  }
  // A scene needs no place on compiling_; the templates it instances are guarded in GetTemplate.
  auto def = Compile(SceneFile(name), name, false, errors);
  if (def) scenes_[name] = def;
  return def;
}

void AssetDb::LogErrors(const std::vector<std::string>& errors) const {
  for (auto& e : errors) Log::Error(e);
}

// Assets already handed out live on through their shared_ptr. The next load reads the disk again
// and makes a new object, so an old Asset and a new one of the same path compare unequal.
void AssetDb::ClearCache() {
  cache_.clear();
  templates_.clear();
  scenes_.clear();
}

}  // namespace qr
