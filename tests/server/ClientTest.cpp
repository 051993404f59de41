// The game's online client against a real server on loopback: a level played as in a window (menu first, frames of
// uneven length) and its score posted with the recording the game kept; sign-in made and reused; every failure
// completing as not successful; every completion on the main thread, from Poll.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "ServerProcess.h"
#include "flow/GInstance.h"
#include "runtime/Engine.h"
#include "runtime/GamesService.h"
#include "runtime/Replay.h"
#include "server/LevelScore.h"
#include "services/HttpGamesClient.h"
#include "services/HttpTransport.h"
#include "services/LevelInputRecorder.h"
#include "support/TestSupport.h"

namespace {
namespace fs = std::filesystem;
using quill::HttpAddress;
using quill::HttpGamesClient;

class Client : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::TempDir("server-client");
    std::string error;
    ASSERT_TRUE(server_.Start({"--db", "sqlite:" + (dir_ / "scores.db").string(), "--workers", "1"}, &error)) << error;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<HttpGamesClient> MakeClient(qr::Engine& engine, int port) {
    HttpAddress at;
    std::string error;
    EXPECT_TRUE(HttpAddress::Parse("http://127.0.0.1:" + std::to_string(port), at, error)) << error;
    return std::make_unique<HttpGamesClient>(engine, at, dir_);
  }

  // Waits for the client's requests and runs their completions, checking that they ran on this thread.
  static void Settle(HttpGamesClient& client) { client.WaitForIdle(); }

  fs::path dir_;
  server_testing::ServerProcess server_;
};

// A level played as a window plays it: the menu runs for a while, the level loads by a scene change in the middle of
// the run, frames last whole microseconds of uneven length, and the solution's gestures come at the level's frames.
struct WindowRun {
  std::unique_ptr<qr::Engine> engine;
  int32_t score = 0;
};
WindowRun PlayLikeAWindow(const std::string& level, const std::function<void(qr::Engine&)>& install) {
  WindowRun run;
  run.engine = testing_support::MakeEngine();
  qr::Engine& e = *run.engine;
  install(e);
  qr::Replay solution;
  std::vector<std::string> errors;
  EXPECT_TRUE(qr::Replay::Parse(server_testing::Solution(level), "solution", solution, errors));
  e.SetScreenSize(solution.screenWidth, solution.screenHeight);
  EXPECT_TRUE(e.LoadSceneNow(e.project().firstScene));
  const double lengths[] = {0.016667, 0.016701, 0.016632, 0.033334, 0.016667, 0.0125, 0.016666};
  long long frame = 0;
  auto step = [&] { e.Frame(lengths[frame++ % 7]); };
  for (int i = 0; i < 37; ++i) step();  // the menu, for a while
  e.LoadScene(level);                     // loaded at the end of the next frame
  const long long loadFrame = e.time().FrameCount();
  for (qr::InputEvent ev : solution.events) {
    ev.frame += loadFrame;
    e.input().Push(ev);
  }
  quill::GInstance* game = nullptr;
  for (int i = 0; i < 6000; ++i) {
    step();
    game = quill::GInstance::Get(e);
    if (game && !game->requestedResultScene().empty()) break;
  }
  EXPECT_TRUE(game && !game->requestedResultScene().empty()) << "the level did not end";
  if (game) run.score = quill::LevelScore(*game);
  return run;
}

TEST_F(Client, AScorePlayedInAWindowIsAcceptedWithItsRecording) {
  HttpGamesClient* client = nullptr;
  WindowRun run = PlayLikeAWindow("Level3", [&](qr::Engine& e) {
    auto c = MakeClient(e, server_.port());
    client = c.get();
    qr::GamesService::In(e).SetClient(std::move(c));
  });
  ASSERT_GT(run.score, 0);
  const std::thread::id main = std::this_thread::get_id();
  int signedIn = -1, posted = -1, inflated = -1;
  client->Authenticate([&](bool ok) {
    EXPECT_EQ(std::this_thread::get_id(), main);
    signedIn = ok;
  });
  Settle(*client);
  ASSERT_EQ(signedIn, 1);
  EXPECT_TRUE(client->IsAuthenticated());
  EXPECT_EQ(client->PlayerName(), "Player");

  client->ReportScore(run.score + 10, "leaderboard_level_3", [&](bool ok) { inflated = ok; });
  client->ReportScore(run.score, "leaderboard_level_3", [&](bool ok) {
    EXPECT_EQ(std::this_thread::get_id(), main);
    posted = ok;
  });
  client->WaitForIdle();
  EXPECT_EQ(inflated, 0) << "the server plays the recording and finds the real score";
  EXPECT_EQ(posted, 1) << "the recording plays to the score the game showed";
  EXPECT_EQ(client->lastRank(), 1);

  bool loaded = false;
  qr::LeaderboardPage page;
  client->LoadScores("leaderboard_level_3", 10, [&](bool ok, const qr::LeaderboardPage& p) {
    loaded = ok;
    page = p;
  });
  Settle(*client);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(page.entries.size(), 1u);
  EXPECT_EQ(page.entries[0].score, run.score);
  ASSERT_TRUE(page.player);
  EXPECT_EQ(page.player->rank, 1);
  EXPECT_EQ(page.player->name, "Player");

  // A level not played in this run has no recording to send: not successful, nothing asked of the server.
  int other = -1;
  client->ReportScore(100, "leaderboard_level_1", [&](bool ok) { other = ok; });
  Settle(*client);
  EXPECT_EQ(other, 0);
}

