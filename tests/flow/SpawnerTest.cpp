// The idea spawner: release rhythm across pauses, slot order, collision ignoring and the avatar's animation.
#include <gtest/gtest.h>

#include "FlowTestSupport.h"
#include "flow/SpawnBehavior.h"
#include "flow/Spawner.h"
#include "runtime/Log.h"
#include "runtime/animation/SkeletonAnimation.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/Physics2D.h"
#include "support/TestSupport.h"

using namespace quill;
using flow_test::FlowTest;

namespace {

class Spawning : public FlowTest {
 protected:
  // Steps (counted from the unpause, 1 = first unpaused step) at which ideas were released.
  std::vector<int> RunReleases(int steps, int pauseFrom, int pauseSteps) {
    std::vector<int> at;
    int seen = ld()->IdeasSpawned;
    for (int step = 1; step <= steps; ++step) {
      if (step == pauseFrom) ld()->TogglePause();
      if (pauseSteps > 0 && step == pauseFrom + pauseSteps) ld()->TogglePause();
      engine->Frame();
      if (ld()->IdeasSpawned != seen) {
        seen = ld()->IdeasSpawned;
        at.push_back(step);
      }
    }
    return at;
  }
};

TEST_F(Spawning, ReleasesKeepTheirRhythmAndAPauseDelaysThemByItsLength) {
  struct Case {
    const char* name;
    int pauseFrom, pauseSteps;
    std::vector<int> releases;
  };
  const std::vector<Case> cases = {
      // The first release leaves 0.98 s on the timer (its step's 0.02 s carry over), so the next comes 49 steps on.
      {"no pause", 0, 0, {1, 50, 100}},
      {"ten steps paused between the first two", 20, 10, {1, 60, 110}},
      {"paused in the step a release was due", 50, 5, {1, 55, 105}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine = testing_support::MakeEngine(flow_test::FlowFixtures());
    Load(flow_test::LevelScene(3));
    Frames(5);  // the level waits paused at start: nothing is released
    ASSERT_EQ(ld()->IdeasSpawned, 0);
    ld()->TogglePause();
    EXPECT_EQ(RunReleases(160, c.pauseFrom, c.pauseSteps), c.releases);
    for (size_t k = 1; k < c.releases.size(); ++k) EXPECT_LE(c.releases[k], 160);
    EXPECT_EQ(ld()->IdeasActive, 3);
  }
}

TEST_F(Spawning, SlotKHoldsTheKthIdeaAndEachReleaseFlashesTheCounter) {
  Load(flow_test::LevelScene(3));
  Frames(1);
  ld()->TogglePause();
  auto* hud = Find<flow_test::FakeHud>();
  Frames(1);
  EXPECT_EQ(hud->spawnedFlashes, 1);
  ASSERT_TRUE(ld()->Ideas[0]);
  EXPECT_FALSE(ld()->Ideas[1]);
  Frames(120);
  EXPECT_EQ(hud->spawnedFlashes, 3);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    qr::GameObject* idea = ld()->Ideas[k].Get();
    ASSERT_NE(idea, nullptr);
    EXPECT_EQ(idea->GetComponent<flow_test::SlotProbe>()->slot, k);
    EXPECT_EQ(ld()->SlotOf(idea), k);
    EXPECT_EQ(idea->transform()->parent(), nullptr);
    EXPECT_FLOAT_EQ(idea->transform()->position().x, 2.0f);
    EXPECT_FLOAT_EQ(idea->transform()->position().y, 1.0f);
  }
  EXPECT_EQ(ld()->IdeasSpawned, 3);
}

TEST_F(Spawning, LaterIdeasIgnoreEarlierOnesButNotTheLevel) {
  Load(R"({"format":1,"objects":[)" + flow_test::GameInstanceObject() + R"(,
    {"id":"level","components":[{"type":"LevelData","IdeasToSpawn":3,"ScoreScreenName":"Result"}]},
    {"id":"ground","layer":"Ground","position":[0,-3],"components":[{"type":"BoxCollider2D","size":[20,1]}]},
    {"id":"spawner","components":[
       {"type":"Spawner","prefabToSpawn":{"template":"PhysicalIdea"},"spawnAt":{"object":"spawnPoint"}},
       {"type":"SpawnBehavior","spawnWaitTime":0.1,"ignoreCollisionsBetweenSpawned":true}],
     "children":[{"id":"spawnPoint","position":[0,0]}]}]})");
  Frames(1);
  ld()->TogglePause();
  Frames(12);
  ASSERT_EQ(ld()->IdeasSpawned, 3);
  auto col = [&](int k) { return ld()->Ideas[k]->GetComponent<qr::Collider2D>(); };
  auto* ground = engine->Find("ground")->GetComponent<qr::Collider2D>();
  EXPECT_TRUE(qr::Physics2D::GetIgnoreCollision(col(2), col(0)));
  EXPECT_TRUE(qr::Physics2D::GetIgnoreCollision(col(2), col(1)));
  EXPECT_TRUE(qr::Physics2D::GetIgnoreCollision(col(1), col(0)));
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(qr::Physics2D::GetIgnoreCollision(col(k), ground)) << k;
}

