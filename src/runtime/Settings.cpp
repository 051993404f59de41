#include "runtime/Settings.h"

#include <cstdlib>
#include <system_error>

#include <sqlite3.h>

#include "runtime/Log.h"

namespace qr {
namespace fs = std::filesystem;

fs::path Settings::DefaultFolder() {
  if (const char* env = std::getenv("QUILLORY_DATA_HOME"); env && *env) return fs::path(env);
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "quillory";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share" / "quillory";
  return fs::current_path() / ".quillory";
}

Settings::Settings(const fs::path& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  fs::create_directories(folder, ec);
  file_ = folder / "settings.db";
  if (sqlite3_open(file_.string().c_str(), &db_) != SQLITE_OK) {
    Log::Error("Settings store " + file_.string() + " cannot be opened: " + sqlite3_errmsg(db_) +
               "; settings are kept in memory only.");
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  sqlite3_busy_timeout(db_, 2000);
  // WAL keeps the last committed state intact whatever happens during a write.
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* mode = sqlite3_column_text(st, 0);
    if (!mode || std::string(reinterpret_cast<const char*>(mode)) != "wal")
      Log::Warning("Settings store " + file_.string() + " is not in WAL mode.");
  }
  sqlite3_finalize(st);
  char* err = nullptr;
  if (sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value INTEGER NOT NULL)", nullptr,
                   nullptr, &err) != SQLITE_OK) {
    Log::Error("Settings store " + file_.string() + " cannot be prepared: " + (err ? err : "?"));
    sqlite3_free(err);
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  if (sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* key = sqlite3_column_text(st, 0);
      if (key) values_[reinterpret_cast<const char*>(key)] = sqlite3_column_int(st, 1);
    }
  }
  sqlite3_finalize(st);
}

Settings::~Settings() {
  if (db_) sqlite3_close(db_);
}

int Settings::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

bool Settings::HasKey(const std::string& key) const { return values_.count(key) > 0; }

void Settings::SetInt(const std::string& key, int value) {
  values_[key] = value;
  dirty_[key] = true;
}

void Settings::DeleteKey(const std::string& key) {
  values_.erase(key);
  dirty_[key] = false;
}

bool Settings::Save() {
  if (!db_ || dirty_.empty()) return true;
  auto fail = [&](const char* what) {
    Log::Error(std::string("Settings store ") + file_.string() + ": " + what + ": " + sqlite3_errmsg(db_));
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  };
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("cannot begin a write");
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* del = nullptr;
  if (sqlite3_prepare_v2(db_, "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value", -1, &put, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "DELETE FROM settings WHERE key = ?1", -1, &del, nullptr) != SQLITE_OK) {
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    return fail("cannot prepare the write");
  }
  bool ok = true;
  for (auto& [key, set] : dirty_) {
    sqlite3_stmt* st = set ? put : del;
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (set) sqlite3_bind_int(st, 2, values_[key]);
    if (sqlite3_step(st) != SQLITE_DONE) {
      ok = false;
      break;
    }
  }
  sqlite3_finalize(put);
  sqlite3_finalize(del);
  if (!ok) return fail("cannot write a value");
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("cannot commit");
  dirty_.clear();
  return true;
}

}  // namespace qr
