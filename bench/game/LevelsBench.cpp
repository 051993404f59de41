// Every shipped level played to its result by the real executable, headless, from its solution replay: process
// start, data loading, the boot scene, the level and the hand-over to its result scene are all in the time. One
// benchmark per level in the level list (`quillory --list-levels`), each with
//   playTime  - the level clock the run reports (seconds of game time, countdown included)
//   wall      - seconds of wall time for the whole process
//   speedup   - playTime / wall: how many times faster than a player sees it
// The player's files go to a fresh temporary folder, so the benchmark never touches real progress or settings.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Assets.h"

namespace {
namespace fs = std::filesystem;

const fs::path kData = QUILLORY_BENCH_DATA_DIR;
const fs::path kExecutable = QUILLORY_BENCH_EXECUTABLE;
fs::path gScratch;  // QUILLORY_DATA_HOME of the runs, and their stderr

struct RunResult {
  int status = -1;  // the exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs the executable with the arguments (no shell), collecting stdout; stderr goes through a file so a chatty
// run can never block on a full pipe.
RunResult Run(const std::vector<std::string>& args) {
  RunResult r;
  const fs::path errFile = gScratch / "stderr.txt";
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return r;
  pid_t pid = fork();
  if (pid < 0) {
    close(pipeFd[0]);
    close(pipeFd[1]);
    return r;
  }
  if (pid == 0) {
    dup2(pipeFd[1], STDOUT_FILENO);
    int errFd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errFd >= 0) dup2(errFd, STDERR_FILENO);
    close(pipeFd[0]);
    close(pipeFd[1]);
    std::vector<char*> argv;
    std::string exe = kExecutable.string();
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  close(pipeFd[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFd[0], buffer, sizeof buffer)) > 0;) r.out.append(buffer, static_cast<size_t>(n));
  close(pipeFd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  qr::ReadFileText(errFile, r.err);
  return r;
}

std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

std::vector<std::string> ListLevels(std::string& error) {
  RunResult r = Run({"--data", kData.string(), "--list-levels"});
  std::vector<std::string> levels;
  if (r.status != 0) {
    error = "--list-levels failed (status " + std::to_string(r.status) + "): " + LastLine(r.err);
    return levels;
  }
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) levels.push_back(line);
  }
  if (levels.empty()) error = "--list-levels printed no level";
  return levels;
}

void BM_Level(benchmark::State& state, const std::string& scene) {
  const fs::path replay = kData / "solutions" / (scene + ".replay");
  if (!fs::exists(replay)) {
    state.SkipWithError(("no solution replay " + replay.string()).c_str());
    return;
  }
  const std::vector<std::string> args = {"--data", kData.string(), "--headless", "--replay", replay.string(),
                                         "--report"};
  double playTime = 0, wall = 0, frames = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    RunResult r = Run(args);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (r.status != 0) {
      state.SkipWithError(("the run failed (status " + std::to_string(r.status) + "): " + LastLine(r.err)).c_str());
      return;
    }
    nlohmann::json report = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    if (report.is_discarded() || !report.is_object() || !report.contains("playTime") ||
        !report["playTime"].is_number()) {
      state.SkipWithError(("no playTime in the report: " + LastLine(r.out)).c_str());
      return;
    }
    if (report.value("resultScene", nlohmann::json()).is_null()) {
      state.SkipWithError(("the run did not reach a result scene: " + LastLine(r.out)).c_str());
      return;
    }
    playTime += report["playTime"].get<double>();
    frames += report.value("frames", 0.0);
    wall += seconds;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["playTime"] = playTime / n;
  state.counters["frames"] = frames / n;
  state.counters["wall"] = wall / n;
  state.counters["speedup"] = wall > 0 ? playTime / wall : 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string tmpl = (fs::temp_directory_path() / "quillory-bench-levels-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::fprintf(stderr, "bench_levels: cannot make a temporary folder\n");
    return 1;
  }
  gScratch = tmpl;
  setenv("QUILLORY_DATA_HOME", gScratch.c_str(), 1);

  std::string error;
  std::vector<std::string> levels = ListLevels(error);
  if (!error.empty()) {
    std::fprintf(stderr, "bench_levels: %s\n", error.c_str());
    fs::remove_all(gScratch);
    return 1;
  }
  for (const std::string& scene : levels)
    benchmark::RegisterBenchmark(("BM_Level/" + scene).c_str(), BM_Level, scene)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(gScratch);
  return 0;
}
