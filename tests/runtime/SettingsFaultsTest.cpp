// The settings store when its file is not simply there to use: a folder that may not be written, a damaged file, a
// database another program holds locked. Each says so in one line, and no saved progress is lost on the way.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "runtime/Log.h"
#include "runtime/Settings.h"
#include "runtime/UnprivilegedChild.h"
#include "support/TestSupport.h"

using namespace qr;
using testing::HasSubstr;

namespace {
namespace fs = std::filesystem;

void MakeStore(const fs::path& dir, const std::map<std::string, int>& values) {
  Settings s(dir);
  for (auto& [k, v] : values) s.SetInt(k, v);
  ASSERT_TRUE(s.Save());
}

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << ": " << sql;
}

void MakeOtherTable(const fs::path& dir) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "settings.db").c_str(), &db), SQLITE_OK);
  Exec(db, "CREATE TABLE settings (name TEXT, score INTEGER); INSERT INTO settings VALUES ('Level 0', 1)");
  sqlite3_close(db);
}

void WriteRandomBytes(const fs::path& file) {
  std::mt19937 random(7);
  std::string bytes(8192, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  std::ofstream(file, std::ios::binary) << bytes;
}

// The store as a run sees it: what it logs, reads and says, and whether a value it saves is there the next time.
nlohmann::json Open(const fs::path& dir) {
  LogCapture log;
  nlohmann::json r;
  {
    Settings s(dir);
    r["level0"] = s.GetInt("Level 0", -1);
    r["notice"] = s.notice();
    s.SetInt("Level 1", 1);
    r["saved"] = s.Save();
  }
  r["lines"] = nlohmann::json::array();
  for (const LogLine& l : log.Lines())
    if (l.level != LogLevel::Info) r["lines"].push_back(l.text);
  return r;
}

TEST(SettingsFaults, EachSaysWhatItDoesInOneLine) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    bool unprivileged;    // run where the folder's permissions apply (not as root)
    const char* line;     // the one line logged ("" = none)
    int level0;           // "Level 0" as read: 1 = the progress on disk, -1 = none
    bool newKept;         // a value saved now is there when the store is opened again
    const char* notice;   // part of notice() ("" = empty)
    const char* aside;    // the name the old file is set aside under ("" = none)
  };
  const Case cases[] = {
      {"a good store", [](const fs::path& d) { MakeStore(d, {{"Level 0", 1}}); }, false, "", 1, true, "", ""},
      {"a folder that may not be written",
       [](const fs::path& d) {
         MakeStore(d, {{"Level 0", 1}});
         fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
       },
       true, "may not be written (attempt to write a readonly database): the progress on disk is loaded, new progress will not be kept",
       1, false, "New progress will not be kept", ""},
      {"random bytes", [](const fs::path& d) { WriteRandomBytes(d / "settings.db"); }, false,
       "was damaged (file is not a database): set aside as settings.db.damaged and a new one made", -1, true, "",
       "settings.db.damaged"},
      {"a table with other columns", MakeOtherTable, false,
       "was damaged (its settings table has the columns name, score, not key and value): set aside as settings.db.damaged",
       -1, true, "", "settings.db.damaged"},
      {"damaged again, with the first one still set aside",
       [](const fs::path& d) {
         WriteRandomBytes(d / "settings.db.damaged");
         WriteRandomBytes(d / "settings.db");
       },
       false, "set aside as settings.db.damaged-2", -1, true, "", "settings.db.damaged-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = testing_support::TempDir("settings-faults");
    c.prepare(dir);
    rt_test::ShareWithChild(dir);
    if (c.unprivileged && !rt_test::ChildCanReach(dir)) {
      // The other cases still run; this one cannot tell a read-only folder from an unreachable one here.
      std::printf("skipped \"%s\": an unprivileged user cannot reach %s on this machine\n", c.name, dir.c_str());
      fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
      fs::remove_all(dir);
      continue;
    }
    std::string text = rt_test::InChild([&] { return Open(dir).dump(); }, c.unprivileged);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    nlohmann::json r = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(r.is_discarded()) << text;
    if (*c.line) {
      ASSERT_EQ(r["lines"].size(), 1u) << r["lines"].dump();
      EXPECT_THAT(r["lines"][0].get<std::string>(), HasSubstr(c.line));
    } else {
      EXPECT_TRUE(r["lines"].empty()) << r["lines"].dump();
    }
    EXPECT_EQ(r["level0"], c.level0);
    EXPECT_EQ(r["saved"], c.newKept);
    EXPECT_THAT(r["notice"].get<std::string>(), HasSubstr(c.notice));
    if (!*c.notice) {
      EXPECT_EQ(r["notice"], "");
    }
    if (*c.aside) {
      EXPECT_TRUE(fs::is_regular_file(dir / c.aside));
    }
    Settings again(dir);
    EXPECT_EQ(again.HasKey("Level 1"), c.newKept);
    fs::remove_all(dir);
  }
}

