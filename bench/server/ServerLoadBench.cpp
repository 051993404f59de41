// bench_server_load [--clients N] [--seconds S] [--post-every S] [--read-every S] [--workers N] [--db ADDRESS]
//
// Starts quillory-server on a free loopback port and runs N clients against it for S seconds (200 and 60 by
// default; at most 1000 clients and 600 s). Each client is a player: it posts a verified score (a shipped level's
// solution, made a submission of its own by a comment line) every --post-every seconds and reads a leaderboard page
// or the rows around itself every --read-every seconds in between. At the end it prints the p50/p99/max latency of
// reads and of verified posts, the errors, whether every acknowledged score is stored exactly once, the
// throughput, and the server's CPU time (its own and its verifiers'), as requests per core-second.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "server/ScoreServer.h"
#include "server/Storage.h"

// Runs the server as a child process, with its standard output on a pipe that gives the port, and
// registers the players one by one before timing begins. Each player then gets a thread with its
// own connection, which keeps latencies and keys in local vectors and merges them into the shared
// ones under a mutex as it ends. After the join the order matters: the CPU time is read while the
// server still lives, the store is opened directly to look up the acknowledged keys, and then the
// server is stopped and the folder removed.
extern char** environ;

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives an empty string, which CpuSeconds relies on.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Clock ticks of CPU the process and every process it started (the verifiers) have used.
double CpuSeconds(pid_t server) {
  auto ticks = [](const std::string& stat) {
    // The command name stands in parentheses and may itself hold spaces or ')', so splitting
    // starts after the last ')'. The first field there is the state, the third of the whole line,
    // which makes f[11] and f[12] the 14th and 15th.
    const size_t close = stat.rfind(')');
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    std::vector<std::string> f;
    while (in >> field) f.push_back(field);
    return f.size() > 12 ? std::stod(f[11]) + std::stod(f[12]) : 0.0;  // utime, stime
  };
  double total = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // /proc also holds entries that are not processes; letting only all-digit names through keeps
    // std::stol below from throwing on them.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadText(entry.path() / "stat");
    // A process can end between the listing and this read, and its text is then empty.
    if (stat.empty()) continue;
    const size_t close = stat.rfind(')');
    std::istringstream in(stat.substr(close + 2));
    std::string state;
    long ppid = 0;
    in >> state >> ppid;
    if (std::stol(name) == server || ppid == server) total += ticks(stat);
  }
  return total / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Takes a copy, so sorting leaves the caller's order alone. With 10 samples, p = 0.5 picks index 5
// and p = 0.99 index 9; p = 1.0 gives 10, which is clamped to 9, the maximum. No samples give 0.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

struct Player {
  int64_t id;
  std::string token;
};

}  // namespace

