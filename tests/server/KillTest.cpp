// A server killed with SIGKILL while scores stream in loses no score it acknowledged and stores none twice, on
// SQLite and on PostgreSQL; and two servers on one PostgreSQL agree on every rank.
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ServerProcess.h"
#include "server/ScoreServer.h"
#include "server/Storage.h"
#include "support/TestSupport.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using server_testing::Answer;
using server_testing::Request;
using server_testing::ServerProcess;
using server_testing::Solution;

struct Submission {
  int64_t player;
  std::string token;
  std::string level;
  int score;
};

// Every player posts the solutions of Level1 and Level3: two submissions each.
std::vector<Submission> MakePlayers(int port, int players, const std::string& prefix) {
  std::vector<Submission> out;
  for (int i = 0; i < players; ++i) {
    Answer a = Request(port, "POST", "/v1/players", json{{"name", prefix + std::to_string(i)}}.dump());
    EXPECT_EQ(a.status, 201) << a.body;
    for (auto [level, score] : {std::pair<const char*, int>{"Level1", 400}, {"Level3", 690}})
      out.push_back({a.body["id"].get<int64_t>(), a.body["token"].get<std::string>(), level, score});
  }
  return out;
}

json Body(const Submission& s, const std::string& version) {
  return {{"level", s.level}, {"score", s.score}, {"replay", Solution(s.level)}, {"version", version}};
}

Answer Post(int port, const Submission& s, const std::string& version) {
  return Request(port, "POST", "/v1/scores", Body(s, version).dump(), "Bearer " + s.token);
}

// Posts `subs` from eight threads until they are all sent or the server stops answering; the indices of those
// acknowledged (201, or 200 for a duplicate).
std::set<size_t> Stream(int port, const std::vector<Submission>& subs, const std::string& version,
                        std::atomic<size_t>& acknowledged) {
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::set<size_t> acked;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (size_t i; (i = next++) < subs.size();) {
        Answer a = Post(port, subs[i], version);
        if (a.status == 201 || a.status == 200) {
          std::lock_guard<std::mutex> lock(mutex);
          acked.insert(i);
          ++acknowledged;
        } else if (a.status == 0) {
          return;  // the server is gone
        }
      }
    });
  for (auto& t : threads) t.join();
  return acked;
}

// The kill test on one database: stream, kill -9 at a random moment after the first acknowledgements, start again
// on the same database, check, then send everything again as a client that never heard back would.
void KillWhileStreaming(const std::string& db, const std::function<std::unique_ptr<quill::Storage>()>& open) {
  const std::vector<std::string> args = {"--db", db, "--workers", "3"};
  ServerProcess server;
  std::string error;
  ASSERT_TRUE(server.Start(args, &error)) << error;
  const std::string version = Request(server.port(), "GET", "/v1/game").body["version"];
  const std::vector<Submission> subs = MakePlayers(server.port(), 60, "Kill");

  std::atomic<size_t> acknowledged{0};
  std::set<size_t> acked;
  std::thread stream([&] { acked = Stream(server.port(), subs, version, acknowledged); });
  std::mt19937 random(std::random_device{}());
  const size_t killAfter = 5 + random() % 30;
  while (acknowledged < killAfter) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
  server.Stop(SIGKILL);
  stream.join();
  ASSERT_LT(acked.size(), subs.size()) << "the kill came after the last post; nothing was tested";
  ASSERT_GE(acked.size(), killAfter);

  ServerProcess again;
  ASSERT_TRUE(again.Start(args, &error)) << error;
  std::unique_ptr<quill::Storage> storage = open();
  const int64_t storedAfterKill = storage->SubmissionCount();
  EXPECT_GE(storedAfterKill, static_cast<int64_t>(acked.size()));
  for (size_t i : acked) {
    const Submission& s = subs[i];
    const auto stored = storage->FindSubmission(quill::SubmissionKey(s.player, s.level, Solution(s.level)));
    ASSERT_TRUE(stored) << "acknowledged and lost: player " << s.player << " " << s.level;
    EXPECT_EQ(*stored, s.score);
    EXPECT_TRUE(storage->Rank(s.level, s.player)) << "acknowledged and not on the board";
  }
  // Everything once more: what was acknowledged comes back as a duplicate, and nothing is stored twice.
  for (size_t i = 0; i < subs.size(); ++i) {
    Answer a = Post(again.port(), subs[i], version);
    if (acked.count(i)) EXPECT_EQ(a.status, 200) << a.body;
    else EXPECT_TRUE(a.status == 200 || a.status == 201) << a.body;
  }
  EXPECT_EQ(storage->SubmissionCount(), static_cast<int64_t>(subs.size()));
  for (const char* level : {"Level1", "Level3"}) {
    Answer board = Request(again.port(), "GET", std::string("/v1/leaderboards/") + level + "?limit=100");
    EXPECT_EQ(board.body["entries"].size(), 60u) << level << ": one row per player";
  }
}

