/*
 * Keeps integer settings in a map in memory and stores them in an SQLite file. The constructor
 * opens the file, loads its values and decides what to do when it is damaged, locked or may not be
 * written. Reads are answered from values_; SetInt and DeleteKey change it and note the key in
 * dirty_, and nothing reaches the disk until Save writes the noted keys in one transaction. A
 * failed write keeps them and sets savePending_, so that RetryPendingSave, and at last the
 * destructor, can try again.
 */
#include "runtime/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <system_error>
#include <vector>

#include <sqlite3.h>

#include "runtime/Log.h"

namespace qr {
namespace fs = std::filesystem;

// The first variable that is set and not empty wins. With XDG_DATA_HOME=/d the folder is
// /d/quillory; with only HOME=/h it is /h/.local/share/quillory.
fs::path Settings::DefaultFolder() {
  if (const char* env = std::getenv("QUILLORY_DATA_HOME"); env && *env) return fs::path(env);
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "quillory";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share" / "quillory";
  return fs::current_path() / ".quillory";
}

namespace {

// Start-up and in-game saves wait this long for a lock another program holds, then go on (a save is retried later):
// a frame of the game never stalls for seconds on it.
constexpr int kBusyMilliseconds = 200;
// The last try, as the store closes, may wait longer: nothing is drawn any more.
constexpr int kClosingBusyMilliseconds = 2000;

// SQLite's extended codes hold the primary code in their low byte: 517 (SQLITE_BUSY_SNAPSHOT) &
// 0xff is 5, SQLITE_BUSY.
int Primary(int code) { return code & 0xff; }
bool IsLock(int code) { return Primary(code) == SQLITE_BUSY || Primary(code) == SQLITE_LOCKED; }
bool IsDamage(int code) { return Primary(code) == SQLITE_NOTADB || Primary(code) == SQLITE_CORRUPT; }
bool IsReadOnly(int code) {
  // A file that cannot be opened counts as read-only too, so the constructor still tries to read
  // it through OpenReadOnly.
  return Primary(code) == SQLITE_READONLY || Primary(code) == SQLITE_CANTOPEN || Primary(code) == SQLITE_PERM;
}

// A path as an SQLite file: URI (RFC 3986 percent-encoding of everything but the unreserved characters and '/').
std::string FileUri(const fs::path& file, const char* query) {
  // "/a b?" becomes "file:/a%20b%3F" before the query is added. Left as it is, a '?' or '#' in a
  // folder name would end the path early.
  std::string out = "file:";
  for (unsigned char c : file.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      static const char* hex = "0123456789ABCDEF";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + query;
}

// Runs one statement that returns rows; `row` sees each. The result code of the statement (SQLITE_OK when done).
int Query(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  // A failed prepare leaves no statement, so there is nothing to finalize.
  if (rc != SQLITE_OK) return sqlite3_extended_errcode(db);
  while ((rc = sqlite3_step(st)) == SQLITE_ROW)
    if (row) row(st);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db);
}

// A NULL column gives an empty string. The text is copied because SQLite's own buffer lasts only
// until the next step or finalize.
std::string Text(sqlite3_stmt* st, int column) {
  const unsigned char* t = sqlite3_column_text(st, column);
  return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

Settings::Settings(const fs::path& folder) {
  // No folder means a store in memory only: there is no file, no connection and no notice.
  if (folder.empty()) return;
  std::error_code ec;
  // An error is not reported here; if the folder is not there, Open fails and gives the reason.
  fs::create_directories(folder, ec);
  file_ = folder / "settings.db";
  std::string reason;
  Opened result = Open(reason);
  if (result == Opened::Damaged) {
    // The connection must be closed before its files are renamed, and nothing read from the
    // damaged store may stay.
    Close();
    values_.clear();
    std::string aside, why;
    if (!SetAside(aside, why)) {
      Log::Error("Settings store " + file_.string() + " is damaged (" + reason + ") and cannot be set aside (" + why +
                 "); progress is kept in memory only and is lost when the game closes.");
      notice_ = "Progress cannot be saved: the settings store is damaged.";
      noticeKind_ = Notice::Damaged;
      return;
    }
    Log::Warning("Settings store " + file_.string() + " was damaged (" + reason + "): set aside as " + aside +
                 " and a new one made; progress starts over.");
    // Tried just once more: if the new store is reported as damaged as well, the switch treats it
    // as a failure.
    result = Open(reason);
  }
  switch (result) {
    case Opened::Ok: return;
    // If the lock showed after the file was opened, the connection stays, so later saves can use
    // it. They write changed keys only, so other values on disk are kept although they were not
    // loaded.
    case Opened::Locked:
      Log::Warning("Settings store " + file_.string() + " is locked by another program (" + reason +
                   "): the progress on disk is not loaded; saves are retried until it is free.");
      return;
    case Opened::ReadOnly: OpenReadOnly(reason); return;
    case Opened::Damaged:
    case Opened::Failed:
      Close();
      Log::Error("Settings store " + file_.string() + " cannot be opened: " + reason +
                 "; settings are kept in memory only.");
      notice_ = "Progress cannot be saved: the settings store cannot be opened.";
      noticeKind_ = Notice::CannotOpen;
      return;
  }
}

// Opens the file, checks its table, turns on WAL and loads the values; `reason` is filled for
// every result but Ok. If the opening itself fails, the connection is closed here; after a later
// failure it stays open, and the caller closes or keeps it.
Settings::Opened Settings::Open(std::string& reason) {
  auto classify = [&](int code) {
    // SQLite mostly gives a connection even when opening fails, and its message says more than the
    // general text for the code. So this has to run before Close.
    reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    if (IsLock(code)) return Opened::Locked;
    if (IsDamage(code)) return Opened::Damaged;
    if (IsReadOnly(code)) return Opened::ReadOnly;
    return Opened::Failed;
  };
  int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    Opened o = classify(rc);
    Close();
    return o;
  }
  sqlite3_busy_timeout(db_, kBusyMilliseconds);
  // Reading the schema is the first touch of the file: damage and locks show here.
  std::vector<std::string> columns;
  // Column 1 is the column's name. A table that does not exist gives no rows and no error.
  rc = Query(db_, "PRAGMA table_info(settings)", [&](sqlite3_stmt* st) { columns.push_back(Text(st, 1)); });
  if (rc != SQLITE_OK) return classify(rc);
  const bool hasTable = !columns.empty();
  // A table of another shape counts as damage, so the file is set aside rather than written to.
  if (hasTable && (std::find(columns.begin(), columns.end(), "key") == columns.end() ||
                   std::find(columns.begin(), columns.end(), "value") == columns.end())) {
    std::string list;
    for (auto& c : columns) list += (list.empty() ? "" : ", ") + c;
    reason = "its settings table has the columns " + list + ", not key and value";
    return Opened::Damaged;
  }
  // SQLite may open a file read-only although writing was asked for, so success above does not
  // prove that it can be written.
  if (sqlite3_db_readonly(db_, "main") == 1) {
    reason = "the file may not be written";
    return Opened::ReadOnly;
  }
  // WAL keeps the last committed state intact whatever happens during a write.
  std::string mode;
  rc = Query(db_, "PRAGMA journal_mode", [&](sqlite3_stmt* st) { mode = Text(st, 0); });
  if (rc != SQLITE_OK) return classify(rc);
  if (mode != "wal") {
    rc = Query(db_, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* st) { mode = Text(st, 0); });
    if (rc != SQLITE_OK) return classify(rc);
    if (mode != "wal") Log::Warning("Settings store " + file_.string() + " is not in WAL mode.");
  }
  if (!hasTable) {
    rc = Query(db_, "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value INTEGER NOT NULL)", nullptr);
    if (rc != SQLITE_OK) return classify(rc);
  }
  tableReady_ = true;
  int code = SQLITE_OK;
  if (!ReadValues(reason, code)) return classify(code);
  return Opened::Ok;
}

// Fills a map of its own and moves it over only at the end, so that an error halfway leaves
// values_ as it was. `code` lets the caller tell a lock from damage. Rows with a NULL key, which
// SQLite allows in a TEXT primary key, are skipped.
bool Settings::ReadValues(std::string& reason, int& code) {
  std::map<std::string, int> read;
  code = Query(db_, "SELECT key, value FROM settings", [&](sqlite3_stmt* st) {
    if (sqlite3_column_type(st, 0) != SQLITE_NULL) read[Text(st, 0)] = sqlite3_column_int(st, 1);
  });
  if (code != SQLITE_OK) {
    reason = sqlite3_errmsg(db_);
    return false;
  }
  values_ = std::move(read);
  return true;
}

void Settings::OpenReadOnly(const std::string& why) {
  Close();
  // With no connection left, this makes Save answer false while there are changes.
  readOnly_ = true;
  // A WAL store in a folder that may not be written can only be read as "immutable" (its -shm file cannot be
  // made); that is safe here, since nothing else may write there either. Read once, and no connection is kept.
  for (const char* query : {"?mode=ro", "?immutable=1"}) {
    if (sqlite3_open_v2(FileUri(file_, query).c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
      sqlite3_busy_timeout(db_, kBusyMilliseconds);
      std::string reason;
      int code = SQLITE_OK;
      bool hasTable = false;
      if (Query(db_, "PRAGMA table_info(settings)", [&](sqlite3_stmt*) { hasTable = true; }) == SQLITE_OK &&
          (!hasTable || ReadValues(reason, code))) {
        Close();
        break;
      }
    }
    Close();
  }
  Log::Warning("Settings store " + file_.string() + " may not be written (" + why +
               "): the progress on disk is loaded, new progress will not be kept.");
  notice_ = "New progress will not be kept: the settings folder may not be written.";
  noticeKind_ = Notice::ReadOnly;
}

// Renames the store to the first free name: settings.db.damaged, then settings.db.damaged-2, up to
// -999.
bool Settings::SetAside(std::string& asideName, std::string& reason) {
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    fs::path aside = file_;
    aside += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
    // Looks at the link itself, so that a link to nowhere also counts as a taken name and is not
    // replaced by the rename.
    if (fs::exists(fs::symlink_status(aside, ec))) continue;
    // The journal files go with it (first, so that a failure leaves the store as it was): a new store must not
    // take up the old one's log.
    for (const char* side : {"-wal", "-shm", "-journal"}) {
      fs::path from = file_, to = aside;
      from += side;
      to += side;
      if (!fs::exists(fs::symlink_status(from, ec))) continue;
      fs::rename(from, to, ec);
      if (ec) {
        reason = ec.message();
        return false;
      }
    }
    fs::rename(file_, aside, ec);
    if (ec) {
      reason = ec.message();
      return false;
    }
    asideName = aside.filename().string();
    return true;
  }
  reason = "too many stores set aside already";
  return false;
}

// May be called with no connection. Values and noted changes stay, since they do not depend on it.
void Settings::Close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  tableReady_ = false;
}

