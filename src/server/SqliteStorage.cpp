/*
 * Keeps players, submissions and each player's best score per level in a SQLite file, reached
 * through a fixed pool of connections. A call leases a connection, runs its prepared statements on
 * it and hands it back when the lease ends, so a statement must be declared after its lease to be
 * finalized first. Writes also hold writeMutex_, taken before the lease, while reads take the
 * lease alone. AddScore does its insert, its update of the best and its ranking in one
 * transaction.
 */
#include <condition_variable>
#include <mutex>
#include <vector>

#include <sqlite3.h>

#include "server/Storage.h"

namespace quill {

namespace {

// The schema of both databases, in SQLite's words. `reached` is the id of the submission that set a best, so equal
// scores rank by who got there first.
const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS players (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS submissions (
  id INTEGER PRIMARY KEY, idempotency_key TEXT NOT NULL UNIQUE, player INTEGER NOT NULL REFERENCES players(id),
  level TEXT NOT NULL, score INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS best (
  level TEXT NOT NULL, player INTEGER NOT NULL REFERENCES players(id), score INTEGER NOT NULL,
  reached INTEGER NOT NULL, PRIMARY KEY (level, player));
CREATE INDEX IF NOT EXISTS best_order ON best (level, score DESC, reached);
)";

// One prepared statement, finalized with the object. Parameters count from 1 and columns from 0,
// and column values may be read only after a Step that returned true.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) Fail("prepare");
  }
  ~Statement() { sqlite3_finalize(s_); }
  Statement& Bind(int i, const std::string& v) {
    // The length is passed, so a zero byte inside the text does not end it, and SQLITE_TRANSIENT
    // makes SQLite copy it, so the string may go before the statement runs.
    if (sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK) Fail("bind");
    return *this;
  }
  Statement& Bind(int i, int64_t v) {
    if (sqlite3_bind_int64(s_, i, v) != SQLITE_OK) Fail("bind");
    return *this;
  }
  // True while there is a row.
  bool Step() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail("step");
    return false;
  }
  int64_t Int(int col) const { return sqlite3_column_int64(s_, col); }
  std::string Text(int col) const {
    // A NULL column reads as an empty string. The bytes are counted after sqlite3_column_text,
    // because that call may convert the value.
    const unsigned char* t = sqlite3_column_text(s_, col);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s_, col))) : "";
  }

 private:
  [[noreturn]] void Fail(const char* what) { throw StorageError(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string m = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw StorageError("sqlite: " + m);
  }
}

class SqliteStorage : public Storage {
 public:
  explicit SqliteStorage(const std::string& file) {
    try {
      // WAL and the schema first, on the only connection: switching the journal mode needs the file to itself.
      sqlite3* db = Connect(file);
      {
        Statement wal(db, "PRAGMA journal_mode=WAL");
        if (!wal.Step() || wal.Text(0) != "wal") throw StorageError("sqlite " + file + ": WAL mode refused");
      }
      Exec(db, kSchema);
      while (all_.size() < kConnections) Connect(file);
    } catch (...) {
      // No destructor runs for an object whose constructor throws, so the connections opened so
      // far are closed here.
      Close();
      throw;
    }
  }
  ~SqliteStorage() override { Close(); }

  int64_t CreatePlayer(const std::string& name, const std::string& tokenHash) override {
    // One writer at a time, taken before a connection so that waiting writers leave the pool to the readers.
    std::lock_guard<std::mutex> write(writeMutex_);
    Lease c(*this);
    Statement s(c.db, "INSERT INTO players (name, token_hash) VALUES (?1, ?2) RETURNING id");
    s.Bind(1, name).Bind(2, tokenHash);
    if (!s.Step()) throw StorageError("sqlite: no id for the new player");
    const int64_t id = s.Int(0);
    // Step until done: an insert outside a transaction commits when its statement finishes, so a
    // commit that fails throws here instead of passing unseen in the finalize.
    while (s.Step()) {
    }
    return id;
  }

  std::optional<int64_t> PlayerByTokenHash(const std::string& tokenHash) override {
    Lease c(*this);
    Statement s(c.db, "SELECT id FROM players WHERE token_hash = ?1");
    s.Bind(1, tokenHash);
    if (!s.Step()) return std::nullopt;
    return s.Int(0);
  }

  std::optional<std::string> PlayerName(int64_t player) override {
    Lease c(*this);
    Statement s(c.db, "SELECT name FROM players WHERE id = ?1");
    s.Bind(1, player);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
  }

  void RenamePlayer(int64_t player, const std::string& name) override {
    std::lock_guard<std::mutex> write(writeMutex_);
    Lease c(*this);
    Statement s(c.db, "UPDATE players SET name = ?1 WHERE id = ?2");
    s.Bind(1, name).Bind(2, player);
    // An id without a row changes nothing and throws nothing.
    s.Step();
  }

  std::optional<int64_t> FindSubmission(const std::string& key) override {
    Lease c(*this);
    return Submission(c.db, key);
  }

