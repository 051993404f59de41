#include "app/App.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>


#include "GameTypes.h"
#include "app/DataDir.h"
#include "app/Validate.h"
#include "flow/FlowHooks.h"
#include "runtime/Assets.h"
#include "runtime/Engine.h"
#include "runtime/Json.h"
#include "runtime/Log.h"
#include "runtime/Replay.h"
#include "runtime/RuntimeModules.h"
#include "runtime/SystemOpener.h"
#include "services/HttpGamesClient.h"
#include "services/VersionNumberText.h"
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
  std::fflush(stdout);
  std::fprintf(stderr, "quillory: %s\n", reason.c_str());
  return status;
}

// A value from the command line or a replay as an error line shows it: whole when short, else its start. Values
// can be megabytes long.
std::string Shown(const std::string& value) {
  constexpr size_t kLongest = 160;
  return value.size() <= kLongest ? value : value.substr(0, kLongest) + "...";
}
std::string Named(const std::string& value) { return "'" + Shown(value) + "'"; }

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
  --renderer R          what draws the window: auto (default), software or gpu; also QUILLORY_RENDERER
  --seed N              random seed (default: the project's, or the replay's)
  --validate            load every data file and list every error
  --format FILE         rewrite the data file FILE in the shipped form (short arrays and small objects on one line)
  --list-levels         print the level list, one scene name a line, in play order
  --data DIR            use DIR as the data folder
  --leaderboard URL     keep scores on the score server at URL (see docs/server.md) instead of on this machine
  --verbose             also print information lines of the log
  --version             print the version (and the commit it was built from) and stop
  --help                this text

Exit status 0 on success; otherwise a one-line reason on stderr and status 1, or 3 when no window could be opened.
)";
}

bool ParseArgs(const std::vector<std::string>& args, AppOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = Shown(a) + " needs a value";
        return false;
      }
      out = args[++i];
      // An empty name would silently mean "none" (no screenshot, the default data folder): refused instead.
      if (out.empty()) {
        error = a + " needs a value, got an empty one";
        return false;
      }
      return true;
    };
    std::string v;
    if (a == "--headless") o.headless = true;
    else if (a == "--report") o.report = true;
    else if (a == "--validate") o.validate = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--verbose") o.verbose = true;
    else if (a == "--list-levels") o.listLevels = true;
    else if (a == "--version") o.version = true;
    else if (a == "--scene") { if (!value(o.scene)) return false; }
    else if (a == "--replay") { if (!value(o.replayFile)) return false; }
    else if (a == "--record") { if (!value(o.recordFile)) return false; }
    else if (a == "--screenshot") { if (!value(o.screenshotFile)) return false; }
    else if (a == "--format") { if (!value(o.formatFile)) return false; }
    else if (a == "--data") { if (!value(o.dataDir)) return false; }
    else if (a == "--renderer") {
      if (!value(v)) return false;
      if (!qr::ParseRendererRequest(v, o.renderer)) {
        error = "--renderer expects auto, software or gpu, got " + Named(v);
        return false;
      }
      o.rendererGiven = true;
    }
    else if (a == "--leaderboard") { if (!value(o.leaderboardUrl)) return false; }
    else if (a == "--steps" || a == "--max-steps" || a == "--seed") {
      if (!value(v)) return false;
      long long n = 0;
      if (!ParseCount(v, n)) {
        error = a + " expects a whole number, got " + Named(v);
        return false;
      }
      if (a == "--steps") o.steps = n;
      else if (a == "--max-steps") o.maxSteps = n;
      else o.seed = static_cast<unsigned long long>(n);
    } else if (a == "--size") {
      if (!value(v)) return false;
      // Whole numbers only: "800x600", each side from 1 to the largest screen side.
      auto side = [](std::string_view t, int& out) {
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        return ec == std::errc() && end == t.data() + t.size() && out >= 1 && out <= qr::Replay::kMaxScreenSide;
      };
      const size_t x = v.find_first_of("xX");
      int w = 0, h = 0;
      if (x == std::string::npos || !side(std::string_view(v).substr(0, x), w) ||
          !side(std::string_view(v).substr(x + 1), h)) {
        error = "--size expects WIDTHxHEIGHT, each from 1 to " + std::to_string(qr::Replay::kMaxScreenSide) +
                ", got " + Named(v);
        return false;
      }
      o.width = w;
      o.height = h;
      o.sizeGiven = true;
    } else {
      error = "unknown option " + Named(a) + " (see --help)";
      return false;
    }
  }
  return true;
}

