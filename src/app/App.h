#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/render/RendererChoice.h"

namespace quill {

// Exit statuses: 0 success, 1 any failure (bad option, bad data, a run that did not end), 3 no window could be
// opened (scripts/play falls back to a headless run on it).
constexpr int kExitFailure = 1;
constexpr int kExitNoWindow = 3;

struct AppOptions {
  bool headless = false;
  bool report = false;
  bool validate = false;
  bool help = false;
  bool verbose = false;
  bool listLevels = false;
  bool version = false;
  std::string scene;
  long long steps = -1;     // exactly this many frames
  long long maxSteps = -1;  // a run that ends by itself must end within this many frames
  std::string replayFile;
  std::string recordFile;
  std::string screenshotFile;
  std::string formatFile;  // --format: rewrite this data file in the shipped form, then stop
  int width = 1280, height = 720;
  bool sizeGiven = false;
  std::string dataDir;
  std::string leaderboardUrl;  // --leaderboard: the online leaderboards instead of the local ones
  unsigned long long seed = 0;
  // --renderer: which renderer draws the window; not given, QUILLORY_RENDERER says, else the choice is automatic.
  qr::RendererRequest renderer = qr::RendererRequest::Automatic;
  bool rendererGiven = false;
};

// Parses the command line; false with a one-line reason.
bool ParseArgs(const std::vector<std::string>& args, AppOptions& out, std::string& error);
std::string HelpText();
// Rewrites a data file in the shipped form (qr::FormatData). False with the reason (the file is left as it was).
bool FormatDataFile(const std::string& file, std::string& error);
// The whole program: returns the exit status.
int RunApp(int argc, char** argv);
int RunApp(const AppOptions& options, const char* argv0);

}  // namespace quill
