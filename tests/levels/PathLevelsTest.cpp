// The levels of pipes, progress and the network played headless from their solution replays, checked against what
// their geometry says must happen. Rates the figures use: walking 0.8 units/s, climbing 1 unit/s, a fall of h units
// sqrt(2h / 9.81) s; an ordinary pipe's segment 1 s and its exit hop 0.82 s, a turbo pipe's segment 0.5 s and its
// throw 0.52 s; a trampoline's hop onto the mat and its arc 1 s each (2.06 s from the cell's edge to the landing);
// a ladder's climb of 2.98 units 2.98 s, held back 0.2 s when the idea before is still coming off its top; the
// goal animation 0.8 s, then the one-second countdown. Ideas are released one every 1.5 s from the first unpaused
// step, all from one spot, all take the same way, so they end in release order. The level clock stands while an
// explanation is open (the tutorial's pages until their last "Next" in frame 43 or 41, a tool's first-click
// explanation, a progress step's explanation) and runs on in build mode, which only pauses the game.
//
// Level7 ("Full Steam"): eight ideas dropped at x -8.6 onto the shelf (top -1). The pipe's mouth (x -8.35) takes
// each as it lands; three segments (3.12 s with the start) carry it over the wall, it hops out to x -3.5 and walks
// 1.38 units (1.74 s) to the trampoline in the cell x -2 to -1, which throws it across the hole onto the step
// (landing at x 1.53) in 2.06 s; 0.16 units on (0.2 s) the turbo pipe takes it in, rushes it up in 1.04 s and throws
// it onto the upper ledge (top 2) in 0.52 s; it walks 0.75 units (0.94 s) into the goal, its sensor 2.3 above the
// floor line the goal counts from (-4): floor(6.3) = 6 grid heights, 70 points, 560 for all. The first release
// comes at play; with the fall into the mouth (0.68 s) an idea takes 11.12 s. The clock shows (120 - 43 - 20) x
// 0.02 = 1.14 s at play (the trampoline's explanation is open 20 frames); the last is released 10.5 s later: 1.14 +
// 10.5 + 11.12 + 0.8 + 1 = 24.56 s. Without the trampoline the ideas fall through the hole (x -1 to 1) onto the
// floor and walk into the gap (x 1 to 3): 0. A trampoline on the floor before the gap (cell x 0 to 1) throws them
// over it, and they walk into the goal at floor level: 10 each.
//
// Level8 ("Piece by Piece"): eight ideas dropped at x -2.2 from y 3 onto the floor (top -4), no tool at the start;
// the level explains each progress step when its piece arrives. The first idea takes the piece at x -1.2; its
// explanation opens in frame 226 and "Got it" (frame 240) reveals the bridge (top -1, x 0 to 5.7) and gives one
// ladder (step 1), dragged into the column x 0 to 1. The first climber takes the piece at x 2.5 on the bridge
// (step 2, explained from frame 671, closed in frame 690): the upper ledge (top 2, x 3 to 5.7) appears and a second
// ladder comes, placed by clicking (its explanation open from frame 701 to 720) in the column x 3 to 4. The ideas
// climb both and walk into the goal six grid heights up: 70 each, 560; two steps, two elements revealed. The clock
// stands 43 + 15 + 20 + 19 frames, so it shows (120 - 43) x 0.02 = 1.54 s at play and the level hands over to its
// result 32.74 - 1.08 s after play, in frame 1757 (the last idea, released in frame 666, finishes in frame 1667: a
// 1.14 s fall, 2.67 units of walking, both climbs with the one hold-back, the bridge's 2.98 units and the hops, 19.02
// s of running game time and 48 frames of pauses): 1.54 + 31.66 = 33.2 s. Only closing the explanation: step 1
// reveals the bridge and gives a ladder that nobody places; the ideas walk under the bridge into the goal at floor
// level: 10 each, the ladder left. With that first ladder only, the second step still comes (two steps, two
// reveals) and the ideas walk the bridge into the goal three grid heights up: 40 each.
//
// Level9 ("All Together"): eight ideas dropped at x -8.6 onto the shelf (top -1); they walk into the pipe's mouth
// (x -7.75; 1.54 s with the fall), ride over the wall (3.12 s), hop out to x -2.67 (1 s) and walk into the trampoline
// in the cell x -2 to -1 (0.7 s), which takes the piece lying there along and throws them across the hole onto the
// landing (top -1; 2.3 s). The first idea's piece is step 1: 51 fixed steps later (frame 468) the customer on the
// landing (x 4.5) is revealed and two connection tools come; both are dragged onto its start connections. The
// ideas walk 1.17 units (1.46 s) to its left anchor (x 2.7), ride up to its top and down its right side to x 6.41
// (1.32 s) and walk 1.19 units (1.48 s) into the goal, sensor 3.3 above its bottom: 40 each, 320; one step, one
// element revealed. An idea takes 12.92 s; the clock shows (120 - 41) x 0.02 = 1.58 s at play: 1.58 + 10.5 +
// 12.92 + 0.8 + 1 = 26.8 s. Without the trampoline the ideas fall through the hole onto the floor and walk into the
// gap (x 2 to 4); with it but without the connections they walk into the acid barrel in front of the customer;
// with only the left connection they ride up to the customer's top, let go there and drop into the barrel: 0 each
// time, and in every case the piece is still taken and the customer revealed.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent/IdeaBehavior.h"
#include "app/DataDir.h"
#include "runtime/Assets.h"
#include "runtime/Engine.h"
#include "runtime/Replay.h"
#include "runtime/RuntimeModules.h"
#include "runtime/Transform.h"
#include "support/TestSupport.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