bool FormatDataFile(const std::string& file, std::string& error) {
  std::string text;
  if (!qr::ReadFileText(file, text)) {
    error = file + ": cannot be read";
    return false;
  }
  qr::Json doc;
  std::string reason;
  if (!qr::ParseJsonText(text, doc, reason)) {
    error = file + ": " + reason;
    return false;
  }
  const std::string formatted = qr::FormatData(doc);
  if (formatted == text) return true;
  // Written beside the file and renamed over it, so a failed write never leaves half a file.
  const std::string temp = file + ".formatting";
  FILE* out = std::fopen(temp.c_str(), "wb");
  bool ok = out && std::fwrite(formatted.data(), 1, formatted.size(), out) == formatted.size();
  if (out) ok = std::fclose(out) == 0 && ok;
  std::error_code ec;
  if (ok) fs::rename(temp, file, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    error = file + ": cannot be written";
    return false;
  }
  return true;
}

namespace {

int Validate(qr::Engine& engine, bool verbose) {
  int files = 0;
  // What the dry run logs is listed below as errors; the console would only print it twice.
  qr::Log::SetConsole(false);
  std::vector<std::string> errors = ValidateData(engine, files);
  qr::Log::SetConsole(true, verbose);
  for (auto& e : errors) std::printf("%s\n", e.c_str());
  std::fflush(stdout);
  if (!errors.empty()) return Fail(std::to_string(errors.size()) + " error(s) in " + Shown(engine.assets().dataDir().string()));
  std::printf("%d data files valid\n", files);
  return 0;
}

// The report is JSON of names the data chose: a byte that is not UTF-8 is shown as U+FFFD rather than refused.
std::string ReportText(qr::Engine& engine) {
  return engine.BuildReport().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// --record is checked before the window opens: an unwritable path is bad input (status 1), not a missing window.
// The file is created if it was not there (and removed again if the run never writes it).
bool PrepareRecordFile(const std::string& file, bool& created, std::string& reason) {
  std::error_code ec;
  created = !fs::exists(fs::symlink_status(file, ec));
  errno = 0;
  std::FILE* f = std::fopen(file.c_str(), "ab");
  if (!f) {
    reason = std::generic_category().message(errno ? errno : EIO);
    return false;
  }
  std::fclose(f);
  return true;
}

// The version text as the menus show it; without the asset, the fallback they show and the error they log.
int PrintVersion(const qr::EngineConfig& config) {
  qr::AssetDb assets(config.dataDir, nullptr, nullptr);
  for (const auto& folder : config.resourceFolders) assets.AddResourceFolder(folder);
  std::optional<std::string> text = VersionNumberText::Read(assets);
  if (!text) std::fprintf(stderr, "quillory: Version Number TextAsset not found!\n");
  std::string shown = text ? *text : VersionNumberText::kFallback;
  if (shown.empty() || shown.back() != '\n') shown += '\n';
  std::fputs(shown.c_str(), stdout);
  return 0;
}

int Run(const AppOptions& o, const char* argv0) {
  if (!o.formatFile.empty()) {
    std::string error;
    return FormatDataFile(o.formatFile, error) ? 0 : Fail(error);
  }
  qr::Log::SetConsole(true, o.verbose);
  qr::Registry::SetDefaultRegistrar(&RegisterAllTypes);

  qr::EngineConfig config;
  config.dataDir = FindDataDir(o.dataDir, argv0);
  config.headless = o.headless || o.validate || o.listLevels;
  config.resourceFolders = {BuildResourcesDir()};
  if (o.version) return PrintVersion(config);
  {
    std::error_code ec;
    const fs::file_status project = fs::status(config.dataDir / "project.json", ec);
    if (!fs::is_regular_file(project))
      return Fail("no game data in " + Shown(config.dataDir.string()) + " (project.json " +
                  (ec && ec != std::errc::no_such_file_or_directory ? "cannot be read: " + ec.message() : "missing") +
                  "; see --data)");
  }

  qr::Replay replay;
  if (!o.replayFile.empty()) {
    std::vector<std::string> errors;
    if (!qr::Replay::Load(o.replayFile, replay, errors)) {
      for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
      return Fail("the replay " + Shown(o.replayFile) + " cannot be used");
    }
  }
  config.seed = o.seed ? o.seed : replay.seed;

  qr::Engine engine(config);
  qr::InstallRuntimeSystems(engine);
  if (o.validate) return Validate(engine, o.verbose);
  if (!o.leaderboardUrl.empty()) {
    std::string reason;
    if (!HttpGamesClient::Install(engine, o.leaderboardUrl, reason))
      return Fail("--leaderboard " + Named(o.leaderboardUrl) + ": " + reason);
  }
  // A save the settings store could not make (another program held it locked) is tried again at every scene
  // change, a level's end among them: a finished level is kept as soon as the lock goes.
  engine.sceneLoaded.AddListener([&engine](const std::string&) { engine.settings().RetryPendingSave(); });

  if (!o.replayFile.empty()) {
    engine.SetScreenSize(replay.screenWidth, replay.screenHeight);
    for (auto& e : replay.events) engine.input().Push(e);
  }
  if (o.sizeGiven) engine.SetScreenSize(o.width, o.height);

  const std::string first = engine.project().firstScene;
  if (first.empty()) return Fail("project.json names no firstScene");
  const std::string target = !o.scene.empty() ? o.scene : replay.scene;
  if (!target.empty()) {
    // Compiled now, so that a scene that cannot load fails the run here with its reason instead of leaving the
    // first scene running.
    const std::string from = !o.scene.empty() ? "--scene" : "the replay's scene";
    std::vector<std::string> errors;
    const bool compiled = engine.assets().GetScene(target, errors) != nullptr;
    if (!compiled && errors.size() == 1 && errors.front().rfind("no scene ", 0) == 0)
      return Fail("no scene " + Named(target) + " in the data");
    if (!compiled || !errors.empty()) {
      // The first error goes in the one line; any others are logged above it.
      engine.assets().LogErrors(std::vector<std::string>(errors.begin() + (errors.empty() ? 0 : 1), errors.end()));
      return Fail(from + " " + Named(target) + " does not load: " +
                  (errors.empty() ? std::string("it compiles to nothing") : errors.front()) +
                  (errors.size() > 1 ? " (and " + std::to_string(errors.size() - 1) + " more above)" : ""));
    }
  }
  // Every label of the first scene already finds its text.
  LocalizationDatabase::Init(engine);
  if (!engine.LoadSceneNow(first)) return Fail("the first scene " + Named(first) + " does not load");
  if (o.listLevels) {
    engine.Frame();  // the first scene's objects start, the level list with them
    for (const std::string& level : LevelNames(engine)) std::printf("%s\n", level.c_str());
    return 0;
  }
  // The first scene holds what lives for the whole run; the named one follows by the normal scene change.
  if (!target.empty() && target != first) engine.LoadScene(target);

  // A run given its length (--steps, or a replay's end line, as a window recording has) plays all of it, through
  // a level's result and on; only an open-ended run stops when the game asks.
  const long long length = o.steps >= 0 ? o.steps : replay.endFrame;
  // A player at a window gets the partner pages in their browser; headless runs only log the address, unless
  // QUILLORY_OPENER names an opener to hand it to (a test that checks what would open).
  if (!config.headless || !qr::OpenerOverride().empty())
    FlowHooks::openUrl = [](const std::string& address) {
      qr::Log::Info("Opening " + address);
      std::string error;
      if (!qr::OpenWithSystem(address, error)) qr::Log::Warning("cannot open " + address + ": " + error);
    };
  if (!config.headless) {
    qr::RendererRequest renderer = o.renderer;
    if (!o.rendererGiven)
      if (const char* env = std::getenv("QUILLORY_RENDERER"); env && *env && !qr::ParseRendererRequest(env, renderer))
        return Fail(std::string("QUILLORY_RENDERER expects auto, software or gpu, got ") + Named(env));
    qr::Replay recording;
    bool createdRecord = false;
    if (!o.recordFile.empty()) {
      std::string reason;
      if (!PrepareRecordFile(o.recordFile, createdRecord, reason))
        return Fail("--record " + Shown(o.recordFile) + " cannot be written: " + reason);
    }
    qr::WindowOptions w;
    w.renderer = renderer;
    w.width = o.width;
    w.height = o.height;
    w.record = o.recordFile.empty() ? nullptr : &recording;
    w.play = o.replayFile.empty() ? nullptr : &replay;
    w.maxFrames = length;
    std::string error;
    if (!qr::RunWindowed(engine, w, error)) {
      std::error_code ec;
      if (createdRecord) fs::remove(o.recordFile, ec);
      return Fail(error, kExitNoWindow);
    }
    if (!o.recordFile.empty()) {
      std::string reason;
      if (!recording.Save(o.recordFile, reason))
        return Fail("cannot write the recording " + Shown(o.recordFile) + ": " + reason);
      qr::Log::Info("recorded " + std::to_string(recording.endFrame) + " frames to " + o.recordFile);
    }
  } else {
    long long frames = 0;
    const long long bound = o.maxSteps >= 0 ? o.maxSteps : (length >= 0 ? -1 : kDefaultMaxFrames);
    while (true) {
      if (length >= 0 && frames >= length) break;
      if (length < 0 && engine.stopRequested()) break;
      if (o.steps < 0 && bound >= 0 && frames >= bound) {
        if (o.report) std::printf("%s\n", ReportText(engine).c_str());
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
  if (o.report) std::printf("%s\n", ReportText(engine).c_str());
  return 0;
}

}  // namespace

int RunApp(const AppOptions& o, const char* argv0) {
  if (o.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  // The last boundary: whatever escaped the option or file that caused it still ends the run with one line.
  try {
    return Run(o, argv0);
  } catch (const std::exception& e) {
    return Fail(std::string("stopped by an unexpected error: ") + e.what());
  }
}

int RunApp(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  AppOptions o;
  std::string error;
  try {
    if (!ParseArgs(args, o, error)) return Fail(error);
  } catch (const std::exception& e) {
    return Fail(std::string("the command line cannot be read: ") + e.what());
  }
  return RunApp(o, argc > 0 ? argv[0] : nullptr);
}

}  // namespace quill
