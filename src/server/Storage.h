#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quill {

// The database could not do what was asked (unreachable, damaged, full). The request fails with 503; nothing of it
// was stored.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BoardRow {
  int64_t rank = 0;  // 1 for the best
  int64_t player = 0;
  std::string name;
  int64_t score = 0;
};

struct StoredScore {
  int64_t score = 0;       // the score of the submission (the one stored first, for a duplicate)
  int64_t rank = 0;        // the player's place on the level's board after it
  bool duplicate = false;  // the same submission was stored before; nothing new was written
};

// Everything the server keeps, behind one interface for SQLite and PostgreSQL. All queries are parameterised.
// Safe to call from many threads at once.
//
// Players hold a name and the SHA-256 of their token (never the token). Every accepted submission is a row with
// its idempotency key, UNIQUE, so a submission sent twice is stored once; the board keeps each player's best per
// level, equal scores ordered by who reached them first. AddScore commits before it returns.
class Storage {
 public:
  virtual ~Storage() = default;
  virtual int64_t CreatePlayer(const std::string& name, const std::string& tokenHash) = 0;
  virtual std::optional<int64_t> PlayerByTokenHash(const std::string& tokenHash) = 0;
  // The player's name; none for a player that does not exist.
  virtual std::optional<std::string> PlayerName(int64_t player) = 0;
  virtual void RenamePlayer(int64_t player, const std::string& name) = 0;
  // The score stored under the key, if any (a duplicate is answered without playing its replay again).
  virtual std::optional<int64_t> FindSubmission(const std::string& key) = 0;
  virtual StoredScore AddScore(int64_t player, const std::string& level, int64_t score, const std::string& key) = 0;
  // Rows `offset` .. `offset + limit - 1` of the board, best first.
  virtual std::vector<BoardRow> Board(const std::string& level, int64_t offset, int64_t limit) = 0;
  // The player's place on the board; none when they have no score there.
  virtual std::optional<int64_t> Rank(const std::string& level, int64_t player) = 0;
  // How many submissions are stored (tests and benchmarks count lost and doubled scores by it).
  virtual int64_t SubmissionCount() = 0;
};

// "sqlite:FILE" or "postgresql://..." (also "postgres://..."). Throws StorageError when it cannot be opened, or
// std::invalid_argument for an address of another kind.
std::unique_ptr<Storage> OpenStorage(const std::string& address);
std::unique_ptr<Storage> OpenSqliteStorage(const std::string& file);
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url);

}  // namespace quill
