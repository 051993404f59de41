#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace rt_test {

// Runs `body` in a child process and returns what it returns. With `unprivileged`, the child first drops to the user
// "nobody" when the tests run as root, whom folder permissions do not stop: a read-only folder is then read-only to
// the code under test. The child shares nothing else with the test, so assertions stay in the parent.
inline std::string InChild(const std::function<std::string()>& body, bool unprivileged) {
  int fds[2];
  if (pipe(fds) != 0) return "<no pipe>";
  pid_t pid = fork();
  if (pid < 0) return "<no child>";
  if (pid == 0) {
    close(fds[0]);
    if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const std::string out = body();
    size_t done = 0;
    while (done < out.size()) {
      ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "<child failed>";
  return out;
}

// Lets the unprivileged child read `path` and everything below it, whatever umask made them: a test that means a
// folder to be read-only must not have it unreadable by accident (a umask of 077 makes every file the test writes
// private to root). Only read and search rights are added; write rights stay as the test set them.
inline void ShareWithChild(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto readable = fs::perms::group_read | fs::perms::others_read;
  const auto searchable = readable | fs::perms::group_exec | fs::perms::others_exec;
  fs::permissions(path, fs::is_directory(path, ec) ? searchable : readable, fs::perm_options::add, ec);
  if (!fs::is_directory(path, ec)) return;
  for (const auto& entry : fs::recursive_directory_iterator(path, ec))
    fs::permissions(entry.path(), entry.is_directory(ec) ? searchable : readable, fs::perm_options::add, ec);
}

// Whether the unprivileged child can reach `path` at all. Some roots cannot be searched by anybody but their owner
// (a chroot made in a private folder): there a read-only folder cannot be told from an unreachable one, and the
// tests that need the difference skip.
inline bool ChildCanReach(const std::filesystem::path& path) {
  const std::string p = path.string();
  std::error_code ec;
  const int mode = std::filesystem::is_directory(path, ec) ? R_OK | X_OK : R_OK;
  return InChild([&] { return std::string(access(p.c_str(), mode) == 0 ? "yes" : "no"); }, true) == "yes";
}

}  // namespace rt_test
