// The shipped levels played headless from their solution replays, checked against what their geometry says must
// happen. The expected values are worked out from the level files, not taken from a run:
//
// Level1 ("First Light"): six ideas, one a second from the first unpaused step. The avatar alternates between a
// spot over the ledge (odd releases: 1, 3, 5) and a spot over the lower floor (even releases). Ledge ideas walk
// right on the ledge, whose top is at y -1, and step into the goal, whose area starts at the floor (y -4): their
// sensor is 0.3 above the ledge, 3.3 grid heights up, so each scores 10 + 10 x 3 = 40. Floor ideas walk right into
// the gap and die. The level opens with its three-page tutorial; the level clock stands while a page is open, and
// the solution's last "Next" is in frame 45, so the clock shows 0.3 s when play is pressed in frame 60. The last
// ledge idea is released 4 s after play, falls 3 units from the avatar's hands to the ledge (0.78 s), walks 10.38
// units at 0.8 units/s (13 s) into the goal, plays its 0.8 s goal animation, and then the one-second game-over
// countdown runs: 0.3 + 4 + 0.78 + 13 + 0.8 + 1 = 19.9 s. In which order they end: a floor idea falls 6 units
// (1.1 s) to the lower floor 3.3 left of the ledge spot and walks 9.1 units (11.35 s) until its body reaches the
// gap, 13.45 s after its release, a second after the ledge idea before it, which scores 13.78 s after its own. So
// each floor idea dies 0.33 s before the ledge idea released ahead of it finishes: slots 1, 0, 3, 2, 5, 4.
//
// Level2 ("Acid Test"): six ideas; the avatar goes round a spot over the floor right of the barrel (releases 1, 4),
// one over the acid barrel (2, 5) and one over the floor left of it (3, 6). Right-spot ideas walk into the goal at
// floor level: sensor 0.3 up, 10 points each. Ideas dropped on the barrel enter it from above and dissolve;
// left-spot ideas walk into its side, lower than the barrel's centre, and die the ordinary way. The last to end is
// release 6: 5 s after play, a 6-unit fall (1.1 s), 2.68 units of walking (3.35 s), the 1 s death animation, then
// the countdown. The level opens with a one-page tutorial on the acid, closed in frame 41, so the clock shows 0.38 s
// when play is pressed in frame 60: 0.38 + 5 + 1.1 + 3.35 + 1 + 1 = 11.83 s. In order: a barrel idea ends about a second after its
// release (slots 1 at 2 s and 4 at 5 s), a left-spot one 4.45 s after (slot 2 at 6.45 s, slot 5 at 9.45 s), a
// right-spot one after its 1.1 s fall and 4.5 units of walking to the goal's edge, 6.7 s after (slot 0 at 6.7 s,
// slot 3 at 9.7 s): slots 1, 4, 2, 0, 5, 3.
//
// The levels with tools. Their solutions step through the two-page tutorial that opens when the level starts (the
// level clock stands while a page is open: it starts at frame 43), place the tools by pointer gestures in world units,
// and press play at frame 120. Each first click on a tool button explains the tool for 20 frames, so the clock
// shows 1.2 s when play is pressed. Ideas are released one every 1.5 s from the first unpaused step, from one spot
// (the avatar holds still at each release), and all take the same way, so they end in release order. Paces: walking
// 0.8 units/s, climbing 1 unit/s; a fall of h units takes sqrt(2h / 9.81) s and keeps the idea's way (a walker drops
// once its centre is 0.33 past an edge and drifts 0.62 units in a 3-unit fall); an idea leaving a ladder's top hops
// about 1.4 units high and is 1.1 s in the air, landing a little beyond the ladder. Each idea after the first nears
// a ladder's top just when the one before comes down from its hop on its head, which holds it back 0.2 s per
// ladder.
//
// Level3 ("Up and Over"): six ideas dropped at x -1 from y 3.0 (through the dashed ledge, which is hidden and not
// solid) onto the left floor (top -4). Solution: ladder 1 in the column x 0 to 1 (floor to bridge, top -1), ladder
// 2 in x 3 to 4 (bridge to upper ledge, top 2). An idea falls 6.7 units (1.17 s), walks 1.46 units into the
// ladder's centre strip (1.85 s with the start), climbs 2.98 units (2.98 s), hops (1.1 s) and walks 2.81 units to
// the second ladder (3.5 s), climbs again (2.98 s), hops and walks into the goal (area from x 5.5; its sensor 0.12
// wide reaches it at x 5.38: 3.3 s): 16.9 s from its release. On the upper ledge its sensor is 2.3 above the floor
// line the goal counts from (-4): floor(6.3) = 6 grid heights, 10 + 60 = 70 each, 420. The last is released
// 7.5 s after play: 1.2 + 7.5 + 16.9 + 0.4 (held back twice) + 0.8 (goal animation) + 1 (countdown) = 27.8 s.
// With the first ladder only, ideas drop off the bridge's right end (x 4) onto the right floor, 0.95 on, and walk
// into the goal at floor level: 10 each. With none they walk into the pit (x 2 to 4) and die: 0.
//
// Level4 ("Turn Around"): eight ideas dropped at x 3 from y 3.5 onto the upper right ledge (x 2 to 4, top 2).
// Solution: a stopper in the cell x 3 to 4 of that ledge, a ladder in the column x 0 to 1 (middle ledge, top -1, to
// the upper left ledge, top 2). An idea falls 1.2 units (0.49 s), meets the stopper at once and walks back 1.33
// units to where it drops off the ledge's left end (1.66 s), falls 3 units onto the middle ledge (0.78 s, landing
// at x 1.05), walks 0.51 units into the ladder's strip (0.64 s), climbs 2.98 units (2.98 s), hops and walks into
// the goal (area x -2.1 to -0.5: its sensor reaches it at x -0.38; 2.02 s): 8.58 s from its release, entering six
// grid heights up: 70 each, 560. The last is released 10.5 s after play: 1.2 + 10.5 + 8.58 + 0.2 + 0.8 + 1 =
// 22.28 s. With the stopper only, ideas walk the middle ledge into the goal three grid heights up: 40 each. Without
// the stopper they walk off the upper right ledge's right end and fall into the acid barrel (x 4.4 to 5.6): 0, and
// a ladder alone changes nothing, for no idea ever comes back.
//
// Level5 ("Bounce"): eight ideas dropped at x -2.5 from y 2.8 onto the left floor (top -4), walking right towards
// the gap (x 0 to 2); beyond it the middle floor runs to the step (x 4 to 6.6, one unit high), whose right end
// meets the goal (area from x 6.6). Solution: a trampoline in the cell x -1 to 0, one in x 3 to 4. An idea falls
// 6.5 units (1.15 s) and walks 1.38 units until its body reaches the first trampoline's trigger (x -0.9; 1.72 s);
// the hop onto the mat and the throw take 1 s each and land it 3 units on, at x 2.5, over the gap. It walks 0.38
// units into the second trigger (0.47 s), hops (1 s), and the throw, rising 1.8 above its start's standing height,
// meets the step's top after its midpoint, 0.82 of the way (about 0.85 s with the landing), at x 6; it walks
// 0.48 units until its sensor (0.12 wide) reaches the goal (0.6 s): 7.79 s from its release, entering one grid
// height up: 20 each, 160. The last is released 10.5 s after play: 1.2 + 10.5 + 7.79 + 0.8 + 1 = 21.29 s. With
// the first trampoline only, the ideas turn at the step, walk back and fall into the gap; with the second only, or
// none, they fall into the gap at once: 0 either way.
//
// Level6 ("Good Connections"): eight ideas dropped at x -2.6 from y 2.8 onto the left floor, walking right towards
// the customer (x 0), under it and into the pit (x 2 to 4). Solution: the connect tool dropped on the customer's
// left start connection (from its foot at x -1.8 up to its ring, 2.63 above the floor) and clicked onto the line
// from the customer to the partner, whose ring is 2.63 above the upper ledge (x 3 to 7, top -1). An idea falls
// 6.5 units (1.15 s) and walks 0.8 units to the foot (1 s), where it boards. A ride's progress rate is the line's x
// scale, half its length: the start connection is 3.15 long, so 0.64 s; the line to the partner is ridden at the
// rate of the line the idea comes from, 0.64 s again, 1.3 s with the hand-over. The partner's right side has no
// line: the ride ends at its ring (x 5.1), and the idea walks on while it drops 2.3 units onto the ledge, 1.78
// units until its sensor reaches the goal at x 7 (2.22 s): 5.67 s from its release, three grid heights up: 40 each,
// 320. The last: 1.2 + 10.5 + 5.67 + 0.8 + 1 = 19.17 s. With the start connection only, the ride ends at the
// customer's ring, and the idea drops to the floor and walks into the pit; with the line to the partner only, no
// idea boards; with the customer's right start connection instead of the line to the partner (the wrong line),
// the ideas ride up and down again to x 1.8, and walk into the pit: 0 each time.
//
// The levels of pipes, progress and the network add these paces: an ordinary pipe's segment 1 s and its exit hop
// 0.82 s, a turbo pipe's segment 0.5 s and its throw 0.52 s; a trampoline's hop onto the mat and its arc 1 s each
// (2.06 s from the cell's edge to the landing). The level clock also stands while a progress step's explanation is
// open (Level9's tutorial ends in frame 41, not 43), and runs on in build mode, which only pauses the game.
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
//
// Pausing changes none of it: the level clock runs on while paused, so only the play time grows.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent/IdeaBehavior.h"
#include "elements/PlatformBase.h"
#include "app/DataDir.h"
#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "placement/LadderBehavior.h"
#include "results/LocalGamesClient.h"
#include "runtime/Assets.h"
#include "runtime/Engine.h"
#include "runtime/Replay.h"
#include "runtime/RuntimeModules.h"
#include "runtime/Transform.h"
#include "runtime/physics/Collider2D.h"
#include "support/TestSupport.h"
#include "ui/IngameCanvas.h"
#include "ui/InfoScreenBehavior.h"

