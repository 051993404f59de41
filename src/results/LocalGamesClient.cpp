/*
 * Stores player profiles, scores and achievement progress in a SQLite database and answers the
 * games-service calls from it. The constructor opens and prepares the store; if that fails, db_ is
 * null and the later operations fail without touching a database. Authenticate finds or creates
 * the profile whose id the writes need in profile_, so it has to come before them. Writes run in
 * BEGIN IMMEDIATE transactions, and Fail logs an error and rolls back. Results are handed to
 * Later, and Poll runs the completions queued in pending_.
 */
#include "results/LocalGamesClient.h"

#include <system_error>

#include <sqlite3.h>

#include "runtime/Log.h"
#include "runtime/Settings.h"

namespace quill {
namespace fs = std::filesystem;

namespace {

// A prepared statement that finalizes itself.
class Statement {
 public:
  // A null database or a failed prepare leaves ok_ false. The binds and Step then skip SQLite, so
  // callers can chain them and check only what Step returns.
  Statement(sqlite3* db, const char* sql) { ok_ = db && sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return ok_; }
  Statement& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so v need not live until Step. Parameter
    // numbers start at 1, while the column numbers read below start at 0.
    ok_ = ok_ && sqlite3_bind_text(st_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
  }
  Statement& Bind(int i, int64_t v) {
    ok_ = ok_ && sqlite3_bind_int64(st_, i, v) == SQLITE_OK;
    return *this;
  }
  Statement& Bind(int i, double v) {
    ok_ = ok_ && sqlite3_bind_double(st_, i, v) == SQLITE_OK;
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE, or an error code (also when a bind failed).
  int Step() { return ok_ ? sqlite3_step(st_) : SQLITE_ERROR; }
  int64_t Int(int col) const { return sqlite3_column_int64(st_, col); }
  std::string Text(int col) const {
    // The pointer holds only until the next step or finalize, hence the copy; a NULL column gives
    // an empty string.
    const unsigned char* t = sqlite3_column_text(st_, col);
    return t ? reinterpret_cast<const char*>(t) : "";
  }

 private:
  sqlite3_stmt* st_ = nullptr;
  bool ok_ = false;
};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS profiles (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS scores (board TEXT NOT NULL, profile INTEGER NOT NULL REFERENCES profiles(id),"
    " score INTEGER NOT NULL, reached INTEGER NOT NULL, PRIMARY KEY (board, profile));"
    "CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (board, score DESC, reached);"
    "CREATE TABLE IF NOT EXISTS achievements (id TEXT NOT NULL, profile INTEGER NOT NULL REFERENCES profiles(id),"
    " progress REAL NOT NULL, PRIMARY KEY (id, profile));";

}  // namespace

LocalGamesClient::LocalGamesClient(fs::path folder) {
  std::string where = ":memory:";
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    file_ = folder / "leaderboards.db";
    where = file_.string();
  }
  if (sqlite3_open_v2(where.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, so the message is read from it
    // first and the handle is closed afterwards.
    Fail("cannot be opened");
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  // A second copy of the game writing at the same moment is waited for briefly, not for seconds of frames.
  sqlite3_busy_timeout(db_, 250);
  // A database in memory cannot use WAL, so only a file asks for it. The block also finalizes wal
  // before the sqlite3_close further down, which refuses to close while a statement is open.
  if (!folder.empty()) {
    // WAL keeps the last committed state whole whatever happens during a write. NORMAL syncs at checkpoints, not at
    // every commit: a committed report survives the game being killed or crashing (the tests kill it mid-report),
    // and a power cut can at worst take back the last reports, never damage the store; a full sync per commit
    // would cost a frame's spare time (4 ms against 0.1 ms here, see bench/results).
    Statement wal(db_, "PRAGMA journal_mode=WAL");
    if (wal.Step() != SQLITE_ROW || wal.Text(0) != "wal")
      qr::Log::Warning("Leaderboard store " + file_.string() + " is not in WAL mode.");
  }
  if (!Exec("PRAGMA synchronous=NORMAL", "cannot set its sync mode") ||
      !Exec("PRAGMA foreign_keys=ON", "cannot check its references") || !Exec("BEGIN IMMEDIATE", "cannot begin") ||
      !Exec(kSchema, "cannot be prepared") || !Exec("COMMIT", "cannot be prepared")) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

LocalGamesClient::~LocalGamesClient() {
  if (db_) sqlite3_close(db_);
}

std::unique_ptr<LocalGamesClient> LocalGamesClient::ForEngine(qr::Engine& engine) {
  const qr::Settings& settings = engine.settings();
  // The store sits beside the settings file; settings that are not persistent give an empty
  // folder, and so a database in memory that ends with the client.
  return std::make_unique<LocalGamesClient>(settings.persistent() ? settings.file().parent_path() : fs::path());
}

// The message is built before the ROLLBACK, which would replace the error text. Outside a
// transaction, as after a failed read, nothing is rolled back. The result is false in every case,
// so callers can return or assign it directly.
bool LocalGamesClient::Fail(const char* what) {
  qr::Log::Error("Leaderboard store " + (file_.empty() ? std::string("(in memory)") : file_.string()) + ": " + what +
                 ": " + (db_ ? sqlite3_errmsg(db_) : "no database"));
  if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool LocalGamesClient::Exec(const char* sql, const char* what) {
  if (!db_) return false;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return Fail(what);
  return true;
}

void LocalGamesClient::Initialize(const qr::GamesServiceConfig& config) {
  config_ = config;
  debug_ = config.debugLog;
}

// The profile with the lowest id is taken: with ids 1 and 4, player 1 signs in. An empty table is
// no error but leads to a new profile, whose id is kept only after the commit.
void LocalGamesClient::Authenticate(Done done) {
  bool ok = false;
  if (db_) {
    Statement find(db_, "SELECT id FROM profiles ORDER BY id LIMIT 1");
    const int rc = find.Step();
    if (rc == SQLITE_ROW) {
      profile_ = find.Int(0);
      ok = true;
    } else if (rc == SQLITE_DONE) {
      // The first sign-in on this machine makes the profile.
      if (Exec("BEGIN IMMEDIATE", "cannot begin a write")) {
        Statement add(db_, "INSERT INTO profiles (name) VALUES ('Player')");
        if (add.Step() == SQLITE_DONE && Exec("COMMIT", "cannot commit the new profile")) {
          profile_ = sqlite3_last_insert_rowid(db_);
          ok = true;
        } else if (!sqlite3_get_autocommit(db_)) {
          // Only a failed insert can still have its transaction open here; a failed COMMIT was
          // already logged and rolled back through Exec.
          Fail("cannot make a profile");
        }
      }
    } else {
      Fail("cannot read the profiles");
    }
  }
  if (debug_) qr::Log::Info(std::string("LocalGamesClient: authenticate ") + (ok ? "ok" : "failed"));
  Later([done, ok] {
    if (done) done(ok);
  });
}

std::string LocalGamesClient::PlayerName() const {
  if (!db_ || !profile_) return "";
  Statement st(db_, "SELECT name FROM profiles WHERE id = ?1");
  st.Bind(1, profile_);
  return st.Step() == SQLITE_ROW ? st.Text(0) : "";
}

void LocalGamesClient::SetPlayerName(const std::string& name, Done done) {
  bool ok = false;
  if (db_ && profile_ && !name.empty() && Exec("BEGIN IMMEDIATE", "cannot begin a write")) {
    Statement st(db_, "UPDATE profiles SET name = ?1 WHERE id = ?2");
    st.Bind(1, name).Bind(2, profile_);
    // An UPDATE that matches no row also ends in SQLITE_DONE, so it is the change count that shows
    // the profile exists.
    if (st.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1) ok = Exec("COMMIT", "cannot commit the new name");
    else Fail("cannot rename the player");
  }
  Later([done, ok] {
    if (done) done(ok);
  });
}

void LocalGamesClient::ReportScore(int64_t score, const std::string& board, Done done) {
  bool ok = false;
  if (db_ && profile_ && Exec("BEGIN IMMEDIATE", "cannot begin a write")) {
    if (stepHook) stepHook("begun");
    // The player's best stays; `reached` orders equal scores by who got there first.
    Statement st(db_,
                 "INSERT INTO scores (board, profile, score, reached)"
                 " VALUES (?1, ?2, ?3, (SELECT COALESCE(MAX(reached), 0) + 1 FROM scores))"
                 " ON CONFLICT (board, profile) DO UPDATE SET score = excluded.score, reached = excluded.reached"
                 " WHERE excluded.score > scores.score");
    // With 100 stored, a report of 90 or 100 changes nothing and still succeeds; 120 replaces it
    // and takes the next `reached`, 8 if the highest in the whole table is 7. The write lock is
    // held from BEGIN on, so no other copy can take the same number in between.
    st.Bind(1, board).Bind(2, profile_).Bind(3, score);
    if (st.Step() == SQLITE_DONE) {
      if (stepHook) stepHook("written");
      ok = Exec("COMMIT", "cannot commit a score");
      if (ok && stepHook) stepHook("committed");
    } else {
      Fail("cannot write a score");
    }
  }
  if (debug_) qr::Log::Info("LocalGamesClient: score " + std::to_string(score) + " for " + board + (ok ? " kept" : " failed"));
  Later([done, ok] {
    if (done) done(ok);
  });
}

void LocalGamesClient::LoadScores(const std::string& board, int maxEntries,
                                  std::function<void(bool, const qr::LeaderboardPage&)> done) {
  qr::LeaderboardPage page;
  page.board = board;
  bool ok = db_ != nullptr;
  if (ok) {
    Statement top(db_,
                  "SELECT s.profile, p.name, s.score FROM scores s JOIN profiles p ON p.id = s.profile"
                  " WHERE s.board = ?1 ORDER BY s.score DESC, s.reached ASC LIMIT ?2");
    // SQLite reads a negative LIMIT as no limit, so the clamp turns a negative count into no rows
    // instead.
    top.Bind(1, board).Bind(2, static_cast<int64_t>(std::max(0, maxEntries)));
    int rc;
    while ((rc = top.Step()) == SQLITE_ROW)
      page.entries.push_back({static_cast<int>(page.entries.size()) + 1, top.Int(0), top.Text(1), top.Int(2)});
    if (rc != SQLITE_DONE) ok = Fail("cannot read a leaderboard");
  }
  if (ok && profile_) {
    Statement mine(db_,
                   "SELECT s.score, p.name,"
                   " (SELECT COUNT(*) FROM scores o WHERE o.board = s.board AND (o.score > s.score OR"
                   "  (o.score = s.score AND o.reached < s.reached))) + 1"
                   " FROM scores s JOIN profiles p ON p.id = s.profile WHERE s.board = ?1 AND s.profile = ?2");
    mine.Bind(1, board).Bind(2, profile_);
    // The count follows the same order as the page, so the ranks agree: with scores 90, 70 and 70,
    // the later 70 has two rows ahead and gets rank 3. No row means the player has no score on
    // this board, which is not a failure.
    const int rc = mine.Step();
    if (rc == SQLITE_ROW)
      page.player = qr::LeaderboardEntry{static_cast<int>(mine.Int(2)), profile_, mine.Text(1), mine.Int(0)};
    else if (rc != SQLITE_DONE)
      ok = Fail("cannot read the player's place");
  }
  Later([done, ok, page = std::move(page)] {
    if (done) done(ok, page);
  });
}

void LocalGamesClient::ShowLeaderboard(const std::string& board) { config_.ShowLeaderboardThroughGame(board, "LocalGamesClient"); }

void LocalGamesClient::ShowAchievements() { config_.ShowAchievementsThroughGame("LocalGamesClient"); }

void LocalGamesClient::ReportAchievement(const std::string& id, double percent, Done done) {
  bool ok = false;
  if (db_ && profile_ && Exec("BEGIN IMMEDIATE", "cannot begin a write")) {
    Statement st(db_,
                 "INSERT INTO achievements (id, profile, progress) VALUES (?1, ?2, ?3)"
                 " ON CONFLICT (id, profile) DO UPDATE SET progress = excluded.progress"
                 " WHERE excluded.progress > achievements.progress");
    // Progress only rises: 50 reported after 80 leaves 80 in place and still succeeds.
    st.Bind(1, id).Bind(2, profile_).Bind(3, percent);
    if (st.Step() == SQLITE_DONE) ok = Exec("COMMIT", "cannot commit an achievement");
    else Fail("cannot write an achievement");
  }
  Later([done, ok] {
    if (done) done(ok);
  });
}

void LocalGamesClient::Poll() {
  // Completions made by these completions wait for the next poll.
  std::vector<std::function<void()>> due;
  // Walking a separate vector also keeps the loop valid when a completion adds to pending_, which
  // could reallocate it.
  due.swap(pending_);
  for (auto& f : due) f();
}

}  // namespace quill
