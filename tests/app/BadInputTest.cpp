// Bad input through the executable, one table per kind of fault: each row is one input, the line it must print and
// the exit status. None may crash, hang or pass for good.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GameTypes.h"
#include "app/App.h"
#include "runtime/Assets.h"
#include "runtime/Engine.h"
#include "runtime/RuntimeModules.h"
#include "runtime/Settings.h"
#include "runtime/UnprivilegedChild.h"
#include "runtime/canvas/Text.h"
#include "support/TestSupport.h"

namespace {
namespace fs = std::filesystem;
using testing::HasSubstr;
using testing_support::RunQuillory;

const fs::path kFixtures = fs::path(QUILLORY_APP_FIXTURES_DIR) / "data";

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }
std::string Long(char c = 'a', size_t n = 300) { return std::string(n, c); }

// The run's one-line reason: the last line of stderr that is the program's own (the sanitizer builds may add a
// summary of their own after it).
std::string LastLine(const std::string& err) {
  size_t at = err.rfind("\nquillory: ");
  std::string text = at != std::string::npos ? err.substr(at + 1) : err.rfind("quillory: ", 0) == 0 ? err : "";
  return text.substr(0, text.find('\n'));
}

struct Folder {
  fs::path dir = testing_support::TempDir("bad-input");
  ~Folder() { fs::remove_all(dir); }
  fs::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }
};

// A copy of the shipped data with one thing changed.
struct DataCopy {
  fs::path root = testing_support::TempDir("data-copy");
  fs::path data = root / "data";
  DataCopy() { fs::copy(testing_support::DataDir(), data, fs::copy_options::recursive); }
  ~DataCopy() { fs::remove_all(root); }
  void Replace(const std::string& rel, const std::string& from, const std::string& to) const {
    std::string text;
    ASSERT_TRUE(qr::ReadFileText(data / rel, text)) << rel;
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << rel << " has no " << from;
    text.replace(at, from.size(), to);
    std::ofstream(data / rel, std::ios::binary | std::ios::trunc) << text;
  }
};

struct RunCase {
  std::string name;
  std::string args;          // after --data (the shipped data unless the row prepares a copy)
  std::string line;          // the last line of stderr contains this ("" = the run succeeds)
  int status;
  std::function<void(DataCopy&, Folder&, std::string& args)> prepare = nullptr;
};

void RunCases(const std::vector<RunCase>& cases) {
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    DataCopy copy;
    Folder folder;
    std::string args = c.args;
    if (c.prepare) c.prepare(copy, folder, args);
    std::string out, err;
    int status = RunQuillory("--data " + Quoted(copy.data) + " " + args, &out, &err);
    EXPECT_EQ(status, c.status) << err;
    if (!c.line.empty()) {
      EXPECT_THAT(LastLine(err), HasSubstr(c.line)) << err;
      EXPECT_THAT(LastLine(err), testing::StartsWith("quillory: "));
    }
    // Never an echo of a huge value: every line stays readable.
    EXPECT_LT(err.size(), 4000u) << err.substr(0, 400);
  }
}

TEST(BadInput, CommandLine) {
  RunCases({
      {"empty screenshot name", "--headless --steps 1 --screenshot ''", "--screenshot needs a value, got an empty one", 1},
      {"empty record name", "--steps 1 --record ''", "--record needs a value, got an empty one", 1},
      {"empty scene name", "--headless --scene '' --steps 1", "--scene needs a value, got an empty one", 1},
      {"size past the largest screen", "--headless --steps 1 --size 16385x100", "each from 1 to 16384", 1},
      {"size too large for an int", "--headless --steps 1 --size 99999999999x100", "--size expects WIDTHxHEIGHT", 1},
      {"an unknown option of 100 kB", "--" + Long('z', 100000), "unknown option '--zzzz", 1},
      {"a broken --scene fails and runs no main menu", "--headless --scene Broken --steps 200 --report",
       "--scene 'Broken' does not load: scenes/Broken.json: $.objects[0].components[0].type:", 1,
       [](DataCopy& d, Folder&, std::string&) {
         std::ofstream(d.data / "scenes" / "Broken.json")
             << R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "NoSuchComponent"}]}]})";
       }},
      {"a scene that is a folder", "--headless --scene Folder --steps 1", "a folder, not a file", 1,
       [](DataCopy& d, Folder&, std::string&) { fs::create_directories(d.data / "scenes" / "Folder.json"); }},
      {"an unwritable --record is bad input, not a missing window", "--steps 2 --record /nonexistent/dir/run.replay",
       "--record /nonexistent/dir/run.replay cannot be written: No such file or directory", 1},
  });
}