struct Expected {
  std::string scene;
  int ideas, finished, died;
  int finishPoints;  // each idea's: they all take the same way
  double playTime;
  int progressSteps, elementsRevealed;
  std::vector<int> toolsPlaced;  // units placed, by tool index; none is left over
  int playFrame;                 // the frame the solution presses play in
  int levelScore;                // on the result screen
};

// Result screen: the finish points, 25 for each tool left (none), 5 for each whole 5 s under 5:00.
// Level7: 560 + 5 x floor(275.44 / 5) = 835. Level8: 560 + 5 x floor(266.8 / 5) = 825. Level9: 320 + 5 x
// floor(273.2 / 5) = 590.
const Expected kLevels[] = {
    {"Level7", 8, 8, 0, 70, 24.56, 0, 0, {0, 0, 0, 1}, 120, 835},
    {"Level8", 8, 8, 0, 70, 33.2, 2, 2, {2, 0, 0, 0}, 120, 825},
    {"Level9", 8, 8, 0, 40, 26.8, 1, 1, {0, 0, 2, 1}, 120, 590},
};

// ---- gestures in world units, as the solutions write them ----------------------------------------------------

struct Point {
  double x, y;
};
Point ToolButton(int i) { return {-8.77 + 1.711 * i, -4.61}; }
constexpr Point kPlay{5.5, 4.52};
// "Next" and "Got it" under each level's avatar.
constexpr Point kButtonLevel7{-1.56, -1.86}, kButtonLevel8{0.89, -1.16}, kButtonLevel9{-1.56, -1.75};

std::string At(int frame, const char* what, Point p) {
  char line[96];
  std::snprintf(line, sizeof line, "%d %s world %g %g\n", frame, what, p.x, p.y);
  return line;
}
std::string Tap(int frame, Point p) { return At(frame, "down", p) + At(frame + 1, "up", p); }
// Press on tool button `tool`, move past the drag threshold, on to `to`, release there: 9 frames.
std::string Drag(int frame, int tool, Point to) {
  const Point b = ToolButton(tool);
  return At(frame, "down", b) + At(frame + 2, "move", {b.x + 0.4, b.y + 0.3}) + At(frame + 4, "move", to) +
         At(frame + 6, "move", to) + At(frame + 8, "up", to);
}
std::string Header(const std::string& scene) {
  return "quillory-replay 1\nscreen 1280 720\nseed 20261223\nscene " + scene + "\n";
}