Settings::~Settings() {
  // Writes only when an earlier save failed; changes that Save was never called for do not start a
  // write by themselves.
  if (db_ && savePending_ && !Write(kClosingBusyMilliseconds))
    Log::Error("Settings store " + file_.string() + ": the last changes are not saved: " + sqlite3_errmsg(db_));
  Close();
}

int Settings::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

bool Settings::HasKey(const std::string& key) const { return values_.count(key) > 0; }

void Settings::SetInt(const std::string& key, int value) {
  values_[key] = value;
  // true means write the value, false means delete the row. The last call for a key wins: set and
  // then deleted, it leaves only the delete.
  dirty_[key] = true;
}

void Settings::DeleteKey(const std::string& key) {
  values_.erase(key);
  // Noted even when the key is not in memory: with a store that was locked at the start, the row
  // may still be on disk.
  dirty_[key] = false;
}

bool Settings::Save() {
  if (dirty_.empty()) return true;
  if (!db_) return !readOnly_ && notice_.empty();  // a store in memory by choice has nothing to write
  return Write(kBusyMilliseconds);
}

// Costs nothing while no save is pending, so it can be called often. True means that nothing is
// left waiting.
bool Settings::RetryPendingSave() {
  if (!savePending_) return true;
  if (!db_ || dirty_.empty()) {
    savePending_ = false;
    return true;
  }
  return Write(kBusyMilliseconds);
}

