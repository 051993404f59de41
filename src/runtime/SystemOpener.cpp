#include "runtime/SystemOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace qr {

bool OpenWithSystem(const std::string& address, std::string& error, const std::string& opener) {
  if (address.empty()) {
    error = "no address to open";
    return false;
  }
  std::string program = opener, argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ); rc != 0) {
    error = "cannot start " + opener + ": " + std::strerror(rc);
    return false;
  }
  // xdg-open returns once the browser has it; waiting for it on the side keeps the game running and leaves no
  // zombie behind.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace qr
