#include "app/Validate.h"

#include <algorithm>
#include <exception>
#include <set>

#include "GameTypes.h"
#include "app/DataDir.h"
#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "runtime/Assets.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/RuntimeModules.h"

namespace quill {
namespace fs = std::filesystem;

namespace {

// Frames each scene runs for in the dry run: the load happens at the end of the first, every component has started
// and updated by the end of the third.
constexpr int kFramesPerScene = 3;

std::string SceneFileName(const std::string& scene) { return "scenes/" + scene + ".json"; }

// A run's engine, with the text assets the build writes (the version) where a run finds them.
qr::EngineConfig DryRunConfig(const fs::path& data) {
  qr::EngineConfig config = qr::EngineConfig::Scratch(data);
  config.resourceFolders = {BuildResourcesDir()};
  return config;
}

// Runs the scenes that compiled cleanly the way a run would, collecting every warning and error logged meanwhile.
class DryRun {
 public:
  DryRun(const fs::path& data, std::vector<std::string>& errors) : engine_(DryRunConfig(data)), errors_(errors) {
    qr::InstallRuntimeSystems(engine_);
    sink_ = qr::Log::AddSink([this](const qr::LogLine& line) {
      if (line.level != qr::LogLevel::Info) logged_.push_back(line.text);
    });
  }
  ~DryRun() { qr::Log::RemoveSink(sink_); }

  qr::Engine& engine() { return engine_; }

  // Boots the first scene; false when it does not (its errors are listed).
  bool Boot(const std::string& first) {
    current_ = first;
    bool ok = Guarded([&] {
      if (!engine_.LoadSceneNow(first)) return false;
      engine_.Frame();
      return true;
    });
    Flush();
    return ok;
  }

  // Loads the scene by the normal scene change, as --scene does after the first scene, and runs a few frames.
  void Run(const std::string& scene) {
    current_ = scene;
    Guarded([&] {
      engine_.LoadScene(scene);
      for (int i = 0; i < kFramesPerScene; ++i) engine_.Frame();
      return true;
    });
    Flush();
  }

  void Error(const std::string& line) { errors_.push_back(line); }

 private:
  // A part of the game throwing on this data is one more error of the scene, not the end of validation.
  template <class F>
  bool Guarded(F&& f) {
    try {
      return f();
    } catch (const std::exception& e) {
      logged_.push_back(std::string("stopped by an exception: ") + e.what());
      return false;
    }
  }

  void Flush() {
    std::set<std::string> seen;
    for (const std::string& text : logged_)
      if (seen.insert(text).second) errors_.push_back(SceneFileName(current_) + ": while running: " + text);
    logged_.clear();
  }

  qr::Engine engine_;
  std::vector<std::string>& errors_;
  std::vector<std::string> logged_;
  std::string current_;
  int sink_ = 0;
};

// The scene names the running game holds (filled from data) must name scenes that exist.
void CheckSceneName(qr::Engine& engine, const std::string& name, const std::string& where, const std::string& what,
                    std::vector<std::string>& errors) {
  if (name.empty()) {
    errors.push_back(where + ": " + what + " is empty: it must name a scene in scenes/");
    return;
  }
  if (!engine.assets().SceneExists(name))
    errors.push_back(where + ": " + what + " names the scene " + qr::Quote(name) + ", which is not in scenes/");
}

}  // namespace

std::vector<std::string> ValidateData(qr::Engine& engine, int& filesRead) {
  qr::AssetDb& assets = engine.assets();
  // A type or record registered twice means data may be read by the wrong binding: the build, not the data, is
  // at fault, but nothing read with it can be trusted.
  std::vector<std::string> errors = engine.registry().problems();
  filesRead = 0;
  const fs::path data = assets.dataDir();
  std::error_code ec;
  const bool hasProject = fs::is_regular_file(data / "project.json", ec);
  if (!hasProject) errors.push_back("project.json: missing");
  // Errors of project.json were logged when the engine read it; read it again to list them here.
  qr::ProjectSettings check;
  if (hasProject) check.LoadFile((data / "project.json").string(), engine.registry(), errors);
  const std::string first = engine.project().firstScene;
  if (hasProject && first.empty()) errors.push_back("project.json: $.firstScene: missing: the game has no scene to start in");
  if (!first.empty() && !assets.SceneExists(first))
    errors.push_back("project.json: $.firstScene: no scene " + qr::Quote(first) + " in scenes/");

  // Every file of every kind. Templates and scenes are named by their path inside their folder, without the extension.
  auto nameIn = [](const std::string& folder, const std::string& rel) {
    return fs::path(rel).lexically_relative(folder).replace_extension().generic_string();
  };
  auto strays = [&](const std::string& folder, const std::string& extension) {
    for (std::string& line : assets.StrayEntries(folder, extension)) errors.push_back(std::move(line));
  };
  strays("templates", ".json");
  for (const std::string& rel : assets.FilesOf("templates", ".json")) {
    ++filesRead;
    assets.GetTemplate(nameIn("templates", rel), errors);
  }
  strays("scenes", ".json");
  std::vector<std::string> cleanScenes;
  for (const std::string& rel : assets.FilesOf("scenes", ".json")) {
    ++filesRead;
    const size_t before = errors.size();
    const std::string name = nameIn("scenes", rel);
    if (assets.GetScene(name, errors) && errors.size() == before) cleanScenes.push_back(name);
  }
  for (auto& kind : engine.registry().Folders()) {
    strays(kind.folder, kind.extension);
    for (const std::string& rel : assets.FilesOf(kind)) {
      ++filesRead;
      assets.LoadAs(kind.type, rel, errors);
    }
  }
  qr::CheckTextFonts(data, errors);

  // What a run would run. Only when the first scene compiled: every run starts with it.
  if (first.empty() || std::find(cleanScenes.begin(), cleanScenes.end(), first) == cleanScenes.end()) return errors;
  DryRun run(data, errors);
  if (!run.Boot(first)) return errors;
  const std::string firstFile = SceneFileName(first);
  if (GInstance* game = GInstance::Get(run.engine())) {
    if (!game->MainMenuSceenName.empty())
      CheckSceneName(run.engine(), game->MainMenuSceenName, firstFile, "the game instance's MainMenuSceenName", errors);
    const std::vector<std::string> levels = LevelNames(run.engine());
    for (size_t i = 0; i < levels.size(); ++i)
      CheckSceneName(run.engine(), levels[i], firstFile, "level " + std::to_string(i + 1) + " of the level list", errors);
  }
  for (const std::string& scene : cleanScenes) {
    if (scene == first) continue;
    run.Run(scene);
    if (run.engine().ActiveSceneName() != scene) continue;
    for (LevelData* level : run.engine().FindObjectsOfType<LevelData>(true))
      if (level->gameObject()->scene() == run.engine().activeScene())
        CheckSceneName(run.engine(), level->ScoreScreenName, SceneFileName(scene),
                       "the result scene (LevelData's ScoreScreenName)", errors);
  }
  return errors;
}

}  // namespace quill
