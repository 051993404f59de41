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

// Runs small levels written as scene text through the engine and checks when ideas are released,
// where they drop and what the spawner's avatar plays. A level starts paused, so the tests that
// watch releases load a scene, step at least one frame, call TogglePause and then read the
// counters on ld() as frames go by. Since those counters and the release timer live with the
// loaded level, the two tables about timing build a fresh engine for each case. RunReleases turns
// the running count into a list of step numbers, which makes a pause visible as a plain shift.
class Spawning : public FlowTest {
 protected:
  // Steps (counted from the unpause, 1 = first unpaused step) at which ideas were released.
  std::vector<int> RunReleases(int steps, int pauseFrom, int pauseSteps) {
    std::vector<int> at;
    // Starts from the present count, so ideas released before the call are not reported as new.
    int seen = ld()->IdeasSpawned;
    for (int step = 1; step <= steps; ++step) {
      if (step == pauseFrom) ld()->TogglePause();
      // Both toggles come before the frame, so step pauseFrom is itself paused. With 50 and 5,
      // frames 50 to 54 stand still and frame 55 is the first to run again. A pauseFrom of 0
      // matches no step, because steps count from 1.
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
  // A release due inside or after a pause moves by the pause's whole length: ten steps paused from
  // step 20 turn 50 and 100 into 60 and 110, while the release at step 1 stays.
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
    // Comparing whole lists also proves the number of releases: a fourth one within the 160 steps
    // would fail the case.
    EXPECT_EQ(RunReleases(160, c.pauseFrom, c.pauseSteps), c.releases);
    // Guards the table itself: a release expected after step 160 lies outside the run and could
    // not be observed.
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
  // Slot 1 can already be read before its idea exists, and reads as empty.
  EXPECT_FALSE(ld()->Ideas[1]);
  // Brings the run to 121 unpaused frames, past the releases at steps 50 and 100.
  Frames(120);
  EXPECT_EQ(hud->spawnedFlashes, 3);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    qr::GameObject* idea = ld()->Ideas[k].Get();
    ASSERT_NE(idea, nullptr);
    EXPECT_EQ(idea->GetComponent<flow_test::SlotProbe>()->slot, k);
    EXPECT_EQ(ld()->SlotOf(idea), k);
    // Ideas sit at the scene's root, so a spawner or avatar that moves does not carry them along.
    EXPECT_EQ(idea->transform()->parent(), nullptr);
    EXPECT_FLOAT_EQ(idea->transform()->position().x, 2.0f);
    EXPECT_FLOAT_EQ(idea->transform()->position().y, 1.0f);
  }
  EXPECT_EQ(ld()->IdeasSpawned, 3);
}

TEST_F(Spawning, LaterIdeasIgnoreEarlierOnesButNotTheLevel) {
  // Written out by hand because this test needs ideas with colliders, a ground to compare with and
  // ignoreCollisionsBetweenSpawned switched on.
  Load(R"({"format":1,"objects":[)" + flow_test::GameInstanceObject() + R"(,
    {"id":"level","components":[{"type":"LevelData","IdeasToSpawn":3,"ScoreScreenName":"Result"}]},
    {"id":"ground","layer":"Ground","position":[0,-3],"components":[{"type":"BoxCollider2D","size":[20,1]}]},
    {"id":"spawner","components":[
       {"type":"Spawner","prefabToSpawn":{"template":"PhysicalIdea"},"spawnAt":{"object":"spawnPoint"}},
       {"type":"SpawnBehavior","spawnWaitTime":0.1,"ignoreCollisionsBetweenSpawned":true}],
     "children":[{"id":"spawnPoint","position":[0,0]}]}]})");
  Frames(1);
  ld()->TogglePause();
  // A wait of 0.1 s is five steps of 0.02 s, so by the usual rhythm the releases fall near steps
  // 1, 5 and 10, and 12 frames hold all three.
  Frames(12);
  ASSERT_EQ(ld()->IdeasSpawned, 3);
  auto col = [&](int k) { return ld()->Ideas[k]->GetComponent<qr::Collider2D>(); };
  auto* ground = engine->Find("ground")->GetComponent<qr::Collider2D>();
  EXPECT_TRUE(qr::Physics2D::GetIgnoreCollision(col(2), col(0)));
  EXPECT_TRUE(qr::Physics2D::GetIgnoreCollision(col(2), col(1)));
  EXPECT_TRUE(qr::Physics2D::GetIgnoreCollision(col(1), col(0)));
  // The counterpart to the pairs above: ideas that ignored the ground too would fall through the
  // level.
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(qr::Physics2D::GetIgnoreCollision(col(k), ground)) << k;
}

