/*
 * Keeps players, submissions and each player's best score per level in PostgreSQL, and picks a
 * storage backend from an address. The public methods hand a lambda to Call, which leases a
 * connection, runs the lambda's transaction on it and gives the connection back. The pool of
 * connections is the state that concurrent callers share, guarded by one mutex. Writes take effect
 * at commit and reads run in read-only transactions. The constructor creates the schema, so the
 * tables exist before another method can run.
 */
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <pqxx/pqxx>

#include "server/Storage.h"

namespace quill {

namespace {

// The same schema as SQLite's. Several servers may start against one database at once: the advisory lock lets one
// of them create the tables while the others wait.
const char* kSchema = R"(
SELECT pg_advisory_xact_lock(7244117);
CREATE TABLE IF NOT EXISTS players (
  id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS submissions (
  id BIGSERIAL PRIMARY KEY, idempotency_key TEXT NOT NULL UNIQUE, player BIGINT NOT NULL REFERENCES players(id),
  level TEXT NOT NULL, score BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS best (
  level TEXT NOT NULL, player BIGINT NOT NULL REFERENCES players(id), score BIGINT NOT NULL,
  reached BIGINT NOT NULL, PRIMARY KEY (level, player));
CREATE INDEX IF NOT EXISTS best_order ON best (level, score DESC, reached);
)";

// Rank is one plus the rows that beat this one, by a higher score or by an equal score reached
// earlier: scores 90, 80, 80 rank 1, 2, 3 with the older 80 second. A player without a best row
// gives no result row at all. The order must agree with the ORDER BY in Board, since a rank is
// also used to work out a page offset.
const char* kRank =
    "SELECT 1 + (SELECT COUNT(*) FROM best o WHERE o.level = b.level AND "
    "(o.score > b.score OR (o.score = b.score AND o.reached < b.reached))) "
    "FROM best b WHERE b.level = $1 AND b.player = $2";

class PostgresStorage : public Storage {
 public:
  explicit PostgresStorage(std::string url) : url_(std::move(url)) {
    Call([](pqxx::connection& c) {
      pqxx::work w(c);
      w.exec(kSchema);
      // The commit also releases the advisory lock, which lasts as long as its transaction, so
      // servers waiting on it go on once the tables exist.
      w.commit();
      // Call keeps the lambda's result in a variable, which cannot be void, so a lambda with
      // nothing to report returns 0.
      return 0;
    });
  }

  int64_t CreatePlayer(const std::string& name, const std::string& tokenHash) override {
    return Call([&](pqxx::connection& c) {
      pqxx::work w(c);
      pqxx::result r = w.exec_params("INSERT INTO players (name, token_hash) VALUES ($1, $2) RETURNING id", name, tokenHash);
      w.commit();
      return r[0][0].as<int64_t>();
    });
  }

  std::optional<int64_t> PlayerByTokenHash(const std::string& tokenHash) override {
    // The return type is spelled out because nullopt and an integer would otherwise be deduced as
    // two different types.
    return Call([&](pqxx::connection& c) -> std::optional<int64_t> {
      pqxx::read_transaction w(c);
      pqxx::result r = w.exec_params("SELECT id FROM players WHERE token_hash = $1", tokenHash);
      if (r.empty()) return std::nullopt;
      return r[0][0].as<int64_t>();
    });
  }

  std::optional<std::string> PlayerName(int64_t player) override {
    return Call([&](pqxx::connection& c) -> std::optional<std::string> {
      pqxx::read_transaction w(c);
      pqxx::result r = w.exec_params("SELECT name FROM players WHERE id = $1", player);
      if (r.empty()) return std::nullopt;
      return r[0][0].as<std::string>();
    });
  }

  void RenamePlayer(int64_t player, const std::string& name) override {
    Call([&](pqxx::connection& c) {
      pqxx::work w(c);
      w.exec_params("UPDATE players SET name = $1 WHERE id = $2", name, player);
      w.commit();
      return 0;
    });
  }

  std::optional<int64_t> FindSubmission(const std::string& key) override {
    return Call([&](pqxx::connection& c) -> std::optional<int64_t> {
      pqxx::read_transaction w(c);
      pqxx::result r = w.exec_params("SELECT score FROM submissions WHERE idempotency_key = $1", key);
      if (r.empty()) return std::nullopt;
      return r[0][0].as<int64_t>();
    });
  }

  // Stores the submission and the best row in one transaction, so neither is kept without the
  // other.
  StoredScore AddScore(int64_t player, const std::string& level, int64_t score, const std::string& key) override {
    return Call([&](pqxx::connection& c) {
      pqxx::work w(c);
      StoredScore out;
      out.score = score;
      // Two servers storing the same submission at once: the UNIQUE key makes the second wait for the first and
      // then insert nothing.
      pqxx::result inserted = w.exec_params(
          "INSERT INTO submissions (idempotency_key, player, level, score) VALUES ($1, $2, $3, $4) "
          "ON CONFLICT (idempotency_key) DO NOTHING RETURNING id",
          key, player, level, score);
      if (!inserted.empty()) {
        // The submission's id serves as `reached`, so the lower id wins a tie. Only a strictly
        // higher score replaces the row: after 80 with id 5, another 80 with id 9 changes nothing,
        // while 90 with id 12 writes both columns.
        w.exec_params(
            "INSERT INTO best (level, player, score, reached) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT (level, player) DO UPDATE SET score = excluded.score, reached = excluded.reached "
            "WHERE excluded.score > best.score",
            level, player, score, inserted[0][0].as<int64_t>());
      } else {
        // A known key leaves best untouched and reports the score stored first, not the one passed
        // in.
        out.duplicate = true;
        pqxx::result r = w.exec_params("SELECT score FROM submissions WHERE idempotency_key = $1", key);
        if (!r.empty()) out.score = r[0][0].as<int64_t>();
      }
      // Run before the commit, the query already sees the row written above. It ranks the player's
      // best score, which may be higher than this submission's.
      pqxx::result rank = w.exec_params(kRank, level, player);
      out.rank = rank.empty() ? 0 : rank[0][0].as<int64_t>();
      w.commit();
      return out;
    });
  }

  std::vector<BoardRow> Board(const std::string& level, int64_t offset, int64_t limit) override {
    return Call([&](pqxx::connection& c) {
      pqxx::read_transaction w(c);
      pqxx::result r = w.exec_params(
          "SELECT b.player, p.name, b.score FROM best b JOIN players p ON p.id = b.player WHERE b.level = $1 "
          "ORDER BY b.score DESC, b.reached LIMIT $2 OFFSET $3",
          level, limit, offset);
      std::vector<BoardRow> rows;
      // Ranks are counted on from the offset: with offset 10 the first row gets 10 + 0 + 1 = 11,
      // the next 12.
      for (const auto& row : r)
        rows.push_back({offset + static_cast<int64_t>(rows.size()) + 1, row[0].as<int64_t>(), row[1].as<std::string>(),
                        row[2].as<int64_t>()});
      return rows;
    });
  }

  std::optional<int64_t> Rank(const std::string& level, int64_t player) override {
    return Call([&](pqxx::connection& c) -> std::optional<int64_t> {
      pqxx::read_transaction w(c);
      pqxx::result r = w.exec_params(kRank, level, player);
      if (r.empty()) return std::nullopt;
      return r[0][0].as<int64_t>();
    });
  }

  int64_t SubmissionCount() override {
    return Call([](pqxx::connection& c) {
      pqxx::read_transaction w(c);
      return w.exec("SELECT COUNT(*) FROM submissions")[0][0].as<int64_t>();
    });
  }

 private:
  static constexpr size_t kConnections = 8;

  // Runs `f` on a pooled connection; a connection that broke is dropped and a new one made by the next call. Every
  // database error becomes a StorageError (a transaction that did not commit stored nothing).
  template <class F>
  auto Call(F&& f) -> decltype(f(std::declval<pqxx::connection&>())) {
    // Each Take needs its Give, on failure too: a lease never returned would count against the
    // limit for good, and with all eight lost Take would wait forever.
    std::unique_ptr<pqxx::connection> c = Take();
    try {
      // Connecting happens outside the pool's lock, so a slow connect does not hold up other
      // callers, and a failed one is handled by the catch blocks below.
      if (!c) c = std::make_unique<pqxx::connection>(url_);
      auto result = f(*c);
      // The transaction inside `f` has ended by now, so the connection goes back with none open on
      // it.
      Give(std::move(c));
      return result;
    } catch (const pqxx::broken_connection& e) {
      Give(nullptr);
      throw StorageError(std::string("postgresql: connection lost: ") + e.what());
    } catch (const StorageError&) {
      Give(c && c->is_open() ? std::move(c) : nullptr);
      throw;
    } catch (const std::exception& e) {
      Give(c && c->is_open() ? std::move(c) : nullptr);
      throw StorageError(std::string("postgresql: ") + e.what());
    }
  }

  // A connection of the pool (none: make one), or wait while all are in use.
  std::unique_ptr<pqxx::connection> Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Idle and leased connections together stay within eight, because a new one is made only when
    // free_ is empty and leased_ is below the limit.
    freeChanged_.wait(lock, [&] { return !free_.empty() || leased_ < kConnections; });
    ++leased_;
    // Null tells Call to connect. The lease is already counted, so several callers connecting at
    // once cannot pass the limit.
    if (free_.empty()) return nullptr;
    auto c = std::move(free_.back());
    free_.pop_back();
    return c;
  }
  // Ends a lease. Null frees the slot without a connection to reuse.
  void Give(std::unique_ptr<pqxx::connection> c) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --leased_;
      if (c) free_.push_back(std::move(c));
    }
    // One slot came free, so one waiter is woken, after the lock is released so that it need not
    // block on it again.
    freeChanged_.notify_one();
  }

  std::string url_;
  std::mutex mutex_;
  std::condition_variable freeChanged_;
  std::vector<std::unique_ptr<pqxx::connection>> free_;
  size_t leased_ = 0;
};

}  // namespace

std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url) { return std::make_unique<PostgresStorage>(url); }

// rfind at position 0 is a prefix test. sqlite:scores.db opens scores.db, without the seven
// characters of the prefix, while a PostgreSQL address is passed on whole.
std::unique_ptr<Storage> OpenStorage(const std::string& address) {
  if (address.rfind("sqlite:", 0) == 0) {
    const std::string file = address.substr(7);
    if (file.empty()) throw std::invalid_argument("sqlite: needs a file name (sqlite:FILE)");
    return OpenSqliteStorage(file);
  }
  if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0) return OpenPostgresStorage(address);
  throw std::invalid_argument("--db expects sqlite:FILE or postgresql://...");
}

}  // namespace quill
