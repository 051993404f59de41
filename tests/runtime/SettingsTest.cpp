// The settings store: values by key, saved in one transaction, surviving a restart of the process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "runtime/Settings.h"
#include "support/TestSupport.h"

using namespace qr;

namespace {

// Gives each test a folder of its own and removes it afterwards, so no stored value reaches
// another test.
class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override { dir = testing_support::TempDir("settings"); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(SettingsStore, GetSetHasKeyAndDefaults) {
  Settings s(dir);
  EXPECT_FALSE(s.HasKey("Level 0"));
  EXPECT_EQ(s.GetInt("Level 0"), 0);
  EXPECT_EQ(s.GetInt("Level 0", 7), 7);
  s.SetInt("Level 0", 1);
  EXPECT_TRUE(s.HasKey("Level 0"));
  EXPECT_EQ(s.GetInt("Level 0", 7), 1);
}

TEST_F(SettingsStore, SavedValuesSurviveANewStore) {
  {
    Settings s(dir);
    s.SetInt("muted", 1);
    s.SetInt("Level 3", 1);
    ASSERT_TRUE(s.Save());
    // Set after the save, so closing the store at the end of this scope must not write it.
    s.SetInt("unsaved", 5);
  }
  Settings again(dir);
  EXPECT_EQ(again.GetInt("muted"), 1);
  EXPECT_EQ(again.GetInt("Level 3"), 1);
  EXPECT_FALSE(again.HasKey("unsaved"));
}

TEST_F(SettingsStore, ACrashBetweenSetAndSaveLosesOnlyTheUnsavedValues) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The store is opened after the fork, because an SQLite connection must not be carried from a
    // parent into its child.
    Settings s(dir);
    s.SetInt("kept", 1);
    s.Save();
    s.SetInt("kept", 2);
    s.SetInt("lost", 3);
    _exit(0);  // no destructor, no save: a crash as far as the store can tell
  }
  int status = 0;
  // Waits until the child has ended, so the store is read only after its last write.
  waitpid(child, &status, 0);
  Settings s(dir);
  EXPECT_EQ(s.GetInt("kept"), 1);
  EXPECT_FALSE(s.HasKey("lost"));
}

TEST_F(SettingsStore, SurvivesARestartOfTheExecutable) {
  // QUILLORY_DATA_HOME decides where the executable keeps the store.
  setenv("QUILLORY_DATA_HOME", dir.c_str(), 1);
  EXPECT_EQ(Settings::DefaultFolder(), dir);
  {
    Settings s(Settings::DefaultFolder());
    s.SetInt("Level 1", 1);
    s.Save();
  }
  Settings s(Settings::DefaultFolder());
  EXPECT_EQ(s.GetInt("Level 1"), 1);
  // Cleared so that later tests in this process do not pick up a folder that TearDown removes.
  unsetenv("QUILLORY_DATA_HOME");
}

TEST_F(SettingsStore, InMemoryStoreNeedsNoFile) {
  // The braces matter: with parentheses this line would declare a function. An empty path gives a
  // store without a file, whose Save still reports success.
  Settings s{std::filesystem::path()};
  s.SetInt("a", 1);
  EXPECT_TRUE(s.Save());
  EXPECT_FALSE(s.persistent());
  EXPECT_EQ(s.GetInt("a"), 1);
}

}  // namespace
