#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "server/Verify.h"

namespace quill {

// A bounded pool of verifier processes. The runtime keeps its current engine and its log sinks process-wide, so
// two engines must never run at once in one process; each worker is this executable started again in worker mode
// (`--verify-worker`), playing one replay at a time in an engine of its own. A replay that crashes or hangs the
// game takes down one worker, never the server: the worker is killed and started anew.
//
// With no workers (size 0) replays are played in the server's own process, one at a time.
class VerifierPool {
 public:
  struct Options {
    int workers = 0;
    int maxWaiting = 0;          // requests that may wait for a worker; more are answered "busy" at once
    double timeoutSeconds = 30;  // one verification; a worker still playing after it is killed
    std::string executable;      // the program started as a worker (this one)
    std::vector<std::string> workerArgs;
  };
  VerifierPool(Options options, VerifyConfig config);
  ~VerifierPool();
  VerifierPool(const VerifierPool&) = delete;
  VerifierPool& operator=(const VerifierPool&) = delete;

  // The verdict, or one of the pool's own codes: "busy" (every worker in use and the waiting room full),
  // "verifier_failed" (the worker crashed or ran past the timeout).
  Verdict Verify(const std::string& level, const std::string& replay, bool skipTutorials = false);

  int size() const { return static_cast<int>(workers_.size()); }

 private:
  struct Worker {
    int pid = -1;
    int fd = -1;
  };
  bool Start(Worker& w);
  void Stop(Worker& w);
  Verdict Ask(Worker& w, const std::string& request);

  Options options_;
  VerifyConfig config_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::vector<Worker> workers_;
  std::vector<size_t> idleWorkers_;
  int waiting_ = 0;
  std::mutex inProcess_;
};

// The worker's side: reads requests from `fd` until it closes, answers each. Returns the process's exit status.
int RunVerifyWorker(int fd, const VerifyConfig& config);

}  // namespace quill
