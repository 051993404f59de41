#include "app/App.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "GameTypes.h"
#include "app/DataDir.h"
#include "flow/FlowHooks.h"
#include "runtime/Assets.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/Replay.h"
#include "runtime/RuntimeModules.h"
#include "runtime/SystemOpener.h"
#include "services/LocalizationDatabase.h"

namespace quill {
namespace fs = std::filesystem;

namespace {

// A headless run that should end by itself (a level played to its result) but names no bound stops here.
constexpr long long kDefaultMaxFrames = 250000;

bool ParseCount(const std::string& s, long long& out) {
  try {
    size_t used = 0;
    out = std::stoll(s, &used);
    return used == s.size() && out >= 0;
  } catch (...) {
    return false;
  }
}

int Fail(const std::string& reason, int status = kExitFailure) {
  std::fprintf(stderr, "quillory: %s\n", reason.c_str());
  return status;
}

}  // namespace

std::string HelpText() {
  return R"(quillory - a puzzle game about walking ideas

usage: quillory [options]

  (no options)          open the game window at the first scene
  --headless            no window and no sound device; frames advance 0.02 s of real time each
  --scene NAME          start in this scene (the first scene is booted first, then NAME is loaded)
  --steps N             run exactly N frames
  --max-steps N         a run that ends by itself (a level reaching its result) must do so within N frames
  --replay FILE         feed scripted input from FILE (see docs/replay-format.md)
  --record FILE         write this run's input to FILE as a replay
  --report              print one JSON object describing the run on stdout at the end
  --screenshot FILE     write the last frame as a PNG (offscreen, no display needed)
  --size WxH            screen size for headless runs and screenshots (default 1280x720)
  --seed N              random seed (default: the project's, or the replay's)
  --validate            load every data file and list every error
  --list-levels         print the level list, one scene name a line, in play order
  --data DIR            use DIR as the data folder
  --verbose             also print information lines of the log
  --help                this text

Exit status 0 on success; otherwise a one-line reason on stderr and status 1, or 3 when no window could be opened.
)";
}

bool ParseArgs(const std::vector<std::string>& args, AppOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") o.headless = true;
    else if (a == "--report") o.report = true;
    else if (a == "--validate") o.validate = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--verbose") o.verbose = true;
    else if (a == "--list-levels") o.listLevels = true;
    else if (a == "--scene") { if (!value(o.scene)) return false; }
    else if (a == "--replay") { if (!value(o.replayFile)) return false; }
    else if (a == "--record") { if (!value(o.recordFile)) return false; }
    else if (a == "--screenshot") { if (!value(o.screenshotFile)) return false; }
    else if (a == "--data") { if (!value(o.dataDir)) return false; }
    else if (a == "--steps" || a == "--max-steps" || a == "--seed") {
      if (!value(v)) return false;
      long long n = 0;
      if (!ParseCount(v, n)) {
        error = a + " expects a whole number, got '" + v + "'";
        return false;
      }
      if (a == "--steps") o.steps = n;
      else if (a == "--max-steps") o.maxSteps = n;
      else o.seed = static_cast<unsigned long long>(n);
    } else if (a == "--size") {
      if (!value(v)) return false;
      int w = 0, h = 0;
      char x = 0;
      char extra = 0;
      if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w <= 0 || h <= 0 ||
          w > 16384 || h > 16384) {
        error = "--size expects WIDTHxHEIGHT, got '" + v + "'";
        return false;
      }
      o.width = w;
      o.height = h;
      o.sizeGiven = true;
    } else {
      error = "unknown option '" + a + "' (see --help)";
      return false;
    }
  }
  return true;
}

namespace {

int Validate(qr::Engine& engine) {
  qr::AssetDb& assets = engine.assets();
  std::vector<std::string> errors;
  const fs::path data = assets.dataDir();
  if (!fs::is_regular_file(data / "project.json")) errors.push_back("project.json: missing");
  // Errors of project.json were logged when the engine read it; read it again to list them here.
  qr::ProjectSettings check;
  if (fs::is_regular_file(data / "project.json")) check.LoadFile((data / "project.json").string(), engine.registry(), errors);
  if (!engine.project().firstScene.empty() && !assets.SceneExists(engine.project().firstScene))
    errors.push_back("project.json: $.firstScene: no scene " + qr::Quote(engine.project().firstScene) + " in scenes/");

  int files = 0;
  // Templates and scenes are named by their path inside their folder, without the extension.
  auto nameIn = [](const std::string& folder, const std::string& rel) {
    return fs::path(rel).lexically_relative(folder).replace_extension().generic_string();
  };
  for (const std::string& rel : assets.FilesOf("templates", ".json")) {
    ++files;
    assets.GetTemplate(nameIn("templates", rel), errors);
  }
  for (const std::string& rel : assets.FilesOf("scenes", ".json")) {
    ++files;
    assets.GetScene(nameIn("scenes", rel), errors);
  }
  for (auto& kind : engine.registry().Folders())
    for (const std::string& rel : assets.FilesOf(kind)) {
      ++files;
      assets.LoadAs(kind.type, rel, errors);
    }
  for (auto& e : errors) std::printf("%s\n", e.c_str());
  if (!errors.empty()) return Fail(std::to_string(errors.size()) + " error(s) in " + data.string());
  std::printf("%d data files valid\n", files);
  return 0;
}

}  // namespace