void ExpectTheLevelsResult(const json& r, const Expected& level) {
  EXPECT_EQ(r["errors"], 0);
  EXPECT_EQ(r["resultScene"], level.scene + "Result");
  EXPECT_EQ(r["ideasToSpawn"], level.ideas);
  EXPECT_EQ(r["ideasSpawned"], level.ideas);
  EXPECT_EQ(r["ideasFinished"], level.finished);
  EXPECT_EQ(r["ideasDied"], level.died);
  EXPECT_EQ(r["ideasActive"], 0);
  EXPECT_EQ(r["scorePoints"].get<double>(), level.finishPoints * level.ideas);
  EXPECT_EQ(r["ideasFinishedPoints"].get<std::vector<int>>(), std::vector<int>(level.ideas, level.finishPoints));
  std::vector<int> order;
  for (const json& o : r["ideaOutcomes"]) order.push_back(o["slot"].get<int>());
  std::vector<int> releaseOrder;
  for (int slot = 0; slot < level.ideas; ++slot) releaseOrder.push_back(slot);
  EXPECT_EQ(order, releaseOrder) << "they end in the order they were released";
  EXPECT_EQ(r["progressSteps"], level.progressSteps);
  EXPECT_EQ(r["elementsRevealed"], level.elementsRevealed);
  EXPECT_EQ(r["toolsPlaced"].get<std::vector<int>>(), level.toolsPlaced);
  EXPECT_EQ(r["toolsOnFinish"].get<std::vector<int>>(), std::vector<int>(4, 0));
  EXPECT_EQ(r["toolsRemoved"], 0);
  EXPECT_EQ(r["placementsRefused"], 0);
}

class PathLevels : public testing::Test {
 protected:
  void SetUp() override {
    // Runs must not read or write the developer's own progress.
    home_ = testing_support::TempDir("path-levels");
    setenv("QUILLORY_DATA_HOME", home_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(home_); }

  static std::string Solution(const std::string& scene) {
    return (testing_support::DataDir() / "solutions" / (scene + ".replay")).string();
  }
  static std::string SolutionText(const std::string& scene) {
    std::string text;
    EXPECT_TRUE(qr::ReadFileText(Solution(scene), text));
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
  }

  // The report of a headless run of replay text.
  json Run(const std::string& replay, const std::string& length = "--max-steps 20000") {
    const fs::path file = home_ / "run.replay";
    std::ofstream(file) << replay;
    std::string out, err;
    EXPECT_EQ(testing_support::RunQuillory("--headless " + length + " --replay '" + file.string() + "' --report",
                                           &out, &err),
              0)
        << err;
    return out.empty() ? json::object() : json::parse(out);
  }

  fs::path home_;
};

TEST_F(PathLevels, SolutionsPlayToTheResultWithTheWorkedOutTotals) {
  for (const Expected& level : kLevels) {
    SCOPED_TRACE(level.scene);
    const json r = Run(SolutionText(level.scene));
    ExpectTheLevelsResult(r, level);
    EXPECT_EQ(r["scene"], level.scene + "Result");
    EXPECT_NEAR(r["playTime"].get<double>(), level.playTime, 0.25);
  }
}

// Played with some of the solution's tools, or none, each level finishes fewer ideas or earns fewer finish points,
// as worked out in the header; the progress still comes where an idea reaches its piece. Each run steps through
// the level's tutorial first, places its tools by dragging (a drag shows no explanation) and closes the progress
// explanations of Level8 where they open.
TEST_F(PathLevels, ALevelScoresLessWithoutTheSolutionsTools) {
  struct Case {
    const char* what;
    const char* scene;
    std::string replay;
    int finishPoints, died, progressSteps, elementsRevealed;
  };
  const std::string level7 = Header("Level7") + Tap(40, kButtonLevel7) + Tap(42, kButtonLevel7);
  const std::string level8 = Header("Level8") + Tap(40, kButtonLevel8) + Tap(42, kButtonLevel8) + Tap(120, kPlay) +
                             Tap(240, kButtonLevel8);
  const std::string level9 = Header("Level9") + Tap(40, kButtonLevel9);
  const Case cases[] = {
      {"only play", "Level7", level7 + Tap(120, kPlay), 0, 8, 0, 0},
      {"the trampoline before the floor's gap", "Level7", level7 + Drag(60, 3, {0.5, -4.5}) + Tap(120, kPlay), 10, 0,
       0, 0},
      {"only play and the explanation", "Level8", level8, 10, 0, 1, 1},
      {"the first ladder only", "Level8", level8 + Drag(250, 0, {0.6, -3.5}) + Tap(690, kButtonLevel8), 40, 0, 2, 2},
      {"only play", "Level9", level9 + Tap(120, kPlay), 0, 8, 1, 1},
      {"the trampoline only", "Level9", level9 + Drag(60, 3, {-2.5, -1.5}) + Tap(120, kPlay), 0, 8, 1, 1},
      {"the trampoline and the left connection", "Level9",
       level9 + Drag(60, 3, {-2.5, -1.5}) + Tap(120, kPlay) + Drag(485, 2, {3.6, 0.45}), 0, 8, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + ", " + c.what);
    const Expected* solved = nullptr;
    for (const Expected& level : kLevels)
      if (level.scene == c.scene) solved = &level;
    ASSERT_NE(solved, nullptr);
    const json r = Run(c.replay);
    EXPECT_EQ(r["errors"], 0);
    EXPECT_EQ(r["resultScene"], std::string(c.scene) + "Result");
    EXPECT_EQ(r["ideasFinishedPoints"].get<std::vector<int>>(), std::vector<int>(8, c.finishPoints));
    EXPECT_EQ(r["ideasDied"], c.died);
    EXPECT_EQ(r["progressSteps"], c.progressSteps);
    EXPECT_EQ(r["elementsRevealed"], c.elementsRevealed);
    EXPECT_EQ(r["placementsRefused"], 0);
    EXPECT_LT(r["scorePoints"].get<double>(), solved->finishPoints * solved->ideas);
  }
}

// The play button pressed again and again on top of each solution: the same ideas finish in the same order for the
// same points, the same steps come and the same elements appear; only the clock, which runs on while paused, moves.
// The early pauses are short enough (13 frames in all) that Level8's explanations are open when the solution
// closes them (opened in frames 226 and 671, closed in 240 and 690) and Level9's customer has appeared when the
// solution connects it (468, 485); the others come after every level's last gesture.
TEST_F(PathLevels, PausingChangesNoResult) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> pauses;  // from frame, for frames
  };
  const Case cases[] = {
      {"early and short", {{130, 3}, {180, 5}, {300, 2}}},
      {"after the last gesture, short and long", {{760, 1}, {800, 37}, {900, 150}}},
  };
  for (const Expected& level : kLevels) {
    for (const Case& c : cases) {
      SCOPED_TRACE(level.scene + ", paused " + c.what);
      // A replay's events come in frame order: the presses are sorted in among the solution's own lines.
      std::vector<std::pair<int, std::string>> events;
      std::string head, line;
      std::istringstream solution(SolutionText(level.scene));
      while (std::getline(solution, line)) {
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
          events.emplace_back(std::stoi(line), line);
        else
          head += line + "\n";
      }
      for (auto [from, length] : c.pauses)
        for (int at : {from, from + length + 1}) {
          events.emplace_back(at, std::to_string(at) + " down 1000 64");
          events.emplace_back(at + 1, std::to_string(at + 1) + " up 1000 64");
        }
      std::stable_sort(events.begin(), events.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      std::string replay = head;
      for (const auto& e : events) replay += e.second + "\n";
      const json r = Run(replay);
      ExpectTheLevelsResult(r, level);
      EXPECT_GT(r["playTime"].get<double>(), level.playTime) << "the clock ran on while paused";
    }
  }
}

