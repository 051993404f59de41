// The shipped levels played headless from their solution replays, checked against what their geometry says must
// happen. The expected values are worked out from the level files, not taken from a run:
//
// Level1 ("First Light"): six ideas, one a second from the first unpaused step. The avatar alternates between a
// spot over the ledge (odd releases: 1, 3, 5) and a spot over the lower floor (even releases). Ledge ideas walk
// right on the ledge, whose top is at y -1, and step into the goal, whose area starts at the floor (y -4): their
// sensor is 0.3 above the ledge, 3.3 grid heights up, so each scores 10 + 10 x 3 = 40. Floor ideas walk right into
// the gap and die. Play is pressed in frame 60 (1.2 s of clock before it). The last ledge idea is released 4 s after
// play, falls 3 units from the avatar's hands to the ledge (0.78 s), walks 10.38 units at 0.8 units/s (13 s) into the
// goal, plays its 0.8 s goal animation, and then the one-second game-over countdown runs:
// 1.2 + 4 + 0.78 + 13 + 0.8 + 1 = 20.8 s.
//
// Level2 ("Acid Test"): six ideas; the avatar goes round a spot over the floor right of the barrel (releases 1, 4),
// one over the acid barrel (2, 5) and one over the floor left of it (3, 6). Right-spot ideas walk into the goal at
// floor level: sensor 0.3 up, 10 points each. Ideas dropped on the barrel enter it from above and dissolve;
// left-spot ideas walk into its side, lower than the barrel's centre, and die the ordinary way. The last to end is
// release 6: 5 s after play, a 6-unit fall (1.1 s), 2.68 units of walking (3.35 s), the 1 s death animation, then
// the countdown: 1.2 + 5 + 1.1 + 3.35 + 1 + 1 = 12.65 s.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "runtime/Assets.h"
#include "support/TestSupport.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

struct Expected {
  std::string scene;
  int ideas, finished, died;
  int score;
  std::vector<int> finishPoints;
  double playTime;
};

const Expected kLevels[] = {
    {"Level1", 6, 3, 3, 120, {40, 0, 40, 0, 40, 0}, 20.8},
    {"Level2", 6, 2, 4, 20, {10, 0, 0, 10, 0, 0}, 12.65},
};

class ShippedLevels : public testing::Test {
 protected:
  void SetUp() override {
    // Runs must not read or write the developer's own progress.
    home_ = testing_support::TempDir("levels");
    setenv("QUILLORY_DATA_HOME", home_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(home_); }

  static std::string Solution(const std::string& scene) {
    return (testing_support::DataDir() / "solutions" / (scene + ".replay")).string();
  }

  fs::path home_;
};

TEST_F(ShippedLevels, ListInPlayOrderEachWithASolution) {
  std::string out, err;
  ASSERT_EQ(testing_support::RunQuillory("--list-levels", &out, &err), 0) << err;
  EXPECT_EQ(out, "Level1\nLevel2\n");
  for (const Expected& level : kLevels) EXPECT_TRUE(fs::is_regular_file(Solution(level.scene))) << level.scene;
}

TEST_F(ShippedLevels, SolutionsPlayToTheResultWithTheWorkedOutTotals) {
  for (const Expected& level : kLevels) {
    SCOPED_TRACE(level.scene);
    std::string out, err;
    ASSERT_EQ(testing_support::RunQuillory("--headless --max-steps 20000 --replay '" + Solution(level.scene) +
                                               "' --report",
                                           &out, &err),
              0)
        << err;
    json r = json::parse(out);
    EXPECT_EQ(r["errors"], 0) << err;
    EXPECT_EQ(r["resultScene"], level.scene + "Result");
    EXPECT_EQ(r["scene"], level.scene + "Result");
    EXPECT_EQ(r["ideasToSpawn"], level.ideas);
    EXPECT_EQ(r["ideasSpawned"], level.ideas);
    EXPECT_EQ(r["ideasFinished"], level.finished);
    EXPECT_EQ(r["ideasDied"], level.died);
    EXPECT_EQ(r["ideasActive"], 0);
    EXPECT_EQ(r["scorePoints"].get<double>(), level.score);
    EXPECT_EQ(r["ideasFinishedPoints"].get<std::vector<int>>(), level.finishPoints);
    EXPECT_EQ(r["toolsOnFinish"].get<std::vector<int>>(), std::vector<int>(4, 0));
    EXPECT_NEAR(r["playTime"].get<double>(), level.playTime, 0.25);
  }
}

TEST_F(ShippedLevels, TheSameReplayGivesTheSameReportByteForByte) {
  for (const Expected& level : kLevels) {
    std::string first, second, err;
    std::string args = "--headless --max-steps 20000 --replay '" + Solution(level.scene) + "' --report";
    ASSERT_EQ(testing_support::RunQuillory(args, &first, &err), 0) << err;
    ASSERT_EQ(testing_support::RunQuillory(args, &second, &err), 0) << err;
    EXPECT_EQ(first, second) << level.scene;
  }
}

// A run given its length plays all of it, through the result scene, as a window run or its recording would; only
// an open-ended run stops at the level's result.
TEST_F(ShippedLevels, ARunGivenItsLengthPlaysOnThroughTheResult) {
  std::string solution;
  ASSERT_TRUE(qr::ReadFileText(Solution("Level1"), solution));
  const fs::path withEnd = home_ / "with-end.replay";
  std::ofstream(withEnd) << solution << "end 1300\n";
  struct Case {
    const char* what;
    std::string args;
    int frames;
  };
  const Case cases[] = {
      {"--steps", "--replay '" + Solution("Level1") + "' --steps 1200", 1200},
      {"a replay's end line", "--replay '" + withEnd.string() + "'", 1300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out, err;
    ASSERT_EQ(testing_support::RunQuillory("--headless " + c.args + " --report", &out, &err), 0) << err;
    json r = json::parse(out);
    EXPECT_EQ(r["frames"], c.frames);
    EXPECT_EQ(r["scene"], "Level1Result");
    EXPECT_EQ(r["resultScene"], "Level1Result");
    EXPECT_EQ(r["ideasFinishedPoints"].get<std::vector<int>>(), kLevels[0].finishPoints);
  }
}

// Without pressing play a level stays paused: nobody is released and the run is cut off by its bound.
TEST_F(ShippedLevels, ALevelWaitsForPlay) {
  std::string out, err;
  EXPECT_NE(testing_support::RunQuillory("--headless --scene Level1 --max-steps 300 --report", &out, &err), 0);
  json r = json::parse(out);
  EXPECT_EQ(r["ideasSpawned"], 0);
  EXPECT_EQ(r["scene"], "Level1");
}

}  // namespace