// Writes all noted changes or none: on failure the transaction is rolled back and dirty_ stays
// whole for the next try. Needs an open connection, which its callers check.
bool Settings::Write(int busyMilliseconds) {
  sqlite3_busy_timeout(db_, busyMilliseconds);
  auto fail = [&](const char* what) {
    // Read first, because the ROLLBACK below replaces the connection's last error.
    const int code = sqlite3_extended_errcode(db_);
    // Told once per run of failures, not at every retry.
    if (!toldPending_) {
      if (IsLock(code))
        Log::Warning("Settings store " + file_.string() + " is locked by another program: the changes are kept and " +
                     "saved as soon as it is free.");
      else
        Log::Error(std::string("Settings store ") + file_.string() + ": " + what + ": " + sqlite3_errmsg(db_));
    }
    toldPending_ = true;
    savePending_ = true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  };
  // Takes the write lock at once, so that another program's lock shows here and not halfway
  // through the changes.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("cannot begin a write");
  // Still false when Open met a lock before it got as far as the table.
  if (!tableReady_) {
    if (sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value INTEGER NOT NULL)", nullptr,
                     nullptr, nullptr) != SQLITE_OK)
      return fail("cannot prepare the table");
    tableReady_ = true;
  }
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* del = nullptr;
  if (sqlite3_prepare_v2(db_, "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value", -1, &put, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "DELETE FROM settings WHERE key = ?1", -1, &del, nullptr) != SQLITE_OK) {
    // A statement that was not prepared is null, which finalize accepts.
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    return fail("cannot prepare the write");
  }
  bool ok = true;
  for (auto& [key, set] : dirty_) {
    sqlite3_stmt* st = set ? put : del;
    // A statement that has been stepped must be reset before new values can be bound to it.
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // The key is there: SetInt fills both maps, and DeleteKey, which removes it, also turns the
    // mark to false.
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
  // Only after the commit, since until then the changes may still have to be written again.
  dirty_.clear();
  if (toldPending_) Log::Info("Settings store " + file_.string() + ": the kept changes are saved now.");
  savePending_ = false;
  toldPending_ = false;
  return true;
}

}  // namespace qr
