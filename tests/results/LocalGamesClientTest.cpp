// The local games service: leaderboards in SQLite that outlive the program (and a kill in the middle of a report),
// each player's best with places, renaming, refusals while signed out, and completions that wait for a poll.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <sqlite3.h>

#include "results/LocalGamesClient.h"
#include "runtime/Log.h"
#include "support/TestSupport.h"

using namespace quill;

namespace {

namespace fs = std::filesystem;

// Runs the client's call and its completion (one poll), returning what the completion said.
bool Now(LocalGamesClient& c, const std::function<void(qr::IGamesServiceClient::Done)>& call) {
  int answer = -1;
  call([&](bool ok) { answer = ok ? 1 : 0; });
  EXPECT_EQ(answer, -1) << "a completion never runs inside the call";
  c.Poll();
  EXPECT_NE(answer, -1) << "and always at the next poll";
  return answer == 1;
}

qr::LeaderboardPage Load(LocalGamesClient& c, const std::string& board, int max = 10) {
  qr::LeaderboardPage page;
  bool ok = false;
  c.LoadScores(board, max, [&](bool k, const qr::LeaderboardPage& p) {
    ok = k;
    page = p;
  });
  c.Poll();
  EXPECT_TRUE(ok);
  return page;
}

// Other players on this machine's board, as a second profile would leave them.
void AddOther(const fs::path& db, const std::string& name, const std::string& board, int64_t score) {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db.string().c_str(), &h), SQLITE_OK);
  const std::string sql = "INSERT INTO profiles (name) VALUES ('" + name +
                          "'); INSERT INTO scores (board, profile, score, reached) VALUES ('" + board +
                          "', last_insert_rowid(), " + std::to_string(score) +
                          ", (SELECT COALESCE(MAX(reached), 0) + 1 FROM scores));";
  EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
  sqlite3_close(h);
}

TEST(LocalGamesClient, BoardsKeepEachPlayersBestAcrossRestarts) {
  const fs::path dir = testing_support::TempDir("local-games");
  {
    LocalGamesClient c(dir);
    ASSERT_TRUE(c.open());
    EXPECT_FALSE(c.IsAuthenticated());
    EXPECT_FALSE(Now(c, [&](auto done) { c.ReportScore(50, "leaderboard_level_1", done); }))
        << "nothing is kept while signed out";
    ASSERT_TRUE(Now(c, [&](auto done) { c.Authenticate(done); }));
    EXPECT_EQ(c.PlayerName(), "Player");
    EXPECT_TRUE(Now(c, [&](auto done) { c.ReportScore(120, "leaderboard_level_1", done); }));
    EXPECT_TRUE(Now(c, [&](auto done) { c.ReportScore(90, "leaderboard_level_1", done); }));
    EXPECT_TRUE(Now(c, [&](auto done) { c.ReportScore(300, "leaderboard_level_2", done); }));
    EXPECT_TRUE(Now(c, [&](auto done) { c.SetPlayerName("Ada", done); }));
    EXPECT_FALSE(Now(c, [&](auto done) { c.SetPlayerName("", done); })) << "a name cannot be empty";
  }
  EXPECT_TRUE(fs::exists(dir / "leaderboards.db"));
  LocalGamesClient again(dir);
  ASSERT_TRUE(Now(again, [&](auto done) { again.Authenticate(done); }));
  EXPECT_EQ(again.PlayerName(), "Ada") << "the same profile, by its new name";
  qr::LeaderboardPage one = Load(again, "leaderboard_level_1");
  ASSERT_EQ(one.entries.size(), 1u);
  EXPECT_EQ(one.entries[0].score, 120) << "the best stays, a lower report does not replace it";
  EXPECT_EQ(one.entries[0].name, "Ada");
  ASSERT_TRUE(one.player);
  EXPECT_EQ(one.player->rank, 1);
  EXPECT_EQ(Load(again, "leaderboard_level_2").entries.at(0).score, 300);
  EXPECT_TRUE(Load(again, "leaderboard_level_3").entries.empty());
  fs::remove_all(dir);
}

TEST(LocalGamesClient, PlacesCountBetterScoresAndEarlierEqualOnes) {
  const fs::path dir = testing_support::TempDir("local-games-rank");
  {
    LocalGamesClient c(dir);
    ASSERT_TRUE(Now(c, [&](auto done) { c.Authenticate(done); }));
  }
  AddOther(dir / "leaderboards.db", "Grace", "b", 500);
  AddOther(dir / "leaderboards.db", "Alan", "b", 200);
  AddOther(dir / "leaderboards.db", "Edsger", "b", 100);
  LocalGamesClient c(dir);
  ASSERT_TRUE(Now(c, [&](auto done) { c.Authenticate(done); }));
  ASSERT_TRUE(Now(c, [&](auto done) { c.ReportScore(200, "b", done); }));  // equal to Alan's, but later
  qr::LeaderboardPage page = Load(c, "b");
  std::vector<std::string> order;
  for (auto& e : page.entries) order.push_back(std::to_string(e.rank) + " " + e.name + " " + std::to_string(e.score));
  EXPECT_EQ(order, (std::vector<std::string>{"1 Grace 500", "2 Alan 200", "3 Player 200", "4 Edsger 100"}));
  ASSERT_TRUE(page.player);
  EXPECT_EQ(page.player->rank, 3);
  // A page of two still tells the player's place.
  page = Load(c, "b", 2);
  EXPECT_EQ(page.entries.size(), 2u);
  EXPECT_EQ(page.player->rank, 3);
  // Signed out: the board is still there to read, without a place of one's own.
  c.SignOut();
  page = Load(c, "b");
  EXPECT_EQ(page.entries.size(), 4u);
  EXPECT_FALSE(page.player);
  fs::remove_all(dir);
}

