#pragma once

#include <filesystem>
#include <map>
#include <string>

struct sqlite3;

namespace qr {

// The persistent settings store: integer values by text key. Set changes memory only; Save writes every changed
// value in one transaction, so a crash between the two loses only what was not saved, never the file.
//
// What it does with a store it cannot simply use, saying so in one log line each time:
// - in a folder it may not write (read-only): the values on disk are read, nothing is written; notice() says so;
// - damaged (not a database, or its table is not the store's): the file is set aside as settings.db.damaged (-2,
//   -3, ... when taken) and a new store is made;
// - held locked by another program: start-up waits only briefly and goes on without the values on disk; a save that
//   meets the lock keeps its values and is retried by every later Save and RetryPendingSave (and once more, waiting
//   longer, when the store closes), so progress reaches the disk as soon as the lock goes.
class Settings {
 public:
  // Opens (creating when missing) <folder>/settings.db. An empty folder means an in-memory store.
  explicit Settings(const std::filesystem::path& folder);
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  int GetInt(const std::string& key, int defaultValue = 0) const;
  bool HasKey(const std::string& key) const;
  void SetInt(const std::string& key, int value);
  void DeleteKey(const std::string& key);
  // False (with an error logged) when the write failed; the values stay in memory and a later Save retries.
  bool Save();
  // Writes what an earlier Save could not (the store was locked); true when nothing is left waiting. The game
  // calls it at every scene change, so a finished level is kept as soon as the lock goes.
  bool RetryPendingSave();
  bool savePending() const { return savePending_; }

  const std::filesystem::path& file() const { return file_; }
  bool persistent() const { return db_ != nullptr; }
  // The values on disk were read but nothing will be written (the folder or the file may not be written).
  bool readOnly() const { return readOnly_; }
  // For the player, when progress made now will not be kept (a read-only or unusable store); empty otherwise,
  // and for a store kept in memory on purpose.
  const std::string& notice() const { return notice_; }
  // The same as a kind, for a game that says it in the player's language.
  enum class Notice { None, ReadOnly, Damaged, CannotOpen };
  Notice noticeKind() const { return noticeKind_; }

  // The folder for the player's files: $QUILLORY_DATA_HOME, else $XDG_DATA_HOME/quillory, else
  // ~/.local/share/quillory.
  static std::filesystem::path DefaultFolder();

 private:
  enum class Opened { Ok, Locked, Damaged, ReadOnly, Failed };
  Opened Open(std::string& reason);
  bool ReadValues(std::string& reason, int& code);
  bool SetAside(std::string& asideName, std::string& reason);
  void OpenReadOnly(const std::string& why);
  void Close();
  bool Write(int busyMilliseconds);

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  bool tableReady_ = false;  // the table is known to exist with the store's columns
  bool readOnly_ = false;
  bool savePending_ = false;  // a Save did not reach the disk; retried by the next Save or RetryPendingSave
  bool toldPending_ = false;
  std::string notice_;
  Notice noticeKind_ = Notice::None;
  std::map<std::string, int> values_;
  std::map<std::string, bool> dirty_;  // key -> true when set, false when deleted
};

}  // namespace qr