int main(int argc, char** argv) {
  int clients = 200, workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  double seconds = 60, postEvery = 2, readEvery = 0.1;
  std::string db;
  // Options are read in pairs: a last argument without a value is ignored, and so is a pair with
  // an unknown name.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--clients") clients = std::clamp(std::atoi(v.c_str()), 1, 1000);
    else if (a == "--seconds") seconds = std::clamp(std::atof(v.c_str()), 1.0, 600.0);
    else if (a == "--post-every") postEvery = std::max(0.01, std::atof(v.c_str()));
    else if (a == "--read-every") readEvery = std::max(0.001, std::atof(v.c_str()));
    else if (a == "--workers") workers = std::max(0, std::atoi(v.c_str()));
    else if (a == "--db") db = v;
  }
  const fs::path dir = fs::temp_directory_path() / ("quillory-bench-server-" + std::to_string(getpid()));
  fs::create_directories(dir);
  if (db.empty()) db = "sqlite:" + (dir / "scores.db").string();

  // The server, its port read from its first line.
  int out[2];
  if (pipe(out) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> args = {QUILLORY_SERVER_EXECUTABLE, "--listen", "127.0.0.1:0", "--db", db, "--workers",
                                   std::to_string(workers), "--threads", std::to_string(clients + 16), "--rate", "1000",
                                   "--burst", "1000", "--data", QUILLORY_BENCH_DATA_DIR};
  // The pointers lead into the strings of args, so args must stay unchanged until the spawn; the
  // list has to end with a null pointer.
  std::vector<char*> av;
  for (auto& a : args) av.push_back(a.data());
  av.push_back(nullptr);
  pid_t server = -1;
  if (posix_spawn(&server, QUILLORY_SERVER_EXECUTABLE, &actions, nullptr, av.data(), environ) != 0) return 1;
  // With the parent's write end closed, the read loop below sees end of file if the server exits
  // without printing a line, instead of waiting forever.
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  const size_t at = line.find("127.0.0.1:");
  if (at == std::string::npos) {
    std::fprintf(stderr, "the server did not start: %s\n", line.c_str());
    return 1;
  }
  // The address prefix with its colon is 10 characters long, so this starts at the port's first
  // digit.
  const int port = std::atoi(line.c_str() + at + 10);
  std::printf("%s\n", line.c_str());

  httplib::Client setup("127.0.0.1", port);
  const std::string version = json::parse(setup.Get("/v1/game")->body)["version"];
  const std::vector<std::pair<std::string, int>> levels = {{"Level1", 400}, {"Level3", 690}};
  // Kept in the order of levels, since one index picks the level, its score and its replay.
  std::vector<std::string> solutions;
  for (const auto& [level, score] : levels) solutions.push_back(ReadText(fs::path(QUILLORY_BENCH_DATA_DIR) / "solutions" / (level + ".replay")));
  std::vector<Player> players;
  for (int i = 0; i < clients; ++i) {
    auto r = setup.Post("/v1/players", json{{"name", "Bench " + std::to_string(i)}}.dump(), "application/json");
    if (!r || r->status != 201) return 1;
    const json j = json::parse(r->body);
    players.push_back({j["id"], j["token"]});
  }

  std::mutex mutex;
  std::vector<double> readMs, postMs;
  std::vector<std::string> ackedKeys;
  std::atomic<long> errors{0}, requests{0};
  std::vector<std::string> errorSamples;
  // Read after registration, so start-up and creating players stay out of the CPU figure.
  const double cpuBefore = CpuSeconds(server);
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(30, 0);
      const Player& me = players[static_cast<size_t>(i)];
      const httplib::Headers auth = {{"Authorization", "Bearer " + me.token}};
      // Spread the clients' first posts over one period, so that they do not all post in the same instant.
      auto nextPost = start + std::chrono::duration<double>(postEvery * i / clients);
      // Posts attempted so far. It changes only on a post, so the reads between two posts ask for
      // the same path.
      long n = 0;
      std::vector<double> reads, posts;
      std::vector<std::string> keys;
      auto fail = [&](const std::string& what) {
        ++errors;
        std::lock_guard<std::mutex> lock(mutex);
        if (errorSamples.size() < 5) errorSamples.push_back(what);
      };
      while (Clock::now() < end) {
        const auto t0 = Clock::now();
        if (t0 >= nextPost) {
          // Neighbouring clients start on different levels and each alternates: client 3 posts
          // Level3, then Level1.
          const size_t l = static_cast<size_t>((i + n) % 2);
          const std::string replay = solutions[l] + "# client " + std::to_string(i) + " post " + std::to_string(n) + "\n";
          const json body = {{"level", levels[l].first}, {"score", levels[l].second}, {"replay", replay}, {"version", version}};
          auto r = client.Post("/v1/scores", auth, body.dump(), "application/json");
          posts.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
          if (r && r->status == 201) keys.push_back(quill::SubmissionKey(me.id, levels[l].first, replay));
          else fail(r ? "post " + std::to_string(r->status) + " " + r->body : "post: no answer");
          ++n;
          // Counted from the due time, not from now, so a late client catches up: with a period of
          // 2 s, a post due at 4 s and answered at 7 s makes the next one due at 6 s, at once.
          nextPost += std::chrono::duration<double>(postEvery);
        } else {
          const std::string level = levels[static_cast<size_t>(n % 2)].first;
          const std::string path = n % 3 == 0 ? "/v1/leaderboards/" + level + "/around/" + std::to_string(me.id)
                                              : "/v1/leaderboards/" + level + "?offset=" + std::to_string(n % 50) + "&limit=20";
          auto r = client.Get(path.c_str());
          reads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
          // A 404 is accepted as an answer, because while n is 0 the client asks for the rows
          // around itself before it has posted.
          if (!r || (r->status != 200 && r->status != 404)) fail(r ? "read " + std::to_string(r->status) : "read: no answer");
          std::this_thread::sleep_for(std::chrono::duration<double>(readEvery));
        }
        ++requests;
      }
      std::lock_guard<std::mutex> lock(mutex);
      readMs.insert(readMs.end(), reads.begin(), reads.end());
      postMs.insert(postMs.end(), posts.begin(), posts.end());
      ackedKeys.insert(ackedKeys.end(), keys.begin(), keys.end());
    });
  for (auto& t : threads) t.join();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = CpuSeconds(server) - cpuBefore;

  // Lost or doubled: every acknowledged submission is stored, and nothing else is.
  long lost = 0;
  int64_t stored = 0;
  {
    // The inner scope closes the storage before the folder is removed.
    std::unique_ptr<quill::Storage> storage = quill::OpenStorage(db);
    for (const std::string& key : ackedKeys) lost += !storage->FindSubmission(key);
    stored = storage->SubmissionCount();
  }
  kill(server, SIGTERM);
  // Waits for the server to exit, so that it no longer uses its files when they are deleted.
  waitpid(server, nullptr, 0);
  fs::remove_all(dir);

  const long total = requests.load();
  std::printf("clients %d, %.1f s, %d verifiers, %u cores on this machine\n", clients, wall, workers,
              std::thread::hardware_concurrency());
  std::printf("reads: %zu, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", readMs.size(), Percentile(readMs, 0.5),
              Percentile(readMs, 0.99), Percentile(readMs, 1.0));
  std::printf("verified posts: %zu, p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", postMs.size(), Percentile(postMs, 0.5),
              Percentile(postMs, 0.99), Percentile(postMs, 1.0));
  std::printf("errors: %ld\n", errors.load());
  for (const std::string& e : errorSamples) std::printf("  %s\n", e.substr(0, 200).c_str());
  // Doubled is what the store holds beyond the acknowledged keys found in it: 100 acknowledged, 1
  // lost and 99 stored give 0, while 101 stored and none lost give 1. This presumes a store that
  // was empty at the start.
  std::printf("acknowledged %zu, stored %lld, lost %ld, doubled %lld\n", ackedKeys.size(), static_cast<long long>(stored),
              lost, static_cast<long long>(stored) - static_cast<long long>(ackedKeys.size()) + lost);
  std::printf("throughput: %.0f requests/s (%.1f posts/s); server CPU %.1f s = %.2f cores busy; %.0f requests per "
              "core-second (%.1f verified posts per core-second)\n",
              total / wall, postMs.size() / wall, cpu, cpu / wall, cpu > 0 ? total / cpu : 0.0,
              cpu > 0 ? postMs.size() / cpu : 0.0);
  // The exit code depends on errors and lost scores; the doubled count is only printed.
  return errors == 0 && lost == 0 ? 0 : 1;
}