TEST(LocalGamesClient, AnUnusableStoreFailsEveryCallWithAnError) {
  const fs::path dir = testing_support::TempDir("local-games-bad");
  {
    FILE* f = std::fopen((dir / "leaderboards.db").string().c_str(), "wb");
    std::fputs("this is not a database, it is a text file that merely has the name of one", f);
    std::fclose(f);
  }
  qr::LogCapture log;
  LocalGamesClient c(dir);
  EXPECT_FALSE(c.open());
  EXPECT_GE(log.CountLevel(qr::LogLevel::Error), 1);
  EXPECT_FALSE(Now(c, [&](auto done) { c.Authenticate(done); }));
  EXPECT_FALSE(Now(c, [&](auto done) { c.ReportScore(1, "b", done); }));
  fs::remove_all(dir);
}

// What a report left behind after the process died: the store is whole, and the score is either the one before
// the report or the one after it.
int64_t StoredScore(const fs::path& dir, const std::string& board) {
  sqlite3* h = nullptr;
  EXPECT_EQ(sqlite3_open((dir / "leaderboards.db").string().c_str(), &h), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
  sqlite3_finalize(st);
  int64_t score = -1;
  // A store killed before it made its tables has no scores at all.
  const std::string sql = "SELECT score FROM scores WHERE board = '" + board + "'";
  if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    score = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(h);
  return score;
}

// A child process signs in, reports 100 (committed), then reports 200 and is killed with SIGKILL at one step of
// that report; the parent then reads the store.
TEST(LocalGamesClient, AKillDuringAReportLeavesTheBoardBeforeOrAfterIt) {
  struct Case {
    const char* step;
    int64_t expected;
  } cases[] = {{"begun", 100}, {"written", 100}, {"committed", 200}};
  for (const Case& k : cases) {
    const fs::path dir = testing_support::TempDir("local-games-kill");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      LocalGamesClient c(dir);
      c.Authenticate(nullptr);
      c.ReportScore(100, "leaderboard_level_1", nullptr);
      const std::string step = k.step;
      c.stepHook = [step](const char* at) {
        if (step == at) raise(SIGKILL);
      };
      c.ReportScore(200, "leaderboard_level_1", nullptr);
      _exit(3);  // not reached: the hook killed the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << k.step;
    EXPECT_EQ(WTERMSIG(status), SIGKILL) << k.step;
    EXPECT_EQ(StoredScore(dir, "leaderboard_level_1"), k.expected) << "killed at " << k.step;
    // And the store goes on working for the next run.
    LocalGamesClient after(dir);
    ASSERT_TRUE(Now(after, [&](auto done) { after.Authenticate(done); })) << k.step;
    EXPECT_TRUE(Now(after, [&](auto done) { after.ReportScore(1000, "leaderboard_level_1", done); })) << k.step;
    EXPECT_EQ(StoredScore(dir, "leaderboard_level_1"), 1000);
    fs::remove_all(dir);
  }
}

// The same at moments nobody chose: the child reports rising scores and says on a pipe after each completed
// report; killed a few milliseconds after its first report, the board holds the last one it confirmed or the one
// after it.
TEST(LocalGamesClient, KillsAtAnyMomentNeverLoseAConfirmedReport) {
  for (int delayMs : {0, 1, 3, 7, 15}) {
    const fs::path dir = testing_support::TempDir("local-games-kill-any");
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFd[0]);
      LocalGamesClient c(dir);
      c.Authenticate(nullptr);
      for (int64_t score = 1;; ++score) {
        bool ok = false;
        c.ReportScore(score, "b", [&](bool k) { ok = k; });
        c.Poll();
        if (!ok) _exit(4);
        if (write(pipeFd[1], &score, sizeof score) != sizeof score) _exit(5);
      }
    }
    close(pipeFd[1]);
    int64_t confirmed = 0, v = 0;
    // Timed from the first confirmed report, so a slow start of the child does not make the kill come too early.
    const bool started = read(pipeFd[0], &confirmed, sizeof confirmed) == static_cast<ssize_t>(sizeof confirmed);
    EXPECT_TRUE(started) << "the child made no report";
    if (started) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
    while (read(pipeFd[0], &v, sizeof v) == sizeof v) confirmed = v;
    close(pipeFd[0]);
    const int64_t stored = StoredScore(dir, "b");
    EXPECT_GE(stored, confirmed) << "a report that completed is never lost (killed after " << delayMs << " ms)";
    EXPECT_LE(stored, confirmed + 1) << "nor is a report seen that had not been made";
    fs::remove_all(dir);
  }
}

}  // namespace