  StoredScore AddScore(int64_t player, const std::string& level, int64_t score, const std::string& key) override {
    // One writer at a time, taken before a connection so that waiting writers leave the pool to the readers.
    std::lock_guard<std::mutex> write(writeMutex_);
    Lease c(*this);
    // IMMEDIATE takes the write lock at the start, so waiting for another process that writes
    // happens here, under the busy timeout, and not halfway through the transaction.
    Exec(c.db, "BEGIN IMMEDIATE");
    try {
      StoredScore out;
      out.score = score;
      Statement insert(c.db,
                       "INSERT INTO submissions (idempotency_key, player, level, score) VALUES (?1, ?2, ?3, ?4) "
                       "ON CONFLICT (idempotency_key) DO NOTHING RETURNING id");
      insert.Bind(1, key).Bind(2, player).Bind(3, level).Bind(4, score);
      // A row comes back only for a new key. A conflict inserts nothing and returns none, which is
      // how a duplicate is told.
      if (insert.Step()) {
        const int64_t id = insert.Int(0);
        // COMMIT is refused while a writing statement is unfinished, so the RETURNING rows are
        // read to the end.
        while (insert.Step()) {
        }
        // Only a strictly higher score replaces the best. With 70 stored, another 70 keeps the
        // older reached and so the place, while 75 from submission 12 stores 75 and 12.
        Statement best(c.db,
                       "INSERT INTO best (level, player, score, reached) VALUES (?1, ?2, ?3, ?4) "
                       "ON CONFLICT (level, player) DO UPDATE SET score = excluded.score, reached = excluded.reached "
                       "WHERE excluded.score > best.score");
        best.Bind(1, level).Bind(2, player).Bind(3, score).Bind(4, id);
        best.Step();
      } else {
        out.duplicate = true;
        out.score = Submission(c.db, key).value_or(score);
      }
      out.rank = RankIn(c.db, level, player).value_or(0);
      Exec(c.db, "COMMIT");
      return out;
    } catch (...) {
      // The result is ignored so that the first error is the one rethrown.
      sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  std::vector<BoardRow> Board(const std::string& level, int64_t offset, int64_t limit) override {
    Lease c(*this);
    Statement s(c.db,
                "SELECT b.player, p.name, b.score FROM best b JOIN players p ON p.id = b.player WHERE b.level = ?1 "
                "ORDER BY b.score DESC, b.reached LIMIT ?2 OFFSET ?3");
    s.Bind(1, level).Bind(2, limit).Bind(3, offset);
    // rows.size() counts the rows before the one being added: with offset 10 the third row gets
    // rank 10 + 2 + 1 = 13.
    std::vector<BoardRow> rows;
    while (s.Step()) rows.push_back({offset + static_cast<int64_t>(rows.size()) + 1, s.Int(0), s.Text(1), s.Int(2)});
    return rows;
  }

  std::optional<int64_t> Rank(const std::string& level, int64_t player) override {
    Lease c(*this);
    return RankIn(c.db, level, player);
  }

  int64_t SubmissionCount() override {
    Lease c(*this);
    Statement s(c.db, "SELECT COUNT(*) FROM submissions");
    return s.Step() ? s.Int(0) : 0;
  }

 private:
  static constexpr size_t kConnections = 32;

  sqlite3* Connect(const std::string& file) {
    sqlite3* db = nullptr;
    // NOMUTEX drops SQLite's own locking per connection, so a connection must stay with one thread
    // at a time, which Lease sees to.
    const int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      std::string m = db ? sqlite3_errmsg(db) : "out of memory";
      sqlite3_close(db);
      throw StorageError("sqlite " + file + ": " + m);
    }
    all_.push_back(db);
    free_.push_back(db);
    sqlite3_busy_timeout(db, 5000);
    // An acknowledged score survives a kill of the process and a power cut: every commit is synced.
    Exec(db, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON");
    return db;
  }

  // A connection of the pool for the length of one call.
  struct Lease {
    explicit Lease(SqliteStorage& owner) : owner(owner) {
      std::unique_lock<std::mutex> lock(owner.poolMutex_);
      owner.poolFree_.wait(lock, [&] { return !owner.free_.empty(); });
      db = owner.free_.back();
      owner.free_.pop_back();
    }
    ~Lease() {
      {
        std::lock_guard<std::mutex> lock(owner.poolMutex_);
        // free_ once held every connection, so its capacity suffices and this push allocates
        // nothing.
        owner.free_.push_back(db);
      }
      owner.poolFree_.notify_one();
    }
    SqliteStorage& owner;
    sqlite3* db;
  };

  static std::optional<int64_t> Submission(sqlite3* db, const std::string& key) {
    Statement s(db, "SELECT score FROM submissions WHERE idempotency_key = ?1");
    s.Bind(1, key);
    if (!s.Step()) return std::nullopt;
    return s.Int(0);
  }

  // A rank is one more than the number of rows ahead, in the same order as Board: for 90 reached
  // at 4, 90 at 7 and 80 at 5, the second 90 has one row ahead and ranks 2. No row for the player
  // gives none.
  static std::optional<int64_t> RankIn(sqlite3* db, const std::string& level, int64_t player) {
    Statement s(db,
                "SELECT 1 + (SELECT COUNT(*) FROM best o WHERE o.level = b.level AND "
                "(o.score > b.score OR (o.score = b.score AND o.reached < b.reached))) "
                "FROM best b WHERE b.level = ?1 AND b.player = ?2");
    s.Bind(1, level).Bind(2, player);
    if (!s.Step()) return std::nullopt;
    return s.Int(0);
  }

  // Needs every lease and statement to be gone: sqlite3_close refuses a connection that still has
  // statements.
  void Close() {
    for (sqlite3* db : all_) sqlite3_close(db);
    all_.clear();
    free_.clear();
  }

  // Where both are needed, writeMutex_ is taken first; poolMutex_ guards free_ once construction
  // is over.
  std::mutex poolMutex_, writeMutex_;
  std::condition_variable poolFree_;
  std::vector<sqlite3*> free_, all_;
};

}  // namespace

std::unique_ptr<Storage> OpenSqliteStorage(const std::string& file) { return std::make_unique<SqliteStorage>(file); }

}  // namespace quill
