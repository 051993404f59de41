// The executable's command line, driven as a player or a level author would drive it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/App.h"
#include "runtime/Assets.h"
#include "support/TestSupport.h"

namespace {
namespace fs = std::filesystem;
using testing::HasSubstr;
using testing_support::RunQuillory;

// Fixture data folder, fixed at build time through a macro. Tests that need the Tiny scene pass it
// with --data; the Level1 and --validate runs leave --data out or point it at a copy of the
// shipped data.
const fs::path kFixtures = fs::path(QUILLORY_APP_FIXTURES_DIR) / "data";

// RunQuillory takes its arguments as one string, so the quotes keep a path with spaces together.
// Nothing is escaped: the path must not contain a single quote itself.
std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Calls ParseArgs directly, without starting the executable, so a row costs almost nothing.
TEST(CommandLine, ParsesOptionsAndRejectsBadOnes) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    // Compared only when ok is false; accepted rows leave it empty.
    std::string errorPart;
  };
  const Case cases[] = {
      {{"--headless", "--scene", "Level1", "--steps", "10", "--report"}, true, ""},
      {{"--size", "800x600"}, true, ""},
      {{"--size", "800"}, false, "--size expects WIDTHxHEIGHT"},
      {{"--size", "0x600"}, false, "--size expects WIDTHxHEIGHT"},
      {{"--size", "800x600x3"}, false, "--size expects WIDTHxHEIGHT"},
      {{"--steps"}, false, "--steps"},
      {{"--steps", "ten"}, false, "--steps"},
      {{"--frobnicate"}, false, "unknown option '--frobnicate'"},
      {{"--renderer", "software"}, true, ""},
      {{"--renderer", "vulkan"}, false, "--renderer expects auto, software or gpu"},
  };
  for (const Case& c : cases) {
    // Fresh for every row, so neither options nor an error text can carry over from the row
    // before.
    quill::AppOptions o;
    std::string error;
    EXPECT_EQ(quill::ParseArgs(c.args, o, error), c.ok) << testing::PrintToString(c.args);
    if (!c.ok) {
      EXPECT_THAT(error, HasSubstr(c.errorPart)) << testing::PrintToString(c.args);
    }
  }
  // The table only shows that good input is accepted. This part checks where the values land:
  // "800x600" must split into width 800 and height 600, not the reverse.
  quill::AppOptions o;
  std::string error;
  ASSERT_TRUE(quill::ParseArgs({"--size", "800x600", "--steps", "7"}, o, error));
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  EXPECT_EQ(o.steps, 7);
}

TEST(CommandLine, HeadlessRunPrintsItsReport) {
  std::string out, err;
  // Standard output must hold the JSON report and nothing else, or the parse below throws and
  // fails the test.
  int status = RunQuillory("--data " + Quoted(kFixtures) + " --headless --scene Tiny --steps 100 --report", &out, &err);
  ASSERT_EQ(status, 0) << err;
  nlohmann::json report = nlohmann::json::parse(out);
  EXPECT_EQ(report["scene"], "Tiny");
  EXPECT_EQ(report["frames"], 100);
  EXPECT_EQ(report["fixedSteps"], 100);
  EXPECT_EQ(report["errors"], 0);
}

// Which shared libraries a run of the executable loaded, from the dynamic loader's own trace (one file per process).
std::string LibrariesLoadedBy(const std::string& args) {
  fs::path dir = testing_support::TempDir("ld-trace");
  // The child inherits these variables. The loader reads them at process start, so setting them
  // here does not trace the test program itself, and they are unset right after the run to keep
  // later children untraced.
  setenv("LD_DEBUG", "libs", 1);
  setenv("LD_DEBUG_OUTPUT", (dir / "trace").c_str(), 1);
  std::string out, err;
  int status = RunQuillory(args, &out, &err);
  unsetenv("LD_DEBUG");
  unsetenv("LD_DEBUG_OUTPUT");
  // EXPECT rather than ASSERT: a fatal assertion returns void, which a function returning a string
  // cannot do, and the folder still has to be removed.
  EXPECT_EQ(status, 0) << args << ": " << err;
  std::string trace;
  // The loader appends the process id to the given name, as in trace.1234, so the files are found
  // by listing the folder. Their order does not matter, since callers only search for substrings.
  for (auto& f : fs::directory_iterator(dir)) {
    std::string one;
    if (qr::ReadFileText(f.path(), one)) trace += one;
  }
  fs::remove_all(dir);
  return trace;
}