namespace quill {
void PrintTo(const IdeaOutcome& o, std::ostream* os) {
  *os << "slot " << o.slot << (o.finished ? " finished +" + std::to_string(o.points) : " died");
}
}  // namespace quill

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

struct Expected {
  std::string scene;
  int ideas, finished, died;
  int score;
  std::vector<int> finishPoints;
  double playTime;
  std::vector<quill::IdeaOutcome> outcomes;  // in the order the ideas end
  std::vector<int> toolsPlaced;              // units placed, by tool index
  std::vector<int> toolsOnFinish;            // stock left at the end
  int playFrame;                             // the frame the solution presses play in
  int progressSteps = 0, elementsRevealed = 0;
};

constexpr quill::IdeaOutcome Died(int slot) { return {slot, false, 0}; }
constexpr quill::IdeaOutcome Scored(int slot, int points) { return {slot, true, points}; }

std::vector<quill::IdeaOutcome> AllScored(int ideas, int points) {
  std::vector<quill::IdeaOutcome> out;
  for (int slot = 0; slot < ideas; ++slot) out.push_back(Scored(slot, points));
  return out;
}

const std::vector<int> kNoTools(4, 0);

const Expected kLevels[] = {
    {"Level1", 6, 3, 3, 120, {40, 0, 40, 0, 40, 0}, 19.9,
     {Died(1), Scored(0, 40), Died(3), Scored(2, 40), Died(5), Scored(4, 40)}, kNoTools, kNoTools, 60},
    {"Level2", 6, 2, 4, 20, {10, 0, 0, 10, 0, 0}, 11.83,
     {Died(1), Died(4), Died(2), Scored(0, 10), Died(5), Scored(3, 10)}, kNoTools, kNoTools, 60},
    {"Level3", 6, 6, 0, 420, std::vector<int>(6, 70), 27.8, AllScored(6, 70), {2, 0, 0, 0}, kNoTools, 120},
    {"Level4", 8, 8, 0, 560, std::vector<int>(8, 70), 22.28, AllScored(8, 70), {1, 1, 0, 0}, kNoTools, 120},
    {"Level5", 8, 8, 0, 160, std::vector<int>(8, 20), 21.29, AllScored(8, 20), {2, 0, 0, 0}, kNoTools, 120},
    {"Level6", 8, 8, 0, 320, std::vector<int>(8, 40), 19.17, AllScored(8, 40), {0, 0, 2, 0}, kNoTools, 120},
    {"Level7", 8, 8, 0, 560, std::vector<int>(8, 70), 24.56, AllScored(8, 70), {0, 0, 0, 1}, kNoTools, 120},
    {"Level8", 8, 8, 0, 560, std::vector<int>(8, 70), 33.2, AllScored(8, 70), {2, 0, 0, 0}, kNoTools, 120, 2, 2},
    {"Level9", 8, 8, 0, 320, std::vector<int>(8, 40), 26.8, AllScored(8, 40), {0, 0, 2, 1}, kNoTools, 120, 1, 1},
};

