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
// 1.2 + 4 + 0.78 + 13 + 0.8 + 1 = 20.8 s. In which order they end: a floor idea falls 6 units (1.1 s) to the lower
// floor 3.3 left of the ledge spot and walks 9.1 units (11.35 s) until its body reaches the gap, 13.45 s after its
// release, a second after the ledge idea before it, which scores 13.78 s after its own. So each floor idea dies
// 0.33 s before the ledge idea released ahead of it finishes: slots 1, 0, 3, 2, 5, 4.
//
// Level2 ("Acid Test"): six ideas; the avatar goes round a spot over the floor right of the barrel (releases 1, 4),
// one over the acid barrel (2, 5) and one over the floor left of it (3, 6). Right-spot ideas walk into the goal at
// floor level: sensor 0.3 up, 10 points each. Ideas dropped on the barrel enter it from above and dissolve;
// left-spot ideas walk into its side, lower than the barrel's centre, and die the ordinary way. The last to end is
// release 6: 5 s after play, a 6-unit fall (1.1 s), 2.68 units of walking (3.35 s), the 1 s death animation, then
// the countdown: 1.2 + 5 + 1.1 + 3.35 + 1 + 1 = 12.65 s. In order: a barrel idea ends about a second after its
// release (slots 1 at 2 s and 4 at 5 s), a left-spot one 4.45 s after (slot 2 at 6.45 s, slot 5 at 9.45 s), a
// right-spot one after its 1.1 s fall and 4.5 units of walking to the goal's edge, 6.7 s after (slot 0 at 6.7 s,
// slot 3 at 9.7 s): slots 1, 4, 2, 0, 5, 3.
//
// Pausing changes none of it: the level clock runs on while paused, so only the play time grows.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent/IdeaBehavior.h"
#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "runtime/Assets.h"
#include "runtime/Engine.h"
#include "runtime/Replay.h"
#include "runtime/RuntimeModules.h"
#include "runtime/Transform.h"
#include "support/TestSupport.h"
#include "ui/IngameCanvas.h"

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
};

constexpr quill::IdeaOutcome Died(int slot) { return {slot, false, 0}; }
constexpr quill::IdeaOutcome Scored(int slot, int points) { return {slot, true, points}; }

const Expected kLevels[] = {
    {"Level1", 6, 3, 3, 120, {40, 0, 40, 0, 40, 0}, 20.8,
     {Died(1), Scored(0, 40), Died(3), Scored(2, 40), Died(5), Scored(4, 40)}},
    {"Level2", 6, 2, 4, 20, {10, 0, 0, 10, 0, 0}, 12.65,
     {Died(1), Died(4), Died(2), Scored(0, 10), Died(5), Scored(3, 10)}},
};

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
  EXPECT_EQ(r["toolsOnFinish"].get<std::vector<int>>(), std::vector<int>(4, 0));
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
    ExpectTheLevelsResult(r, level);
    EXPECT_EQ(r["scene"], level.scene + "Result");
    EXPECT_NEAR(r["playTime"].get<double>(), level.playTime, 0.25);
  }
}

// The play button pressed again and again at chosen frames, for chosen lengths, on top of each solution: the same
// ideas finish and die, in the same order, for the same points. Only the clock, which runs on while paused, moves.
TEST_F(ShippedLevels, PausingChangesNoResult) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> pauses;  // from frame, for frames
  };
  const Case cases[] = {
      {"one frame", {{200, 1}}},
      {"37 and 63 frames", {{200, 37}, {300, 63}}},
      {"while the first ideas fall", {{75, 2}, {90, 5}, {110, 150}}},
      {"many, short and long", {{130, 3}, {180, 11}, {333, 1}, {401, 90}, {520, 7}, {535, 200}}},
  };
  for (const Expected& level : kLevels) {
    std::string solution;
    ASSERT_TRUE(qr::ReadFileText(Solution(level.scene), solution));
    for (const Case& c : cases) {
      SCOPED_TRACE(level.scene + ", paused " + c.what);
      std::string replay = solution;
      if (!replay.empty() && replay.back() != '\n') replay += '\n';
      // Each press is the play button's down and up, a frame apart, where the solution presses it.
      for (auto [from, length] : c.pauses)
        for (int at : {from, from + length + 1})
          replay += std::to_string(at) + " down 1000 64\n" + std::to_string(at + 1) + " up 1000 64\n";
      const fs::path file = home_ / "paused.replay";
      std::ofstream(file) << replay;
      std::string out, err;
      ASSERT_EQ(testing_support::RunQuillory(
                    "--headless --max-steps 20000 --replay '" + file.string() + "' --report", &out, &err),
                0)
          << err;
      const json r = json::parse(out);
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
    for (int i = 0; i < 60; ++i) engine->Frame();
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
      {"Level1", 0x21ba6535d97bbddeull, 0x4a2e9e13a46049d3ull},
      {"Level2", 0xd483770461a9acc3ull, 0xb9777f42a84495b9ull},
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

// Without pressing play a level stays paused: nobody is released and the run is cut off by its bound.
TEST_F(ShippedLevels, ALevelWaitsForPlay) {
  std::string out, err;
  EXPECT_NE(testing_support::RunQuillory("--headless --scene Level1 --max-steps 300 --report", &out, &err), 0);
  json r = json::parse(out);
  EXPECT_EQ(r["ideasSpawned"], 0);
  EXPECT_EQ(r["scene"], "Level1");
}

}  // namespace