TEST(BadInput, WindowRunOfZeroStepsRunsNoFrame) {
  std::string out, err;
  ASSERT_EQ(RunQuillory("--steps 0 --report", &out, &err), 0) << err;
  EXPECT_EQ(nlohmann::json::parse(out)["frames"], 0);
}

TEST(BadInput, WindowRunEndsAtItsReplaysEndLine) {
  Folder folder;
  fs::path replay = folder.Write("end.replay", "quillory-replay 1\nend 5\n");
  std::string out, err;
  ASSERT_EQ(RunQuillory("--replay " + Quoted(replay) + " --report", &out, &err), 0) << err;
  EXPECT_EQ(nlohmann::json::parse(out)["frames"], 5);
}

TEST(BadInput, LongNames) {
  const std::string name = Long();
  RunCases({
      {"--scene", "--headless --scene " + name + " --steps 1", "File name too long", 1},
      {"--data", "", "project.json cannot be read: File name too long", 1,
       [name](DataCopy&, Folder&, std::string& args) { args = "--data /tmp/" + name + " --headless --steps 1"; }},
      {"a replay's scene line", "", "File name too long", 1,
       [name](DataCopy&, Folder& f, std::string& args) {
         args = "--headless --replay " + Quoted(f.Write("long.replay", "quillory-replay 1\nscene " + name + "\nend 5\n"));
       }},
      {"an asset name in a scene", "--validate", "error(s) in", 1,
       [name](DataCopy& d, Folder&, std::string&) {
         d.Replace("templates/levels/Level.json", "sprites/level/sky.svg", "sprites/level/" + name + ".svg");
       }},
      {"a result scene name", "--validate", "error(s) in", 1,
       [name](DataCopy& d, Folder&, std::string&) {
         d.Replace("scenes/Level1.json", "\"ScoreScreenName\": \"Level1Result\"", "\"ScoreScreenName\": \"" + name + "\"");
       }},
  });
}

// A sprite drawn far larger than the screen is rasterised at a bounded size and cut to what shows; a screen larger
// than the largest side is refused. Each run draws its picture (under the sanitizers in the asan build).
TEST(BadInput, HugePictures) {
  const std::string shot = "--headless --scene Level1 --steps 3 --size 320x180 --screenshot ";
  // What every level shows (the sky, the camera) is the levels' base template.
  auto level1 = [](const std::string& from, const std::string& to) {
    return [from, to](DataCopy& d, Folder& f, std::string& args) {
      d.Replace("templates/levels/Level.json", from, to);
      args += Quoted(f.dir / "shot.png");
    };
  };
  RunCases({
      {"the sky scaled 30 times", shot, "", 0, level1("\"name\": \"Sky\",", "\"name\": \"Sky\", \"scale\": [30, 30, 1],")},
      {"a camera of size 0.18", shot, "", 0, level1("\"orthographicSize\": 5.5", "\"orthographicSize\": 0.18")},
      {"a camera of size 0", shot, "orthographicSize: expected a number greater than 0", 1,
       level1("\"orthographicSize\": 5.5", "\"orthographicSize\": 0")},
      {"an SVG 1e8 wide", shot, "", 0,
       [](DataCopy& d, Folder& f, std::string& args) {
         d.Replace("sprites/level/sky.svg", "<svg ", "<svg width=\"1e8\" ");
         args += Quoted(f.dir / "shot.png");
       }},
      {"a replay's screen of 30000 x 30000", "", "the replay", 1,
       [](DataCopy&, Folder& f, std::string& args) {
         args = "--headless --replay " + Quoted(f.Write("big.replay", "quillory-replay 1\nscreen 30000 30000\nend 1\n")) +
                " --screenshot " + Quoted(f.dir / "shot.png");
       }},
  });
}