// ---- gestures in world units, as the solutions write them ----------------------------------------------------

// The HUD's tool button i and play button, and the explanation's "Got it" (its bubble hangs under the level's
// avatar), in world units with the shipped camera.
struct Point {
  double x, y;
};
Point ToolButton(int i) { return {-8.77 + 1.711 * i, -4.61}; }
constexpr Point kPlay{5.5, 4.52};
constexpr Point kRemove{7.09, -4.52};
// "Next" and "Got it" under the path levels' avatars.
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

std::vector<quill::IdeaOutcome> OutcomesOf(const json& report) {
  std::vector<quill::IdeaOutcome> out;
  for (const json& o : report["ideaOutcomes"])
    out.push_back({o["slot"].get<int>(), o["outcome"] == "finished", o["points"].get<int>()});
  return out;
}

// What a level's result is made of, play time aside.
void ExpectTheLevelsResult(const json& r, const Expected& level) {
  EXPECT_EQ(r["errors"], 0);
  EXPECT_EQ(r["resultScene"], level.scene + "Result");
  EXPECT_EQ(r["ideasToSpawn"], level.ideas);
  EXPECT_EQ(r["ideasSpawned"], level.ideas);
  EXPECT_EQ(r["ideasFinished"], level.finished);
  EXPECT_EQ(r["ideasDied"], level.died);
  EXPECT_EQ(r["ideasSpawned"].get<int>(), r["ideasFinished"].get<int>() + r["ideasDied"].get<int>())
      << "every idea ends";
  EXPECT_EQ(r["ideasActive"], 0);
  EXPECT_EQ(r["scorePoints"].get<double>(), level.score);
  EXPECT_EQ(r["ideasFinishedPoints"].get<std::vector<int>>(), level.finishPoints);
  EXPECT_EQ(OutcomesOf(r), level.outcomes);
  EXPECT_EQ(r["toolsPlaced"].get<std::vector<int>>(), level.toolsPlaced);
  EXPECT_EQ(r["toolsOnFinish"].get<std::vector<int>>(), level.toolsOnFinish);
  EXPECT_EQ(r["toolsRemoved"], 0);
  EXPECT_EQ(r["placementsRefused"], 0);
  EXPECT_EQ(r["progressSteps"], level.progressSteps);
  EXPECT_EQ(r["elementsRevealed"], level.elementsRevealed);
}