// The solutions give their gestures in world units: in a window of another size or shape (letterboxed), the tools
// land on the same spots and the level ends the same.
TEST_F(PathLevels, TheSolutionsPlayTheSameInAnyWindow) {
  for (const Expected& level : kLevels) {
    const std::string solution = SolutionText(level.scene);
    const std::string screen = "screen 1280 720\n";
    const size_t at = solution.find(screen);
    ASSERT_NE(at, std::string::npos);
    for (const char* size : {"1024 768", "2340 1080", "640 360"}) {
      SCOPED_TRACE(level.scene + " at " + size);
      std::string replay = solution;
      replay.replace(at, screen.size(), std::string("screen ") + size + "\n");
      const json r = Run(replay);
      ExpectTheLevelsResult(r, level);
      EXPECT_NEAR(r["playTime"].get<double>(), level.playTime, 0.25);
    }
  }
}

// Played on into its result scene, each level's result screen counts the score up to the total worked out above
// and posts it.
TEST_F(PathLevels, ALevelPlayedOnIntoItsResultCountsAndPostsItsScore) {
  for (const Expected& level : kLevels) {
    SCOPED_TRACE(level.scene);
    const json r = Run(SolutionText(level.scene), "--steps 2800");
    EXPECT_EQ(r["scene"], level.scene + "Result");
    EXPECT_EQ(r["errors"], 0);
    EXPECT_EQ(r["scoreCountFinished"], true) << "the stages are done";
    EXPECT_EQ(r["levelScore"], level.levelScore);
    EXPECT_EQ(r["scorePosted"], true);
  }
}

}  // namespace