TEST_F(Spawning, AvatarThinksWhileReleasingTalksForInfoScreensAndIdlesAfter) {
  std::string scene =
      flow_test::LevelScene(2, "", R"(,"avatarAnimation":{"object":"spawner","component":"SkeletonAnimation"})");
  // Puts the animation on the spawner's own object, just ahead of SpawnBehavior; the trailing
  // comma in the inserted text keeps the component list valid JSON.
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
  // The switch shows at once, with no frame between the call and the check.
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
  // Where the avatar returns to after a talk depends on the releases: thinking while some are
  // still to come, as above, and idle once the last is out.
  spawn->SetTalkingAnimation(false);
  EXPECT_EQ(avatar->AnimationName(), "idle");
}

// The avatar's thinking round decides where an idea drops, so it runs on the release clock: not while the game is
// paused, not faster for more frames a second, not reset by a talk.
TEST_F(Spawning, TheAvatarsRoundKeepsToTheReleaseClock) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> pauses;  // before unpaused step `first`, `second` frames paused
    double frameLength;                       // real seconds a frame
    float timeScale;
    bool talkWhilePaused;
  };
  const std::vector<Case> cases = {
      {"as authored", {}, 0.02, 1, false},
      {"paused between releases", {{10, 37}}, 0.02, 1, false},
      {"paused in the step before a release", {{24, 1}, {49, 63}}, 0.02, 1, false},
      {"sixty frames a second", {}, 1.0 / 60, 1, false},
      {"fast forward, paused", {{30, 20}}, 0.02, 2, false},
      {"a talk during a pause", {{30, 40}}, 0.02, 1, true},
  };
  std::vector<float> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine = testing_support::MakeEngine(flow_test::FlowFixtures());
    std::string scene = flow_test::LevelScene(
        4, "", R"(,"spawnWaitTime":0.5,"avatarAnimation":{"object":"spawner","component":"SkeletonAnimation"})");
    // The avatar shares the spawner's object here, so the transform read below is the one the
    // pacing animation moves.
    scene.insert(scene.find(R"({"type":"SpawnBehavior")"),
                 R"({"type":"SkeletonAnimation","skeletonData":{"asset":"animations/Pacing.json"}},)");
    Load(scene);
    Frames(1);
    engine->time().SetTimeScale(c.timeScale);
    ld()->TogglePause();
    auto* spawn = Find<SpawnBehavior>();
    qr::Transform* avatar = spawn->transform();
    std::vector<float> drops;
    size_t nextPause = 0;
    int seen = 0;
    // Counts fixed steps rather than frames, because at sixty frames a second some frames run no
    // fixed step and in fast forward a frame can run two.
    for (long long step = engine->time().FixedStepCount(), unpaused = 0; ld()->IdeasSpawned < 4;) {
      // A pause starts only when the count equals its entry exactly, so an entry must be a number
      // the run lands on. At double speed the count goes up by two a frame, which reaches 30 but
      // would step over an odd number.
      if (nextPause < c.pauses.size() && c.pauses[nextPause].first == unpaused) {
        ld()->TogglePause();
        const qr::Vector3 at = avatar->position();
        if (c.talkWhilePaused) spawn->SetTalkingAnimation(true);
        for (int i = 0; i < c.pauses[nextPause].second; ++i) engine->Frame(0.02);
        if (c.talkWhilePaused) spawn->SetTalkingAnimation(false);
        EXPECT_EQ(avatar->position().x, at.x) << "stands still while paused";
        ld()->TogglePause();
        ++nextPause;
        // Read again so that fixed steps run during the pause are not added to the unpaused count.
        step = engine->time().FixedStepCount();
      }
      engine->Frame(c.frameLength);
      unpaused += engine->time().FixedStepCount() - step;
      step = engine->time().FixedStepCount();
      // Taken in the frame of the release, before the idea can move away from its drop point; the
      // loop also copes with several releases in one frame.
      for (; seen < ld()->IdeasSpawned; ++seen) drops.push_back(ld()->Ideas[seen]->transform()->position().x);
      // Four releases 0.5 s apart need about 75 steps, so this bound only ends a run in which
      // releases have stopped coming.
      ASSERT_LT(unpaused, 500);
    }
    // The first case sets the reference for the others, so the undisturbed run must stay at the
    // head of the table.
    if (expected.empty()) {
      expected = drops;
      // Releases 0.5 s apart at a step of 0.02: the round stands 0, 0.48, 0.98 and 1.48 s on, 2 units a second.
      const std::vector<float> authored = {2.0f, 1.04f, 0.04f, -0.96f};
      // For the second release, 0.48 s at 2 units a second is 0.96 units, and 2.0 - 0.96 = 1.04.
      for (size_t k = 0; k < authored.size(); ++k) EXPECT_NEAR(drops[k], authored[k], 1e-3f) << k;
    } else {
      ASSERT_EQ(drops.size(), expected.size());
      for (size_t k = 0; k < drops.size(); ++k) EXPECT_NEAR(drops[k], expected[k], 1e-4f) << "release " << k;
    }
  }
}