TEST(ServerKill, SqliteLosesNoAcknowledgedScoreAndStoresNoneTwice) {
  const fs::path dir = testing_support::TempDir("server-kill");
  const std::string file = (dir / "scores.db").string();
  KillWhileStreaming("sqlite:" + file, [&] { return quill::OpenSqliteStorage(file); });
  fs::remove_all(dir);
}

TEST(ServerKill, PostgresLosesNoAcknowledgedScoreAndStoresNoneTwice) {
  const std::string base = server_testing::PostgresBase();
  if (base.empty()) GTEST_SKIP() << "no PostgreSQL server for the tests: set QUILLORY_TEST_POSTGRES (.ci/run does)";
  const std::string url = server_testing::FreshDatabase(base);
  KillWhileStreaming(url, [&] { return quill::OpenPostgresStorage(url); });
}

TEST(ServerReplicas, TwoServersOnOnePostgresAgreeOnEveryRank) {
  const std::string base = server_testing::PostgresBase();
  if (base.empty()) GTEST_SKIP() << "no PostgreSQL server for the tests: set QUILLORY_TEST_POSTGRES (.ci/run does)";
  const std::string url = server_testing::FreshDatabase(base);
  ServerProcess a, b;
  std::string error;
  ASSERT_TRUE(a.Start({"--db", url, "--workers", "2"}, &error)) << error;
  ASSERT_TRUE(b.Start({"--db", url, "--workers", "2"}, &error)) << error;
  const std::string version = Request(a.port(), "GET", "/v1/game").body["version"];
  // Players made on either server, their scores posted through both at once, alternately.
  std::vector<Submission> subs = MakePlayers(a.port(), 10, "A");
  for (const Submission& s : MakePlayers(b.port(), 10, "B")) subs.push_back(s);
  std::vector<std::thread> threads;
  std::atomic<size_t> next{0};
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (size_t i; (i = next++) < subs.size();) {
        Answer r = Post(t % 2 ? a.port() : b.port(), subs[i], version);
        EXPECT_EQ(r.status, 201) << r.body;
      }
    });
  for (auto& t : threads) t.join();
  for (const char* level : {"Level1", "Level3"}) {
    SCOPED_TRACE(level);
    const std::string path = std::string("/v1/leaderboards/") + level + "?limit=100";
    const json fromA = Request(a.port(), "GET", path).body, fromB = Request(b.port(), "GET", path).body;
    EXPECT_EQ(fromA["entries"].size(), 20u);
    EXPECT_EQ(fromA, fromB);
    for (const json& e : fromA["entries"]) {
      const std::string around = std::string("/v1/leaderboards/") + level + "/around/" + std::to_string(e["player"].get<int64_t>());
      const json ra = Request(a.port(), "GET", around).body;
      EXPECT_EQ(ra["rank"], e["rank"]);
      EXPECT_EQ(ra, Request(b.port(), "GET", around).body);
    }
  }
}

}  // namespace