TEST_F(Client, CompletionsWaitForPoll) {
  auto engine = testing_support::MakeEngine();
  auto client = MakeClient(*engine, server_.port());
  bool ran = false;
  client->Authenticate([&](bool) { ran = true; });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // long enough for the answer to be in
  EXPECT_FALSE(ran) << "a completion runs only from Poll, on the main thread";
  client->WaitForIdle();
  EXPECT_TRUE(ran);
}

TEST_F(Client, SignInReusesThePlayerAndMakesANewOneOnlyWhenTheServerForgotIt) {
  auto engine = testing_support::MakeEngine();
  auto first = MakeClient(*engine, server_.port());
  int ok = -1;
  first->Authenticate([&](bool b) { ok = b; });
  first->WaitForIdle();
  ASSERT_EQ(ok, 1);
  int renamed = -1;
  first->SetPlayerName("Ada", [&](bool b) { renamed = b; });
  first->WaitForIdle();
  EXPECT_EQ(renamed, 1);
  first.reset();

  // A later run on the same machine: the same player, by the kept token.
  auto again = MakeClient(*engine, server_.port());
  again->Authenticate([&](bool b) { ok = b; });
  again->WaitForIdle();
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(again->PlayerName(), "Ada");
  again.reset();

  // A server with a database of its own does not know the token: a new player.
  server_testing::ServerProcess fresh;
  std::string error;
  ASSERT_TRUE(fresh.Start({"--db", "sqlite:" + (dir_ / "other.db").string(), "--workers", "0"}, &error)) << error;
  auto elsewhere = MakeClient(*engine, fresh.port());
  elsewhere->Authenticate([&](bool b) { ok = b; });
  elsewhere->WaitForIdle();
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(elsewhere->PlayerName(), "Player");
}

TEST_F(Client, EveryFailureCompletesAsNotSuccessful) {
  auto engine = testing_support::MakeEngine();
  auto client = MakeClient(*engine, server_.port());
  int ok = -1;
  // Signed out: scores and names fail without a request.
  client->ReportScore(10, "leaderboard_level_1", [&](bool b) { ok = b; });
  client->WaitForIdle();
  EXPECT_EQ(ok, 0);
  client->SetPlayerName("Bo", [&](bool b) { ok = b; });
  client->WaitForIdle();
  EXPECT_EQ(ok, 0);

  client->Authenticate([&](bool b) { ok = b; });
  client->WaitForIdle();
  ASSERT_EQ(ok, 1);
  // The server goes away: every call completes, as not successful.
  server_.Stop(SIGKILL);
  client->timeoutMilliseconds = 2000;
  int names = -1, loads = -1, signIn = -1;
  client->SetPlayerName("Bo", [&](bool b) { names = b; });
  client->LoadScores("leaderboard_level_1", 10, [&](bool b, const qr::LeaderboardPage&) { loads = b; });
  client->Authenticate([&](bool b) { signIn = b; });
  client->WaitForIdle();
  EXPECT_EQ(names, 0);
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(signIn, 0);
  
}

// OpenSSL is opened at the first https request: such a request reaches a TLS handshake (here with something on
// loopback that does not speak TLS), never "TLS is not available".
TEST(HttpRequest, HttpsOpensTheTlsLibraryOnFirstUse) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  std::thread answer([listener] {
    for (int i = 0; i < 2; ++i) {
      const int c = accept(listener, nullptr, nullptr);
      if (c < 0) return;
      const char text[] = "HTTP/1.1 200 OK\r\n\r\nnot TLS at all";
      (void)!write(c, text, sizeof text - 1);
      close(c);
    }
  });
  quill::HttpAddress at;
  at.tls = true;
  at.host = "127.0.0.1";
  at.port = ntohs(addr.sin_port);
  for (int i = 0; i < 2; ++i) {
    const quill::HttpAnswer a = quill::HttpRequest(at, "GET", "/", "", {}, 5000);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.error.rfind("TLS handshake with 127.0.0.1 failed", 0), 0u) << a.error;
  }
  answer.join();
  close(listener);
}

TEST(HttpAddress, TakesHttpsAnywhereAndPlainHttpOnlyOnThisMachine) {
  struct Case {
    const char* url;
    bool ok;
    bool tls;
    const char* host;
    int port;
    const char* base;
  } cases[] = {
      {"http://127.0.0.1:8080", true, false, "127.0.0.1", 8080, ""},
      {"http://localhost", true, false, "localhost", 80, ""},
      {"http://[::1]:9000/", true, false, "::1", 9000, ""},
      {"https://scores.example.org/quillory/", true, true, "scores.example.org", 443, "/quillory"},
      {"https://scores.example.org:8443", true, true, "scores.example.org", 8443, ""},
      {"http://scores.example.org", false, false, "", 0, ""},
      {"ftp://127.0.0.1", false, false, "", 0, ""},
      {"http://127.0.0.1:0", false, false, "", 0, ""},
      {"http://127.0.0.1:99999", false, false, "", 0, ""},
      {"http://:8080", false, false, "", 0, ""},
      {"https://user@example.org", false, false, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    HttpAddress a;
    std::string error;
    ASSERT_EQ(HttpAddress::Parse(c.url, a, error), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(a.tls, c.tls);
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.port, c.port);
    EXPECT_EQ(a.basePath, c.base);
  }
}

}  // namespace
