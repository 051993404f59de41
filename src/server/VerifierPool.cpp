/*
 * Runs replay verifications in child processes and carries requests and verdicts over socket
 * pairs, as JSON with a length in front. Verify takes an idle worker's index under mutex_, talks
 * to that worker outside the lock through Ask, then puts the index back and wakes one waiter. A
 * worker that gives no complete answer in time is killed and its slot started again.
 * RunVerifyWorker is the loop at the other end of the socket, and its reply must carry the fields
 * that Ask reads.
 */
#include "server/VerifierPool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "runtime/Codec.h"
#include "runtime/Log.h"

extern char** environ;

namespace quill {

namespace {

// Messages are JSON, each behind its length as four bytes, most significant first.
constexpr uint32_t kMaxMessage = 64u << 20;

// MSG_NOSIGNAL turns a write to a closed peer into an error; without it SIGPIPE would end the
// process. A send may take only part of the data, so the loop goes on with the rest.
bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = send(fd, data, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool SendMessage(int fd, const std::string& text) {
  // A text of 300 bytes goes out behind the bytes 0, 0, 1, 44.
  const uint32_t n = static_cast<uint32_t>(text.size());
  const char head[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                        static_cast<char>(n)};
  return WriteAll(fd, head, 4) && WriteAll(fd, text.data(), text.size());
}

// Reads exactly n bytes before `deadline` (none: wait as long as it takes).
bool ReadAll(int fd, char* data, size_t n, const std::chrono::steady_clock::time_point* deadline) {
  while (n > 0) {
    if (deadline) {
      // The time left is worked out again on each pass, so neither signals nor data arriving in
      // pieces extend the deadline.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd, POLLIN, 0};
      const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
    }
    const ssize_t got = read(fd, data, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool ReceiveMessage(int fd, std::string& text, const std::chrono::steady_clock::time_point* deadline) {
  unsigned char head[4];
  if (!ReadAll(fd, reinterpret_cast<char*>(head), 4, deadline)) return false;
  const uint32_t n = (uint32_t{head[0]} << 24) | (uint32_t{head[1]} << 16) | (uint32_t{head[2]} << 8) | head[3];
  // Checked before the resize, so that a garbled length cannot ask for gigabytes.
  if (n > kMaxMessage) return false;
  text.resize(n);
  return ReadAll(fd, text.data(), n, deadline);
}

Verdict PoolFailure(const char* code, std::string message) {
  Verdict v;
  v.code = code;
  v.message = std::move(message);
  return v;
}

qr::Json VerdictJson(const Verdict& v) {
  return {{"code", v.code}, {"message", v.message}, {"score", v.score}, {"frames", v.frames}};
}

}  // namespace

VerifierPool::VerifierPool(Options options, VerifyConfig config) : options_(std::move(options)), config_(std::move(config)) {
  // workers_ keeps this size from here on, so an index stays valid for the pool's lifetime.
  workers_.resize(static_cast<size_t>(std::max(0, options_.workers)));
  for (size_t i = 0; i < workers_.size(); ++i) {
    if (!Start(workers_[i])) throw std::runtime_error("cannot start a verifier process: " + std::string(strerror(errno)));
    idleWorkers_.push_back(i);
  }
}

VerifierPool::~VerifierPool() {
  for (Worker& w : workers_) Stop(w);
}

bool VerifierPool::Start(Worker& w) {
  int fds[2];
  // Both ends are close-on-exec, so a worker started later does not inherit them and hold
  // another's connection open.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The worker's end becomes its descriptor 3 (dup2 clears close-on-exec on the copy).
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  // argv points into these strings, so the list must be complete before the pointers are taken.
  std::vector<std::string> args = {options_.executable, "--verify-worker", "3"};
  args.insert(args.end(), options_.workerArgs.begin(), options_.workerArgs.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, options_.executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the server's copy closed, the worker's death shows as the end of the stream.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    // posix_spawn returns its error instead of setting errno, which the constructor reads. Set
    // after close, which may change it.
    errno = rc;
    return false;
  }
  w.pid = pid;
  w.fd = fds[0];
  return true;
}

void VerifierPool::Stop(Worker& w) {
  if (w.fd >= 0) close(w.fd);
  // Killed first, since a hung worker would keep waitpid waiting; waitpid then clears the zombie.
  if (w.pid > 0) {
    kill(w.pid, SIGKILL);
    waitpid(w.pid, nullptr, 0);
  }
  w = Worker{};
}

Verdict VerifierPool::Ask(Worker& w, const std::string& request) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long long>(options_.timeoutSeconds * 1000));
  std::string reply;
  if (w.fd < 0 || !SendMessage(w.fd, request) || !ReceiveMessage(w.fd, reply, &deadline)) {
    const bool timedOut = std::chrono::steady_clock::now() >= deadline;
    // Replaced even after a mere timeout: a late answer left in the socket would be taken for the
    // next request's.
    Stop(w);
    Start(w);  // a failed start leaves the slot empty; its next request fails and tries again
    return PoolFailure("verifier_failed", timedOut ? "the verification ran past its time limit"
                                                   : "the verifier stopped while playing the replay");
  }
  qr::Json j;
  std::string error;
  if (!qr::ParseJsonText(reply, j, error) || !j.is_object())
    return PoolFailure("verifier_failed", "the verifier's answer cannot be read");
  Verdict v;
  v.code = j.value("code", std::string());
  v.message = j.value("message", std::string());
  v.score = j.value("score", 0);
  v.frames = j.value("frames", 0LL);
  return v;
}

Verdict VerifierPool::Verify(const std::string& level, const std::string& replay, bool skipTutorials) {
  if (workers_.empty()) {
    std::lock_guard<std::mutex> lock(inProcess_);
    return VerifyReplay(config_, level, replay, skipTutorials);
  }
  size_t index = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // With maxWaiting 2, all workers out and two requests waiting, a third is refused at once;
    // with 0, nobody waits.
    if (idleWorkers_.empty() && waiting_ >= options_.maxWaiting)
      return PoolFailure("busy", "every verifier is busy; try again shortly");
    ++waiting_;
    idle_.wait(lock, [&] { return !idleWorkers_.empty(); });
    --waiting_;
    index = idleWorkers_.back();
    idleWorkers_.pop_back();
  }
  const qr::Json request = {{"level", level}, {"replay", replay}, {"skipTutorials", skipTutorials}};
  // No lock is held: while the index is out of idleWorkers_, no other request uses this slot.
  Verdict v = Ask(workers_[index], request.dump());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    idleWorkers_.push_back(index);
  }
  idle_.notify_one();
  return v;
}

int RunVerifyWorker(int fd, const VerifyConfig& config) {
  // The server may be killed at any moment: its workers go with it instead of waiting for requests that never come.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A server that died before the prctl call sends no signal, so the parent's id is looked at once
  // more.
  if (getppid() == 1) return 0;
  // The game's own lines (warnings of a replay that clicks nowhere) are not the server's log.
  qr::Log::SetConsole(false);
  std::string request;
  while (ReceiveMessage(fd, request, nullptr)) {
    qr::Json j;
    std::string error;
    Verdict v;
    // Types are checked first because get throws on a wrong one, which would end the worker.
    if (!qr::ParseJsonText(request, j, error) || !j.is_object() || !j.contains("level") || !j.contains("replay") ||
        !j["level"].is_string() || !j["replay"].is_string()) {
      v = PoolFailure("verifier_failed", "the request cannot be read");
    } else {
      v = VerifyReplay(config, j["level"].get<std::string>(), j["replay"].get<std::string>(),
                       j.value("skipTutorials", false));
    }
    // Broken UTF-8 is replaced instead of throwing: a message may quote a scene name cut at 80
    // bytes, in the middle of a character.
    if (!SendMessage(fd, VerdictJson(v).dump(-1, ' ', false, qr::Json::error_handler_t::replace))) return 1;
  }
  return 0;
}

}  // namespace quill