// The spawner advances its avatar in the fixed step, once; switched off, it hands the avatar back to the frames.
TEST_F(Spawning, TheAvatarAdvancesOnceAStepAndGoesBackToTheFramesWithoutItsSpawner) {
  std::string scene =
      flow_test::LevelScene(1, "", R"(,"avatarAnimation":{"object":"avatar","component":"SkeletonAnimation"})");
  // The last closing bracket ends the scene's object list, so this appends the avatar as an object
  // of its own, apart from the spawner.
  scene.insert(scene.rfind(']'), R"(,{"id":"avatar","components":[{"type":"SkeletonAnimation",
    "skeletonData":{"asset":"animations/Pacing.json"},"AnimationName":"idle"}]})");
  Load(scene);
  auto* avatar = Find<qr::SkeletonAnimation>();
  ASSERT_NE(avatar, nullptr);
  Frames(1);
  const float before = avatar->TrackTime();
  Frames(10);
  // Ten frames of 0.02 s make 0.2 s; an avatar advanced by both the spawner and the frames would
  // show 0.4 s.
  EXPECT_NEAR(avatar->TrackTime() - before, 0.2f, 1e-4f) << "idle plays on while paused, a step at a time";
  Find<SpawnBehavior>()->SetEnabled(false);
  const float handed = avatar->TrackTime();
  Frames(10);
  // Still 0.2 s: zero would mean nobody took the avatar over.
  EXPECT_NEAR(avatar->TrackTime() - handed, 0.2f, 1e-4f) << "the frames advance it now";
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
  // The authored values are kept aside because the cases overwrite them on the one shared spawner;
  // each round puts all three back before making its change, so no case inherits another's.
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
  // Capturing starts after the first frame, so warnings logged while the scene loads and starts
  // are not counted.
  qr::LogCapture log;
  ld()->TogglePause();
  Frames(60);
  EXPECT_EQ(ld()->IdeasSpawned, 2);
  EXPECT_EQ(ld()->IdeasActive, 2);
  // Both releases fail to make an idea within these 60 frames, at steps 1 and 50, yet the warning
  // comes once and not per release.
  EXPECT_EQ(log.CountLevel(qr::LogLevel::Warning), 1);
  Frames(100);
  // No object exists that could finish or die, so the active count stays at 2 and the level does
  // not end.
  EXPECT_FALSE(engine->stopRequested()) << "the level waits for every counted idea";
}

}  // namespace