TEST_F(Spawning, AvatarThinksWhileReleasingTalksForInfoScreensAndIdlesAfter) {
  std::string scene =
      flow_test::LevelScene(2, "", R"(,"avatarAnimation":{"object":"spawner","component":"SkeletonAnimation"})");
  scene.insert(scene.find(R"({"type":"SpawnBehavior")"), R"({"type":"SkeletonAnimation"},)");
  Load(scene);
  auto* avatar = Find<qr::SkeletonAnimation>();
  ASSERT_NE(avatar, nullptr);
  auto* spawn = Find<SpawnBehavior>();
  Frames(1);
  ld()->TogglePause();
  Frames(1);
  EXPECT_EQ(avatar->AnimationName(), "thinking");
  EXPECT_TRUE(spawn->isThinking);

  spawn->SetTalkingAnimation(true);
  EXPECT_EQ(avatar->AnimationName(), "talking");
  EXPECT_FLOAT_EQ(avatar->timeScale, 0.8f);
  Frames(5);
  EXPECT_EQ(avatar->AnimationName(), "talking") << "releases do not interrupt the talk";
  spawn->SetTalkingAnimation(false);
  EXPECT_EQ(avatar->AnimationName(), "thinking");
  EXPECT_FLOAT_EQ(avatar->timeScale, 1.0f);

  while (ld()->IdeasSpawned < 2) engine->Frame();
  EXPECT_EQ(avatar->AnimationName(), "idle") << "idle in the step of the last release";
  EXPECT_FALSE(spawn->isThinking);
  Frames(10);
  EXPECT_EQ(avatar->AnimationName(), "idle");
  spawn->SetTalkingAnimation(true);
  Frames(3);
  EXPECT_EQ(avatar->AnimationName(), "talking") << "after the releases only the talk changes the avatar";
  spawn->SetTalkingAnimation(false);
  EXPECT_EQ(avatar->AnimationName(), "idle");
}

TEST_F(Spawning, SpawnerMakesAnIdeaOnlyWhenFullyAuthored) {
  Load(flow_test::LevelScene(1));
  auto* spawner = Find<Spawner>();
  Frames(1);
  struct Case {
    const char* name;
    std::function<void(Spawner&)> change;
    bool makes;
  };
  qr::Ref<qr::Transform> point = spawner->spawnAt;
  qr::TemplateRef idea = spawner->prefabToSpawn;
  const std::vector<Case> cases = {
      {"authored", [](Spawner&) {}, true},
      {"no template", [](Spawner& s) { s.prefabToSpawn = {}; }, false},
      {"no spawn point", [](Spawner& s) { s.spawnAt = nullptr; }, false},
      {"spawn in area", [](Spawner& s) { s.wayToSpawn = SpawnType::SpawnInArea; }, false},
      {"none", [](Spawner& s) { s.wayToSpawn = SpawnType::None; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spawner->prefabToSpawn = idea;
    spawner->spawnAt = point;
    spawner->wayToSpawn = SpawnType::SpawnAtPoint;
    c.change(*spawner);
    qr::GameObject* made = spawner->Spawn();
    EXPECT_EQ(made != nullptr, c.makes);
    if (made) engine->Destroy(made);
  }
}

TEST_F(Spawning, AReleaseThatMakesNoIdeaStillCountsAndSaysSo) {
  Load(flow_test::LevelScene(2));
  Find<Spawner>()->wayToSpawn = SpawnType::None;
  Frames(1);
  qr::LogCapture log;
  ld()->TogglePause();
  Frames(60);
  EXPECT_EQ(ld()->IdeasSpawned, 2);
  EXPECT_EQ(ld()->IdeasActive, 2);
  EXPECT_EQ(log.CountLevel(qr::LogLevel::Warning), 1);
  Frames(100);
  EXPECT_FALSE(engine->stopRequested()) << "the level waits for every counted idea";
}

}  // namespace
