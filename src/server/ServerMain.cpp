/*
 * Reads the command line and runs the leaderboard server, or plays replays as a worker when it is
 * given a worker descriptor. The options become the settings of the parts, which are built in the
 * order they depend on each other: game facts, storage, verifier pool, then the server that refers
 * to the last two. Stop signals are blocked before these parts are made, and one thread waits for
 * them and stops the server. Failures are printed to stderr and end with status 1.
 */
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/DataDir.h"
#include "runtime/Log.h"
#include "server/ScoreServer.h"

namespace quill {

namespace {

const char* kHelp = R"(quillory-server - the leaderboards of Quillory, every score checked by playing its replay

usage: quillory-server [options]

  --listen HOST:PORT    address to serve (default 127.0.0.1:8080; port 0 takes any free port)
  --db ADDRESS          sqlite:FILE (default sqlite:quillory-server.db) or postgresql://USER@HOST:PORT/DB
  --data DIR            the game data replays are played on (default: as the game finds it)
  --workers N           verifier processes (default: one per core; 0 plays replays in this process, one at a time)
  --threads N           connections served at once (default 64)
  --frame-limit N       frames a replay may run before its level must end (default 60000)
  --verify-timeout S    seconds one verification may take before its worker is killed (default 30)
  --max-body BYTES      largest request body (default 524288)
  --max-replay BYTES    largest replay (default 262144)
  --rate N              score posts per second per player, on average (default 1)
  --burst N             and at once (default 10)
  --help                this text

It prints "quillory-server: listening on http://HOST:PORT" once it serves, and stops on SIGINT or SIGTERM.
)";

bool Number(const std::string& text, double& out) {
  try {
    size_t used = 0;
    out = std::stod(text, &used);
    // `used` must reach the end of the text, so "12x" is refused. What stod throws on text without
    // a number, or one out of range, becomes false as well.
    return used == text.size() && out >= 0;
  } catch (...) {
    return false;
  }
}

int Fail(const std::string& reason) {
  std::fprintf(stderr, "quillory-server: %s\n", reason.c_str());
  return 1;
}

}  // namespace

int RunServer(int argc, char** argv) {
  std::string listen = "127.0.0.1:8080", db = "sqlite:quillory-server.db", dataOption;
  double workers = std::max(1u, std::thread::hardware_concurrency()), threads = 64, frameLimit = 60000, timeout = 30;
  double maxBody = 512 * 1024, maxReplay = 256 * 1024, rate = 1, burst = 10;
  int workerFd = -1;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (i + 1 >= args.size()) return Fail(a + " needs a value (see --help)");
    const std::string& v = args[++i];
    double n = 0;
    // Converted before the option is known, so that one branch below can refuse a non-number for
    // all numeric options; options that take text are therefore compared ahead of that branch.
    const bool number = Number(v, n);
    if (a == "--listen") listen = v;
    else if (a == "--db") db = v;
    else if (a == "--data") dataOption = v;
    else if (a == "--verify-worker" && number) workerFd = static_cast<int>(n);
    else if (!number) return Fail(a + " expects a number, got '" + v.substr(0, 80) + "' (see --help)");
    else if (a == "--workers") workers = n;
    else if (a == "--threads") threads = n;
    else if (a == "--frame-limit") frameLimit = n;
    else if (a == "--verify-timeout") timeout = n;
    else if (a == "--max-body") maxBody = n;
    else if (a == "--max-replay") maxReplay = n;
    else if (a == "--rate") rate = n;
    else if (a == "--burst") burst = n;
    else return Fail("unknown option '" + a.substr(0, 80) + "' (see --help)");
  }

  VerifyConfig verify;
  verify.dataDir = FindDataDir(dataOption, argc > 0 ? argv[0] : nullptr);
  verify.resourceFolders = {BuildResourcesDir()};
  verify.frameLimit = static_cast<long long>(frameLimit);
  // A worker leaves here, before the database is opened or a port is bound; those belong to the
  // serving process.
  if (workerFd >= 0) return RunVerifyWorker(workerFd, verify);

  // Splitting at the last colon lets a host contain colons itself: ::1:8080 gives host ::1 and
  // port 8080.
  const size_t colon = listen.rfind(':');
  double port = -1;
  if (colon == std::string::npos || !Number(listen.substr(colon + 1), port) || port > 65535)
    return Fail("--listen expects HOST:PORT, got '" + listen.substr(0, 80) + "'");
  const std::string host = listen.substr(0, colon);

  // Signals are taken by one thread of their own, which stops the server; every other thread has them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A thread inherits the mask of the one that starts it, so this must come before any thread is
  // created. In a thread without the block, SIGINT would end the process at once instead of
  // reaching sigwait.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A write to a connection the client has closed then fails with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
  qr::Log::SetConsole(true, false);

  try {
    std::string error;
    GameFacts facts = ReadGameFacts(verify, error);
    if (!error.empty()) return Fail(error);
    std::unique_ptr<Storage> storage = OpenStorage(db);

    VerifierPool::Options pool;
    pool.workers = static_cast<int>(workers);
    // Eight waiting per worker, but at least 16: four workers give 32, while one or none gives 16.
    pool.maxWaiting = std::max(16, pool.workers * 8);
    pool.timeoutSeconds = timeout;
    // This path names the running binary itself, so workers are started from the same program.
    // They get the same data directory and frame limit as this process.
    pool.executable = "/proc/self/exe";
    pool.workerArgs = {"--data", verify.dataDir.string(), "--frame-limit", std::to_string(verify.frameLimit)};
    VerifierPool verifier(pool, verify);

    ServerLimits limits;
    limits.maxBody = static_cast<size_t>(maxBody);
    limits.maxReplay = static_cast<size_t>(maxReplay);
    limits.postsPerSecond = rate;
    // TakeToken needs one whole token for a post, so a burst of 0 or 0.5 would refuse all of them;
    // it is raised to 1.
    limits.postBurst = std::max(1.0, burst);
    ScoreServer server(*storage, verifier, facts, limits);
    const int bound = server.Bind(host, static_cast<int>(port));
    if (bound < 0) return Fail("cannot listen on " + listen);
    // Prints the port really bound, which differs from the option when that was 0, and only the
    // scheme of the database address, leaving out its user and host.
    std::printf("quillory-server: listening on http://%s:%d (version %s, %zu levels, %d verifiers, %s)\n", host.c_str(),
                bound, facts.version.c_str(), facts.levels.size(), verifier.size(), db.substr(0, db.find(':')).c_str());
    // Output to a pipe or file is buffered, so without the flush a program waiting for this line
    // might not see it.
    std::fflush(stdout);
    std::thread stopper([&] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      server.Stop();
    });
    stopper.detach();
    return server.Serve(static_cast<int>(threads)) ? 0 : Fail("stopped serving");
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

}  // namespace quill