// Plays replay text in this process as the executable does (the first scene boots, the replay's follows), calling
// `at` after each frame with the frame's number, until the level hands over to its result or `frames` have run.
std::unique_ptr<qr::Engine> PlayInProcess(const std::string& text, int frames,
                                          const std::function<void(qr::Engine&, int)>& at = {}) {
  qr::Replay replay;
  std::vector<std::string> errors;
  EXPECT_TRUE(qr::Replay::Parse(text, "<test>", replay, errors)) << testing::PrintToString(errors);
  qr::EngineConfig config = qr::EngineConfig::Scratch(testing_support::DataDir());
  config.seed = replay.seed;
  config.resourceFolders = {quill::BuildResourcesDir()};  // as the executable finds the version
  auto engine = std::make_unique<qr::Engine>(config);
  qr::InstallRuntimeSystems(*engine);
  engine->SetScreenSize(replay.screenWidth, replay.screenHeight);
  for (const qr::InputEvent& e : replay.events) engine->input().Push(e);
  EXPECT_TRUE(engine->LoadSceneNow(engine->project().firstScene));
  engine->LoadScene(replay.scene);
  for (int frame = 0; frame < frames && engine->ActiveSceneName() != replay.scene + "Result"; ++frame) {
    engine->Frame();
    if (at) at(*engine, frame);
  }
  return engine;
}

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

TEST_F(ShippedLevels, ListInPlayOrderEachWithASolution) {
  std::string out, err;
  ASSERT_EQ(testing_support::RunQuillory("--list-levels", &out, &err), 0) << err;
  EXPECT_EQ(out, "Level1\nLevel2\nLevel3\nLevel4\nLevel5\nLevel6\nLevel7\nLevel8\nLevel9\n");
  std::istringstream listed(out);
  for (std::string scene; std::getline(listed, scene);)
    EXPECT_TRUE(fs::is_regular_file(Solution(scene))) << scene;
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
    ExpectTheLevelsResult(r, level);
    EXPECT_EQ(r["scene"], level.scene + "Result");
    EXPECT_NEAR(r["playTime"].get<double>(), level.playTime, 0.25);
  }
}

