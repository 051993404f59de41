// One score report to the local games service, as the result screen makes it when it starts: a BEGIN IMMEDIATE
// ... COMMIT transaction in WAL mode with a full sync, into a store on disk in a fresh folder under the system's
// temporary folder (the same file system kind a player's data folder usually is on). Each iteration reports a
// higher score, so every report really writes (a lower one would keep the best and write nothing new), and the
// completion is polled, as the engine does once a frame. The goal is under 5 ms a report: one frame can spare it.
//
// BM_ScoreReport: one report to a board among twenty, the store holding a few hundred entries already.
// BM_ScoreReportUnchanged: a report below the player's best: the transaction runs and commits no change.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "results/LocalGamesClient.h"

namespace {

namespace fs = std::filesystem;

fs::path FreshFolder(const char* tag) {
  fs::path dir = fs::temp_directory_path() / (std::string("quillory-bench-") + tag + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void Fill(quill::LocalGamesClient& c) {
  c.Authenticate(nullptr);
  c.Poll();
  for (int board = 0; board < 20; ++board)
    for (int i = 0; i < 10; ++i) c.ReportScore(100 + i, "leaderboard_level_" + std::to_string(board + 1), nullptr);
  c.Poll();
}

void BM_ScoreReport(benchmark::State& state) {
  const fs::path dir = FreshFolder("report");
  {
    quill::LocalGamesClient c(dir);
    Fill(c);
    int64_t score = 1000;
    bool ok = true;
    for (auto _ : state) {
      c.ReportScore(++score, "leaderboard_level_7", [&](bool k) { ok = ok && k; });
      c.Poll();
    }
    if (!ok) state.SkipWithError("a report failed");
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_ScoreReport)->Unit(benchmark::kMillisecond);

void BM_ScoreReportUnchanged(benchmark::State& state) {
  const fs::path dir = FreshFolder("unchanged");
  {
    quill::LocalGamesClient c(dir);
    Fill(c);
    c.ReportScore(100000, "leaderboard_level_7", nullptr);
    c.Poll();
    for (auto _ : state) {
      c.ReportScore(5, "leaderboard_level_7", nullptr);
      c.Poll();
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_ScoreReportUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