// A headless run draws nothing and plays no sound, so it must not pay for loading the media libraries (they are most
// of a short run's start-up); the first picture drawn brings them in.
TEST(CommandLine, MediaLibrariesLoadOnlyWhenSomethingIsDrawn) {
  fs::path shot = testing_support::TempDir("shot") / "shot.png";
  const std::string level = "--headless --scene Level1 --steps 200";
  std::string headless = LibrariesLoadedBy(level);
  // Same level and step count as the first run, so a difference between the traces comes from the
  // screenshot.
  std::string drawn = LibrariesLoadedBy(level + " --screenshot " + Quoted(shot));
  fs::remove_all(shot.parent_path());
  ASSERT_THAT(headless, HasSubstr("libbox2d"));  // the trace is there at all
  for (const char* lib : {"libSDL2-2.0", "libSDL2_image", "libSDL2_ttf", "libopenal"})
    EXPECT_THAT(headless, testing::Not(HasSubstr(lib))) << lib;
  // libopenal is not expected here: a screenshot asks for a picture, not for sound.
  for (const char* lib : {"libSDL2-2.0", "libSDL2_image", "libSDL2_ttf"}) EXPECT_THAT(drawn, HasSubstr(lib)) << lib;
}

TEST(CommandLine, FailuresExitNonZeroWithOneLine) {
  struct Case {
    std::string args;
    std::string reason;
  };
  const Case cases[] = {
      {"--frobnicate", "unknown option"},
      {"--headless --scene NoSuchScene --steps 1", "no scene 'NoSuchScene'"},
      {"--headless --scene Tiny --max-steps 5", "did not end within 5 frames"},
      {"--headless --replay /nonexistent/run.replay", "cannot be used"},
  };
  for (const Case& c : cases) {
    std::string out, err;
    int status = RunQuillory("--data " + Quoted(kFixtures) + " " + c.args, &out, &err);
    EXPECT_EQ(status, quill::kExitFailure) << c.args;
    EXPECT_THAT(err, HasSubstr(c.reason)) << c.args;
    // Cuts err from the last "quillory: " to its end, or keeps it whole if there is none.
    // "note\nquillory: no scene 'X'\n" leaves one newline and passes; a second line after the
    // reason, or a missing final newline, fails.
    std::string last = err.substr(err.rfind("quillory: ") == std::string::npos ? 0 : err.rfind("quillory: "));
    EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1) << "one line: " << err;
  }
}

TEST(CommandLine, MissingDataFolderIsNamed) {
  std::string out, err;
  EXPECT_EQ(RunQuillory("--data /nonexistent/quillory-data --headless --steps 1", &out, &err), quill::kExitFailure);
  EXPECT_THAT(err, HasSubstr("project.json missing"));
}

TEST(CommandLine, HelpListsTheOptions) {
  std::string out;
  ASSERT_EQ(RunQuillory("--help", &out), 0);
  for (const char* option : {"--headless", "--scene", "--steps", "--max-steps", "--replay", "--record", "--report",
                             "--screenshot", "--validate", "--list-levels", "--data"})
    EXPECT_THAT(out, HasSubstr(option));
}

TEST(Validate, PassesOnTheShippedData) {
  std::string out, err;
  EXPECT_EQ(RunQuillory("--validate", &out, &err), 0) << out << err;
  EXPECT_THAT(out, HasSubstr("data files valid"));
}

// A copy of the shipped data with one scene broken in two places: every error is listed, each naming its file and
// JSON path, and the run fails.
TEST(Validate, NamesFileAndPathOfEveryErrorInABrokenCopy) {
  fs::path copy = testing_support::TempDir("validate");
  fs::copy(testing_support::DataDir(), copy, fs::copy_options::recursive);
  {
    // The inner block closes the stream, so the text is on disk before the executable reads it.
    std::ofstream f(copy / "scenes" / "Broken.json");
    f << R"({"format": 1, "objects": [
      {"id": "a", "name": "A", "components": [{"type": "NoSuchComponent"}]},
      {"id": "b", "name": "B", "layer": "NoSuchLayer"}
    ]})";
  }
  fs::create_directories(copy / "templates");
  {
    std::ofstream f(copy / "templates" / "Truncated.json");
    // Stops in the middle of a value, so the JSON cannot be parsed and there is no path to report;
    // the check below expects only the file name.
    f << R"({"format": 1, "root": {"name": )";
  }
  std::string out, err;
  EXPECT_EQ(RunQuillory("--data " + Quoted(copy) + " --validate", &out, &err), quill::kExitFailure);
  // Indexes count from zero: the bad component is in the first object, the bad layer in the
  // second. Details go to standard output, the error total to standard error.
  EXPECT_THAT(out, HasSubstr("Broken.json: $.objects[0].components[0].type:"));
  EXPECT_THAT(out, HasSubstr("NoSuchComponent"));
  EXPECT_THAT(out, HasSubstr("Broken.json: $.objects[1].layer:"));
  EXPECT_THAT(out, HasSubstr("Truncated.json:"));
  EXPECT_THAT(err, HasSubstr("error(s)"));
  fs::remove_all(copy);
}

}  // namespace