// Another program holding the store locked.
class LockedStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing_support::TempDir("settings-locked");
    MakeStore(dir, {{"Level 0", 1}});
  }
  void TearDown() override {
    Unlock();
    fs::remove_all(dir);
  }
  // WAL lets readers on while one program writes: a write lock blocks only other writers. An exclusive locking
  // mode blocks everyone.
  void Lock(bool exclusive) {
    ASSERT_EQ(sqlite3_open((dir / "settings.db").c_str(), &other), SQLITE_OK);
    if (exclusive) Exec(other, "PRAGMA locking_mode=EXCLUSIVE");
    Exec(other, exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE");
    Exec(other, "INSERT OR REPLACE INTO settings VALUES ('other', 1)");
  }
  void Unlock() {
    if (!other) return;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    other = nullptr;
  }
  fs::path dir;
  sqlite3* other = nullptr;
};

TEST_F(LockedStore, ASaveIsRetriedUntilTheLockGoes) {
  Settings s(dir);
  ASSERT_EQ(s.GetInt("Level 0"), 1);
  Lock(false);
  LogCapture log;
  s.SetInt("Level 1", 1);
  EXPECT_FALSE(s.Save());
  EXPECT_TRUE(s.savePending());
  s.SetInt("Level 2", 1);
  EXPECT_FALSE(s.Save());
  EXPECT_FALSE(s.RetryPendingSave());
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);  // said once, not at every retry
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Settings store " + (dir / "settings.db").string() +
                                                  " is locked by another program: the changes are kept and saved as "
                                                  "soon as it is free."));
  Unlock();
  EXPECT_TRUE(s.RetryPendingSave());
  EXPECT_FALSE(s.savePending());
  Settings again(dir);
  EXPECT_EQ(again.GetInt("Level 0"), 1);
  EXPECT_EQ(again.GetInt("Level 1"), 1);
  EXPECT_EQ(again.GetInt("Level 2"), 1);
}

TEST_F(LockedStore, TheLastTryIsMadeAsTheStoreCloses) {
  {
    Settings s(dir);
    Lock(false);
    s.SetInt("Level 1", 1);
    EXPECT_FALSE(s.Save());
    Unlock();
  }
  Settings again(dir);
  EXPECT_EQ(again.GetInt("Level 1"), 1);
}

TEST_F(LockedStore, StartUpGoesOnWithoutTheValuesOnDisk) {
  Lock(true);
  LogCapture log;
  Settings s(dir);
  EXPECT_FALSE(s.HasKey("Level 0"));
  ASSERT_EQ(log.CountLevel(LogLevel::Warning), 1);
  EXPECT_THAT(log.Lines()[0].text, HasSubstr("is locked by another program (database is locked): the progress on "
                                             "disk is not loaded; saves are retried until it is free."));
  EXPECT_EQ(s.notice(), "");
  s.SetInt("Level 1", 1);
  EXPECT_FALSE(s.Save());
  Unlock();
  EXPECT_TRUE(s.RetryPendingSave());
  Settings again(dir);
  EXPECT_EQ(again.GetInt("Level 0"), 1);  // what was on disk is still there
  EXPECT_EQ(again.GetInt("Level 1"), 1);
}

}  // namespace