int RunApp(const AppOptions& o, const char* argv0) {
  if (o.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  qr::Log::SetConsole(true, o.verbose);
  qr::Registry::SetDefaultRegistrar(&RegisterAllTypes);

  qr::EngineConfig config;
  config.dataDir = FindDataDir(o.dataDir, argv0);
  config.headless = o.headless || o.validate || o.listLevels;
  if (!fs::is_regular_file(config.dataDir / "project.json"))
    return Fail("no game data in " + config.dataDir.string() + " (project.json missing; see --data)");

  qr::Replay replay;
  if (!o.replayFile.empty()) {
    std::vector<std::string> errors;
    if (!qr::Replay::Load(o.replayFile, replay, errors)) {
      for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
      return Fail("the replay " + o.replayFile + " cannot be used");
    }
  }
  config.seed = o.seed ? o.seed : replay.seed;

  qr::Engine engine(config);
  qr::InstallRuntimeSystems(engine);
  if (o.validate) return Validate(engine);

  if (!o.replayFile.empty()) {
    engine.SetScreenSize(replay.screenWidth, replay.screenHeight);
    for (auto& e : replay.events) engine.input().Push(e);
  }
  if (o.sizeGiven) engine.SetScreenSize(o.width, o.height);

  const std::string first = engine.project().firstScene;
  if (first.empty()) return Fail("project.json names no firstScene");
  std::string target = !o.scene.empty() ? o.scene : replay.scene;
  if (!target.empty() && !engine.assets().SceneExists(target)) return Fail("no scene '" + target + "' in the data");
  // Every label of the first scene already finds its text.
  LocalizationDatabase::Init(engine);
  if (!engine.LoadSceneNow(first)) return Fail("the first scene '" + first + "' does not load");
  if (o.listLevels) {
    engine.Frame();  // the first scene's objects start, the level list with them
    for (const std::string& level : LevelNames(engine)) std::printf("%s\n", level.c_str());
    return 0;
  }
  // The first scene holds what lives for the whole run; the named one follows by the normal scene change.
  if (!target.empty() && target != first) engine.LoadScene(target);

  if (!config.headless) {
    // A player at a window gets the partner pages in their browser; headless runs only log the address.
    FlowHooks::openUrl = [](const std::string& address) {
      qr::Log::Info("Opening " + address);
      std::string error;
      if (!qr::OpenWithSystem(address, error)) qr::Log::Warning("cannot open " + address + ": " + error);
    };
    qr::WindowOptions w;
    w.width = o.width;
    w.height = o.height;
    w.recordFile = o.recordFile;
    w.maxFrames = o.steps >= 0 ? o.steps : 0;
    std::string error;
    if (!qr::RunWindowed(engine, w, error)) return Fail(error, kExitNoWindow);
  } else {
    long long frames = 0;
    long long bound = o.maxSteps >= 0 ? o.maxSteps : (replay.endFrame >= 0 ? -1 : kDefaultMaxFrames);
    // A run given its length (--steps, or a replay's end line, as a window recording has) plays all of it, through
    // a level's result and on, as the window would; only an open-ended run stops when the game asks.
    const bool lengthGiven = o.steps >= 0 || replay.endFrame >= 0;
    while (true) {
      if (o.steps >= 0 && frames >= o.steps) break;
      if (o.steps < 0 && replay.endFrame >= 0 && frames >= replay.endFrame) break;
      if (!lengthGiven && engine.stopRequested()) break;
      if (o.steps < 0 && bound >= 0 && frames >= bound) {
        if (o.report) std::printf("%s\n", engine.BuildReport().dump().c_str());
        return Fail("the run did not end within " + std::to_string(bound) + " frames (--max-steps)");
      }
      auto dt = replay.frameDeltas.find(engine.time().FrameCount());
      engine.Frame(dt != replay.frameDeltas.end() ? dt->second : engine.time().FixedDeltaTime());
      ++frames;
    }
  }

  if (!o.screenshotFile.empty()) {
    std::string error;
    int w = o.sizeGiven ? o.width : engine.screenWidth(), h = o.sizeGiven ? o.height : engine.screenHeight();
    if (!qr::SaveScreenshot(engine, o.screenshotFile, w, h, error)) return Fail("screenshot: " + error);
  }
  if (o.report) std::printf("%s\n", engine.BuildReport().dump().c_str());
  return 0;
}

int RunApp(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  AppOptions o;
  std::string error;
  if (!ParseArgs(args, o, error)) return Fail(error);
  return RunApp(o, argc > 0 ? argv[0] : nullptr);
}

}  // namespace quill
