/*
 * Runs the server as a child process, talks to it over HTTP, and supplies the recordings and
 * PostgreSQL databases tests use with it. Start takes the port from the child's first line of
 * output, and that port is what Request needs. Stop ends the child and makes the object ready for
 * another Start.
 */
#include "ServerProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <httplib.h>
#include <pqxx/pqxx>

#include "support/TestSupport.h"

extern char** environ;

namespace server_testing {

bool ServerProcess::Start(const std::vector<std::string>& args, std::string* error) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> all = {QUILLORY_SERVER_EXECUTABLE, "--listen", "127.0.0.1:0"};
  all.insert(all.end(), args.begin(), args.end());
  // These pointers lead into the strings of `all`, which must stay unchanged until the spawn; the
  // null entry ends the list.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, QUILLORY_SERVER_EXECUTABLE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Must come before the read below: with a write end open here, a child that dies silently would
  // never give end of file.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    if (error) *error = "cannot start the server";
    return false;
  }
  // The first line says where it listens; nothing else is written to stdout.
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  const std::string marker = "listening on http://127.0.0.1:";
  const size_t at = line.find(marker);
  if (at == std::string::npos) {
    if (error) *error = "the server did not start: '" + line + "'";
    Stop(SIGKILL);
    return false;
  }
  port_ = std::atoi(line.c_str() + at + marker.size());
  return true;
}

void ServerProcess::Stop(int signal) {
  // A pid of 0 or -1 would make kill signal a whole group of processes.
  if (pid_ <= 0) return;
  kill(pid_, signal);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

Answer Request(int port, const std::string& method, const std::string& path, const std::string& body,
               const std::string& authorization) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(60, 0);
  httplib::Headers headers;
  if (!authorization.empty()) headers.emplace("Authorization", authorization);
  httplib::Result r = method == "GET" ? client.Get(path.c_str(), headers)
                                      : client.Post(path.c_str(), headers, body, "application/json");
  Answer a;
  if (!r) return a;
  a.status = r->status;
  // With exceptions off, a body that is not JSON becomes a discarded value instead of throwing.
  a.body = nlohmann::json::parse(r->body, nullptr, false);
  return a;
}

std::string Solution(const std::string& level) {
  std::ifstream in(testing_support::DataDir() / "solutions" / (level + ".replay"));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string PostgresBase() {
  const char* base = std::getenv("QUILLORY_TEST_POSTGRES");
  return base ? base : "";
}

std::string FreshDatabase(const std::string& base) {
  static std::atomic<int> counter{0};
  // Process id and counter keep parallel runs and repeated calls apart: quillory_test_4711_0, then
  // quillory_test_4711_1.
  const std::string name = "quillory_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  pqxx::connection admin(base + "/postgres");
  // PostgreSQL refuses to create or drop a database inside a transaction block.
  pqxx::nontransaction w(admin);
  w.exec("DROP DATABASE IF EXISTS " + w.quote_name(name));
  w.exec("CREATE DATABASE " + w.quote_name(name));
  return base + "/" + name;
}

}  // namespace server_testing
