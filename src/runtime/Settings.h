#pragma once

#include <filesystem>
#include <map>
#include <string>

struct sqlite3;

namespace qr {

// The persistent settings store: integer values by text key. Set changes memory only; Save writes every changed
// value in one transaction, so a crash between the two loses only what was not saved, never the file.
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

  const std::filesystem::path& file() const { return file_; }
  bool persistent() const { return db_ != nullptr; }

  // The folder for the player's files: $QUILLORY_DATA_HOME, else $XDG_DATA_HOME/quillory, else
  // ~/.local/share/quillory.
  static std::filesystem::path DefaultFolder();

 private:
  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  std::map<std::string, int> values_;
  std::map<std::string, bool> dirty_;  // key -> true when set, false when deleted
};

}  // namespace qr