TEST(BadInput, Replays) {
  auto replay = [](const std::string& text) {
    return [text](DataCopy&, Folder& f, std::string& args) {
      args = "--headless --replay " + Quoted(f.Write("run.replay", text)) + " " + args;
    };
  };
  const std::string header = "quillory-replay 1\n";
  RunCases({
      {"a 50 MB line", "", "cannot be used", 1, replay(header + std::string(50'000'000, 'x') + "\n")},
      {"a screen past the largest side", "", "cannot be used", 1, replay(header + "screen 16385 10\n")},
      {"a frame of a minute and more", "", "cannot be used", 1, replay(header + "dt 3 61\n")},
      {"a position out of float range", "", "cannot be used", 1, replay(header + "3 down 1e39 5\n")},
      {"words after a line's end", "", "cannot be used", 1, replay(header + "3 keydown Escape now\n")},
      {"a good replay", "--report", "", 0, replay(header + "scene Level1\n3 down 10 10\n4 up 10 10\nend 6\n")},
  });
  // The reasons, one per line, name the line and shorten what they quote.
  Folder f;
  fs::path file = f.Write("bad.replay", header + "9 " + std::string(1'000'000, 'y') + " 1 2\n" + std::string(1'000'000, 'z') + "\n");
  std::string out, err;
  EXPECT_EQ(RunQuillory("--headless --replay " + Quoted(file), &out, &err), 1);
  EXPECT_THAT(err, HasSubstr("bad.replay:2: unknown event \"yyyy"));
  EXPECT_THAT(err, HasSubstr("bad.replay:3: expected \"FRAME EVENT ...\", got \"zzzz"));
  EXPECT_LT(err.size(), 2000u);
}

// A scene whose file name is not UTF-8 still runs and reports: the report shows the byte as U+FFFD.
TEST(BadInput, ReportOfASceneNamedInAnythingButUtf8) {
  Folder f;
  fs::copy(kFixtures, f.dir / "data", fs::copy_options::recursive);
  const std::string name = "T\xff";
  fs::copy_file(f.dir / "data" / "scenes" / "Tiny.json", f.dir / "data" / "scenes" / (name + ".json"));
  std::string out, err;
  ASSERT_EQ(RunQuillory("--data " + Quoted(f.dir / "data") + " --headless --scene '" + name + "' --steps 3 --report", &out,
                        &err),
            0)
      << err;
  EXPECT_EQ(nlohmann::json::parse(out)["scene"], "T\xEF\xBF\xBD");
}