// The play button pressed again and again at chosen frames, for chosen lengths, on top of each solution: the same
// ideas finish and die, in the same order, for the same points, the same progress steps come and the same elements
// appear. Only the clock, which runs on while paused, moves. A pause before one of the solution's gestures delays
// what the gesture answers (Level8's explanations open in frames 226 and 671 and are closed in 240 and 690;
// Level9's customer appears in frame 468 and is connected in 485), so the long pauses come after a level's last
// gesture, and the early ones are short enough (13 frames in all) for every gesture to find what it expects.
TEST_F(ShippedLevels, PausingChangesNoResult) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> pauses;  // from frame, for frames
    bool afterPlay;  // counted from the frame the solution presses play in; else from the start
    bool anyLevel;   // short enough to fall among any level's gestures
  };
  const Case cases[] = {
      {"one frame", {{140, 1}}, true, false},
      {"37 and 63 frames", {{140, 37}, {240, 63}}, true, false},
      {"while the first ideas fall", {{15, 2}, {30, 5}, {50, 150}}, true, false},
      {"many, short and long", {{70, 3}, {120, 11}, {273, 1}, {341, 90}, {460, 7}, {475, 200}}, true, false},
      {"early and short", {{130, 3}, {180, 5}, {300, 2}}, false, true},
      {"after the last gesture, short and long", {{760, 1}, {800, 37}, {900, 150}}, false, true},
  };
  for (const Expected& level : kLevels) {
    // A replay's events come in frame order: the presses are sorted in among the solution's own lines.
    std::vector<std::pair<int, std::string>> lines;
    std::string head, line;
    std::istringstream solution(SolutionText(level.scene));
    while (std::getline(solution, line)) {
      if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
        lines.emplace_back(std::stoi(line), line);
      else
        head += line + "\n";
    }
    ASSERT_FALSE(lines.empty());
    const int lastGesture = lines.back().first;
    for (const Case& c : cases) {
      const int from = c.afterPlay ? level.playFrame : 0;
      if (!c.anyLevel && from + c.pauses.front().first <= lastGesture) continue;
      // Nor after the level's end (it runs at least its play time in frames of 0.02 s).
      if (from + c.pauses.front().first >= level.playTime / 0.02) continue;
      SCOPED_TRACE(level.scene + ", paused " + c.what);
      std::vector<std::pair<int, std::string>> events = lines;
      for (auto [at, length] : c.pauses)
        for (int press : {from + at, from + at + length + 1}) {
          events.emplace_back(press, std::to_string(press) + " down 1000 64");
          events.emplace_back(press + 1, std::to_string(press + 1) + " up 1000 64");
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

// The window resized to a narrow or portrait shape for two seconds during Level2 and back: the ideas outside the
// narrower view go on, a portrait window pauses the game, and the level ends with its result as ever.
TEST_F(ShippedLevels, ResizingTheWindowChangesNoResult) {
  const Expected& level = kLevels[1];
  struct Case {
    const char* what;
    int w, h;
  };
  const Case cases[] = {{"narrow", 700, 700}, {"portrait", 720, 1280}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<qr::Engine> engine = testing_support::MakeEngine();
    ASSERT_TRUE(engine->LoadSceneNow("MainMenu"));
    engine->LoadScene(level.scene);
    for (int i = 0; i < 40; ++i) engine->Frame();
    auto* tutorial = engine->FindObjectOfType<quill::InfoScreenBehavior>();
    ASSERT_NE(tutorial, nullptr) << "the level opens with its tutorial page";
    tutorial->OnInfoPressed();
    for (int i = 0; i < 20; ++i) engine->Frame();
    auto* hud = engine->FindObjectOfType<quill::IngameCanvas>();
    ASSERT_NE(hud, nullptr);
    hud->OnPlayClicked();
    // 5.8 s on: the first right-spot idea is walking into the goal, outside a square window's view.
    for (int i = 0; i < 290; ++i) engine->Frame();
    engine->SetScreenSize(c.w, c.h);
    for (int i = 0; i < 100; ++i) engine->Frame();
    engine->SetScreenSize(1280, 720);
    for (int i = 0; i < 2000 && engine->ActiveSceneName() == level.scene; ++i) engine->Frame();
    EXPECT_EQ(engine->ActiveSceneName(), level.scene + "Result");
    const quill::LevelData* ld = quill::GInstance::LD(*engine);
    ASSERT_NE(ld, nullptr);
    EXPECT_EQ(ld->IdeasSpawned, level.ideas);
    EXPECT_EQ(ld->IdeasFinished, level.finished);
    EXPECT_EQ(ld->IdeasDied, level.died);
    EXPECT_EQ(ld->IdeasActive, 0);
    EXPECT_EQ(ld->ideaOutcomes, level.outcomes);
    EXPECT_EQ(quill::GInstance::Get(*engine)->IdeasFinished, level.finishPoints);
  }
}

// Any change to what the simulation does shows here first: each shipped level is played from its solution in this
// process, and a hash of every idea's position after every frame, then of the run's report, is compared with the
// value stored below. A deliberate change to the simulation updates these values (the failure prints the new ones);
// an accidental one is caught even when every total above stays the same.
TEST_F(ShippedLevels, TheSimulationHashesToItsStoredValue) {
  struct Stored {
    const char* scene;
    uint64_t positions, report;
  };
  const Stored stored[] = {
      {"Level1", 0xd7d155a47ed975dcull, 0xe768ada0bde3ab5eull},
      {"Level2", 0xd483770461a9acc3ull, 0x55838a926a3b07cdull},
      {"Level3", 0x234ee3b63bb5d3c8ull, 0x86077153d38b00f2ull},
      {"Level4", 0xfe8afd93cd28dd9aull, 0x1bf574aacef25c8cull},
      {"Level5", 0xc362f05023e643a6ull, 0x28097d13f0afd50ull},
      {"Level6", 0x6eb91ef1476d480aull, 0xe857a7bf17f10989ull},
      {"Level7", 0xe1ec0cecc33e1aa2ull, 0x655a6ec58b623779ull},
      {"Level8", 0x56c0afda309f747eull, 0x495c919425d963e6ull},
      {"Level9", 0x512a4ece2a1b61d5ull, 0xbe95c8d64c759a85ull},
  };
  auto fnv = [](uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
  };
  for (const Stored& level : stored) {
    SCOPED_TRACE(level.scene);
    qr::Replay replay;
    std::vector<std::string> errors;
    ASSERT_TRUE(qr::Replay::Load(Solution(level.scene), replay, errors));
    qr::EngineConfig config = qr::EngineConfig::Scratch(testing_support::DataDir());
    config.seed = replay.seed;
    config.resourceFolders = {quill::BuildResourcesDir()};  // as the executable finds the version
    auto engine = std::make_unique<qr::Engine>(config);
    qr::InstallRuntimeSystems(*engine);
    engine->SetScreenSize(replay.screenWidth, replay.screenHeight);
    for (const qr::InputEvent& e : replay.events) engine->input().Push(e);
    ASSERT_TRUE(engine->LoadSceneNow(engine->project().firstScene));
    engine->LoadScene(replay.scene);  // as the executable does: the first scene boots, the replay's follows
    uint64_t positions = 0xcbf29ce484222325ull;
    for (int frame = 0; frame < 5000 && engine->ActiveSceneName() != std::string(level.scene) + "Result"; ++frame) {
      engine->Frame();
      for (const quill::IdeaBehavior* idea : engine->FindObjectsOfType<quill::IdeaBehavior>()) {
        const qr::Vector3 p = idea->transform()->position();
        positions = fnv(positions, &p.x, sizeof p.x);
        positions = fnv(positions, &p.y, sizeof p.y);
      }
    }
    ASSERT_EQ(engine->ActiveSceneName(), std::string(level.scene) + "Result");
    const std::string report = engine->BuildReport().dump();
    const uint64_t reportHash = fnv(0xcbf29ce484222325ull, report.data(), report.size());
    char now[80];
    std::snprintf(now, sizeof now, "{\"%s\", 0x%llxull, 0x%llxull}", level.scene,
                  static_cast<unsigned long long>(positions), static_cast<unsigned long long>(reportHash));
    EXPECT_EQ(positions, level.positions) << "the simulation changed; if on purpose, store " << now;
    EXPECT_EQ(reportHash, level.report) << "the report changed; if on purpose, store " << now << "\n" << report;
  }
}

// The levels with tools need them: played with some of the solution's tools, or none, they finish fewer ideas or
// earn fewer finish points, as worked out in the header; the progress still comes where an idea reaches its piece.
// Each run steps through the level's tutorial first, places its tools by dragging (a drag shows no explanation) and
// closes Level8's progress explanations where they open.
TEST_F(ShippedLevels, ALevelWithToolsScoresLessWithoutThem) {
  struct Case {
    const char* what;
    const char* scene;
    std::string replay;
    std::vector<int> finishPoints;
    int died;
    int progressSteps = 0, elementsRevealed = 0;
  };
  // The two-page tutorial of Levels 3 to 6 closed, `tools` placed, play pressed.
  auto played = [](const char* scene, Point gotIt, const std::string& tools) {
    return Header(scene) + Tap(40, gotIt) + Tap(42, gotIt) + tools + Tap(100, kPlay);
  };
  const Point level3{1.79, -1.15}, level4{5.8, -0.64}, level5{0.29, -1.35}, level6{0.19, -1.35};
  const Point gapTrampoline{-1.5, -4.5}, stepTrampoline{3.5, -4.5};
  const Point customerStart{-0.9, -2.7}, customerToPartner{2.7, 0.1}, customerRightStart{0.9, -2.7};
  const std::string level7 = Header("Level7") + Tap(40, kButtonLevel7) + Tap(42, kButtonLevel7);
  const std::string level8 = Header("Level8") + Tap(40, kButtonLevel8) + Tap(42, kButtonLevel8) + Tap(120, kPlay) +
                             Tap(240, kButtonLevel8);
  const std::string level9 = Header("Level9") + Tap(40, kButtonLevel9);
  const std::vector<int> none6(6, 0), none8(8, 0);
  const Case cases[] = {
      {"only play", "Level3", played("Level3", level3, ""), none6, 6},
      {"the bridge's ladder only", "Level3", played("Level3", level3, Drag(60, 0, {0.6, -3.5})),
       std::vector<int>(6, 10), 0},
      {"only play", "Level4", played("Level4", level4, ""), none8, 8},
      {"the stopper only", "Level4", played("Level4", level4, Drag(60, 1, {3.5, 2.4})), std::vector<int>(8, 40), 0},
      {"the ladder only", "Level4", played("Level4", level4, Drag(60, 0, {0.5, 0.2})), none8, 8},
      {"only play", "Level5", played("Level5", level5, ""), none8, 8},
      {"the gap's trampoline only", "Level5", played("Level5", level5, Drag(60, 0, gapTrampoline)), none8, 8},
      {"the step's trampoline only", "Level5", played("Level5", level5, Drag(60, 0, stepTrampoline)), none8, 8},
      {"only play", "Level6", played("Level6", level6, ""), none8, 8},
      {"the start connection only", "Level6", played("Level6", level6, Drag(60, 2, customerStart)), none8, 8},
      {"the line to the partner only", "Level6", played("Level6", level6, Drag(60, 2, customerToPartner)), none8, 8},
      {"the wrong line", "Level6",
       played("Level6", level6, Drag(60, 2, customerStart) + Drag(80, 2, customerRightStart)), none8, 8},
      {"only play", "Level7", level7 + Tap(120, kPlay), none8, 8},
      {"the trampoline before the floor's gap", "Level7", level7 + Drag(60, 3, {0.5, -4.5}) + Tap(120, kPlay),
       std::vector<int>(8, 10), 0},
      {"only play and the explanation", "Level8", level8, std::vector<int>(8, 10), 0, 1, 1},
      {"the first ladder only", "Level8", level8 + Drag(250, 0, {0.6, -3.5}) + Tap(690, kButtonLevel8),
       std::vector<int>(8, 40), 0, 2, 2},
      {"only play", "Level9", level9 + Tap(120, kPlay), none8, 8, 1, 1},
      {"the trampoline only", "Level9", level9 + Drag(60, 3, {-2.5, -1.5}) + Tap(120, kPlay), none8, 8, 1, 1},
      {"the trampoline and the left connection", "Level9",
       level9 + Drag(60, 3, {-2.5, -1.5}) + Tap(120, kPlay) + Drag(485, 2, {3.6, 0.45}), none8, 8, 1, 1},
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
    EXPECT_EQ(r["ideasFinishedPoints"].get<std::vector<int>>(), c.finishPoints);
    EXPECT_EQ(r["ideasDied"], c.died);
    EXPECT_EQ(r["progressSteps"], c.progressSteps);
    EXPECT_EQ(r["elementsRevealed"], c.elementsRevealed);
    EXPECT_EQ(r["placementsRefused"], 0);
    EXPECT_LT(r["scorePoints"].get<double>(), solved->score) << "the solution scores " << solved->score;
  }
}

// The solutions give their gestures in world units: in a window of another size or shape (letterboxed), the tools
// land on the same spots and the level ends the same.
TEST_F(ShippedLevels, TheSolutionsWithToolsPlayTheSameInAnyWindow) {
  for (const Expected& level : kLevels) {
    if (level.toolsPlaced == kNoTools) continue;
    std::string solution;
    ASSERT_TRUE(qr::ReadFileText(Solution(level.scene), solution));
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

// Level3's dashed ledge (under the avatar, x -2.5 to 0.5, top 2) is hidden: no ladder reaches it and the ideas fall
// through it. Revealed (a progress step will do it; here Activate()), it is solid, holds a ladder's top, and
// catches the ideas, which walk off its right end onto the bridge 3 units below (landing near x 1.45): with the
// one ladder from the bridge to the upper ledge each scores 70. All by the player's gestures: a ladder dragged from
// the bridge to the dashed ledge is refused; after the reveal the same drag places it, and it is removed in remove
// mode (the remove button's first press explains it); the last ladder is placed by clicking.
TEST_F(ShippedLevels, Level3sDashedLedgeHoldsNothingUntilRevealed) {
  const Point gotIt{1.79, -1.15}, toLedge{0.5, 0.3}, upper{3.5, 0.3};
  const std::string replay = Header("Level3") + Tap(40, gotIt) + Tap(42, gotIt) + Drag(60, 0, toLedge) +  // refused
                             Drag(80, 0, toLedge) +                                       // placed, once revealed
                             Tap(100, kRemove) + Tap(120, gotIt) + Tap(140, {0.5, 0.5}) +  // removed
                             Tap(160, ToolButton(0)) + Tap(180, gotIt) + At(184, "move", upper) + Tap(187, upper) +
                             Tap(200, kPlay);
  bool walkedOnTheLedge = false;
  auto engine = PlayInProcess(replay, 3000, [&](qr::Engine& e, int frame) {
    if (e.ActiveSceneName() != "Level3") return;
    quill::LevelData* ld = quill::GInstance::LD(e);
    qr::GameObject* ledge = e.Find("HiddenLedge");
    if (!ld || !ledge) return;
    auto* platform = ledge->GetComponent<quill::PlatformBase>();
    if (frame == 75) {
      EXPECT_FALSE(platform->IsActivated());
      EXPECT_FALSE(ledge->GetComponent<qr::Collider2D>()->enabled()) << "a hidden ledge is not solid";
      EXPECT_EQ(ld->placementsRefused, 1) << "a hidden ledge holds no ladder's top";
      EXPECT_EQ(ld->placeables[0].currentAmmount, 2) << "a refused ladder costs nothing";
      platform->Activate();
      EXPECT_TRUE(ledge->GetComponent<qr::Collider2D>()->enabled());
    }
    if (frame == 95) {
      EXPECT_EQ(ld->toolsPlaced[0], 1) << "the same drag places the ladder on the revealed ledge";
    }
    if (frame == 150) {
      EXPECT_EQ(ld->toolsRemoved, 1);
      EXPECT_TRUE(e.FindObjectsOfType<quill::LadderBehavior>().empty()) << "the removed ladder is gone";
    }
    for (const quill::IdeaBehavior* idea : e.FindObjectsOfType<quill::IdeaBehavior>()) {
      const qr::Vector3 p = idea->transform()->position();
      if (p.x > -2.5f && p.x < 0.5f && std::abs(p.y - 2.3f) < 0.05f) walkedOnTheLedge = true;
    }
  });
  ASSERT_EQ(engine->ActiveSceneName(), "Level3Result");
  EXPECT_TRUE(walkedOnTheLedge) << "the ideas land on the revealed ledge";
  const json r = engine->BuildReport();
  EXPECT_EQ(r["ideasFinishedPoints"].get<std::vector<int>>(), std::vector<int>(6, 70));
  EXPECT_EQ(r["toolsPlaced"].get<std::vector<int>>(), (std::vector<int>{2, 0, 0, 0}));
  EXPECT_EQ(r["toolsRemoved"], 1);
  EXPECT_EQ(r["placementsRefused"], 1);
  EXPECT_EQ(r["toolsOnFinish"].get<std::vector<int>>(), kNoTools) << "a removed ladder does not come back";
  EXPECT_EQ(r["errors"], 0);
}

// Level6's route is the lines the player switched on: with the solution's two the ideas ride the customer's left
// start connection and then the line to the partner, and none comes down on the customer's right; with the
// customer's right start connection switched on instead of the line to the partner, they ride it down into the pit.
TEST_F(ShippedLevels, Level6sIdeasRideTheLinesSwitchedOn) {
  struct Case {
    const char* what;
    std::string tools;
    std::set<std::string> ridden;  // the lines any idea was seen riding
    int pointsEach;
  };
  const Point gotIt{0.19, -1.35};
  const Case cases[] = {
      {"the solution's lines", Drag(60, 2, {-0.9, -2.7}) + Drag(80, 2, {2.7, 0.1}),
       {"LeftStartConnection", "ConnectionLine Customer-Partner"}, 40},
      {"the wrong line", Drag(60, 2, {-0.9, -2.7}) + Drag(80, 2, {0.9, -2.7}),
       {"LeftStartConnection", "RightStartConnection"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::set<std::string> ridden;
    auto engine = PlayInProcess(Header("Level6") + Tap(40, gotIt) + Tap(42, gotIt) + c.tools + Tap(100, kPlay), 3000,
                                [&](qr::Engine& e, int) {
                                  for (quill::IdeaBehavior* idea : e.FindObjectsOfType<quill::IdeaBehavior>())
                                    if (idea->state() == quill::IdeaStates::ConnectionMovement && idea->bezierObject)
                                      ridden.insert(idea->bezierObject->name());
                                });
    ASSERT_EQ(engine->ActiveSceneName(), "Level6Result");
    EXPECT_EQ(ridden, c.ridden);
    EXPECT_EQ(engine->BuildReport()["ideasFinishedPoints"].get<std::vector<int>>(), std::vector<int>(8, c.pointsEach));
  }
}

// Played on into its result scene, each level's result screen counts the score up in its stages (the bulbs, the
// tools left, the time left) to the total worked out by hand from the header's figures: the finish points, 25 for
// each tool left (the solutions use every tool they are given), and 5 for each whole 5 s by which the play time
// stays under 5:00. Level1: 120 + 5 x floor((300 - 19.9) / 5) = 120 + 5 x 56 = 400. Level2: 20 + 5 x
// floor(288.17 / 5) = 20 + 285 = 305. Level3: 420 + 5 x floor(272.2 / 5) = 420 + 270 = 690. Level4: 560 + 5 x
// floor(277.72 / 5) = 560 + 275 = 835. Level5: 160 + 5 x floor(278.71 / 5) = 160 + 275 = 435. Level6: 320 + 5 x
// floor(280.83 / 5) = 320 + 280 = 600. Level7: 560 + 5 x floor(275.44 / 5) = 835. Level8: 560 + 5 x floor(266.8 /
// 5) = 825. Level9: 320 + 5 x floor(273.2 / 5) = 590. The screen posted it as it started: the score is on the level's board in
// the local store under the local profile ("Player"), and still there when the store is opened again, as at the
// next start of the game.
TEST_F(ShippedLevels, ALevelPlayedOnIntoItsResultCountsAndPostsItsScore) {
  struct Total {
    const char* scene;
    int board;  // leaderboard_level_<board>
    int score;
  };
  const Total totals[] = {{"Level1", 1, 400}, {"Level2", 2, 305}, {"Level3", 3, 690},
                          {"Level4", 4, 835}, {"Level5", 5, 435}, {"Level6", 6, 600},
                          {"Level7", 7, 835}, {"Level8", 8, 825}, {"Level9", 9, 590}};
  for (const Total& t : totals) {
    SCOPED_TRACE(t.scene);
    std::string out, err;
    // Long enough for any of them to end, the fade-in and the whole count.
    ASSERT_EQ(testing_support::RunQuillory(
                  "--headless --steps 2800 --replay '" + Solution(t.scene) + "' --report", &out, &err), 0)
        << err;
    const json r = json::parse(out);
    EXPECT_EQ(r["scene"], std::string(t.scene) + "Result");
    EXPECT_EQ(r["errors"], 0);
    EXPECT_EQ(r["scoreCountFinished"], true) << "the stages are done";
    EXPECT_EQ(r["levelScore"], t.score);
    EXPECT_EQ(r["scorePosted"], true);
    EXPECT_EQ(r["signedIn"], true) << "the first start signs the player in by itself";
  }
  // The next start of the game: the same store, the same profile, every level's score on its board.
  quill::LocalGamesClient store(home_);
  ASSERT_TRUE(store.open());
  bool signedIn = false;
  store.Authenticate([&](bool ok) { signedIn = ok; });
  store.Poll();
  ASSERT_TRUE(signedIn);
  for (const Total& t : totals) {
    SCOPED_TRACE(t.scene);
    std::optional<qr::LeaderboardEntry> mine;
    store.LoadScores("leaderboard_level_" + std::to_string(t.board), 10,
                     [&](bool ok, const qr::LeaderboardPage& page) {
                       EXPECT_TRUE(ok);
                       mine = page.player;
                     });
    store.Poll();
    ASSERT_TRUE(mine.has_value());
    EXPECT_EQ(mine->score, t.score);
    EXPECT_EQ(mine->name, "Player");
    EXPECT_EQ(mine->rank, 1) << "the only player on this machine";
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
