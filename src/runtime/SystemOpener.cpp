#include "runtime/SystemOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace qr {

std::string OpenerOverride() {
  const char* env = std::getenv("QUILLORY_OPENER");
  return env ? std::string(env) : std::string();
}

bool OpenWithSystem(const std::string& address, std::string& error, const std::string& givenOpener) {
  if (address.empty()) {
    error = "no address to open";
    return false;
  }
  if (address.front() == '-') {
    error = "an address cannot begin with '-'";
    return false;
  }
  std::string opener = givenOpener;
  if (opener.empty()) opener = OpenerOverride();
  if (opener.empty()) opener = "xdg-open";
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