TEST(BadInput, ValidateLoadsWhatARunLoads) {
  auto replace = [](const std::string& rel, const std::string& from, const std::string& to) {
    return [rel, from, to](DataCopy& d, Folder&, std::string&) { d.Replace(rel, from, to); };
  };
  struct Case {
    std::string name;
    std::function<void(DataCopy&, Folder&, std::string&)> prepare;
    std::string line;  // a line of stdout contains this
  };
  const Case cases[] = {
      {"a level list naming a missing scene", replace("scenes/MainMenu.json", "\"SceneName\": \"Level2\"", "\"SceneName\": \"Level90\""),
       "scenes/MainMenu.json: level 2 of the level list names the scene \"Level90\", which is not in scenes/"},
      {"a missing result scene", replace("scenes/Level1.json", "\"ScoreScreenName\": \"Level1Result\"", "\"ScoreScreenName\": \"NoResult\""),
       "scenes/Level1.json: the result scene (LevelData's ScoreScreenName) names the scene \"NoResult\""},
      {"no firstScene", replace("project.json", "\"firstScene\": \"MainMenu\",", ""),
       "project.json: $.firstScene: missing: the game has no scene to start in"},
      {"a scene file that is a folder", [](DataCopy& d, Folder&, std::string&) { fs::create_directories(d.data / "scenes" / "Level99.json"); },
       "scenes/Level99.json: a folder, not a file"},
      {"a sound file that is a folder",
       [](DataCopy& d, Folder&, std::string&) {
         fs::remove(d.data / "sounds" / "ui" / "button_push.json");
         fs::create_directories(d.data / "sounds" / "ui" / "button_push.json");
       },
       "sounds/ui/button_push.json: a folder, not a file"},
      {"an unknown animation state", replace("templates/levels/Level.json", "\"AnimationName\": \"idle\"", "\"AnimationName\": \"dancing\""),
       "scenes/Level1.json: while running: SkeletonAnimation on \"Avatar\": no animation \"dancing\""},
      {"a link out of the data folder",
       [](DataCopy& d, Folder&, std::string&) {
         std::ofstream(d.root / "canary.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)";
         fs::remove(d.data / "sprites" / "level" / "sky.svg");
         fs::create_symlink(d.root / "canary.svg", d.data / "sprites" / "level" / "sky.svg");
       },
       "sprites/level/sky.svg: a link that leads out of the data folder"},
      {"a font in the data folder that is not one",
       [](DataCopy& d, Folder&, std::string&) {
         fs::create_directories(d.data / "fonts");
         std::ofstream(d.data / "fonts" / "DejaVuSans.ttf") << "not a font";
       },
       "fonts/DejaVuSans.ttf: not a font SDL_ttf can open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataCopy copy;
    Folder folder;
    std::string unused;
    c.prepare(copy, folder, unused);
    std::string out, err;
    EXPECT_EQ(RunQuillory("--data " + Quoted(copy.data) + " --validate", &out, &err), 1) << out;
    EXPECT_THAT(out, HasSubstr(c.line));
    EXPECT_THAT(LastLine(err), HasSubstr("error(s) in"));
    EXPECT_THAT(out, testing::Not(HasSubstr("../")));  // files are named by their place in the data folder
  }
}

// /dev/full takes every open and fails every write with "No space left on device": a disk full for one file.
// Whatever --validate lets through must run: every scene of the fuzzer's hand-made corpus (the inputs that once
// crashed the reader among them) either fails validation or plays 10,000 frames and exits 0.
TEST(BadInput, NoCorpusSceneThatValidatesCrashesOrHangsARun) {
  const fs::path corpus = fs::path(QUILLORY_SOURCE_DIR) / "fuzz" / "corpus" / "scene";
  ASSERT_TRUE(fs::is_directory(corpus));
  int ran = 0, refused = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    DataCopy copy;
    std::string text;
    ASSERT_TRUE(qr::ReadFileText(entry.path(), text));
    const bool isTemplate = text.find("\"root\"") != std::string::npos;
    if (isTemplate) continue;
    std::ofstream(copy.data / "scenes" / "Fuzzed.json", std::ios::binary) << text;
    std::string out, err;
    if (RunQuillory("--data " + Quoted(copy.data) + " --validate", &out, &err) != 0) {
      ++refused;
      EXPECT_THAT(LastLine(err), HasSubstr("error(s) in"));
      continue;
    }
    ++ran;
    EXPECT_EQ(RunQuillory("--data " + Quoted(copy.data) + " --headless --scene Fuzzed --steps 10000", &out, &err), 0)
        << err;
  }
  EXPECT_GT(refused, 0) << "the corpus holds the inputs the reader refuses";
  EXPECT_GT(ran, 0) << "and some that are fine";
}

TEST(BadInput, FullDisk) {
  RunCases({
      {"a screenshot", "--headless --steps 1 --screenshot /dev/full", "screenshot: cannot write /dev/full: No space left on device", 1},
      {"a recording", "--steps 2 --record /dev/full", "cannot write the recording /dev/full: No space left on device", 1},
  });
}

TEST(BadInput, RecordingIsWrittenWhole) {
  Folder f;
  std::string out, err;
  ASSERT_EQ(RunQuillory("--steps 3 --record " + Quoted(f.dir / "run.replay"), &out, &err), 0) << err;
  std::string text;
  ASSERT_TRUE(qr::ReadFileText(f.dir / "run.replay", text));
  EXPECT_THAT(text, HasSubstr("end 3\n"));
}

// Progress kept in a folder that may not be written is read, and the main menu tells the player that new progress
// will not be kept; with a store it can write, the menu says nothing.
TEST(BadInput, MainMenuTellsWhenProgressWillNotBeKept) {
  // The child that runs as "nobody" reads the game data from a copy it may read: the checkout may sit in a home
  // folder only its owner can enter.
  const fs::path data = testing_support::TempDir("menu-notice-data");
  fs::copy(testing_support::DataDir(), data, fs::copy_options::recursive);
  rt_test::ShareWithChild(data);
  if (!rt_test::ChildCanReach(data / "project.json")) {
    fs::remove_all(data);
    GTEST_SKIP() << "an unprivileged user cannot reach " << data << " on this machine";
  }
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    fs::path dir = testing_support::TempDir("menu-notice");
    {
      qr::Settings s(dir);
      s.SetInt("Level 0", 1);
      ASSERT_TRUE(s.Save());
    }
    rt_test::ShareWithChild(dir);
    if (readOnly) fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
    const std::string shown = rt_test::InChild(
        [&] {

          qr::EngineConfig config;
          config.dataDir = data;
          config.settingsDir = dir;
          qr::Engine engine(config);
          qr::InstallRuntimeSystems(engine);
          if (!engine.LoadSceneNow("MainMenu")) return std::string("<no menu>");
          engine.Frame();
          qr::GameObject* notice = engine.Find("ProgressNotice");
          auto* text = notice ? notice->GetComponent<qr::Text>() : nullptr;
          return text ? std::to_string(engine.settings().GetInt("Level 0")) + ":" + text->GetText() : "<no notice>";
        },
        readOnly);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
    EXPECT_EQ(shown, readOnly ? "1:New progress will not be kept: the settings folder may not be written." : "1:");
  }
  fs::remove_all(data);
}

}  // namespace
