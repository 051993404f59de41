// The goal, gaps and acid barrels on the shipped templates, met by ideas from the shipped Idea template.
#include <gtest/gtest.h>

#include <vector>

#include "agent/IdeaTestSupport.h"
#include "elements/FinishBehavior.h"
#include "runtime/GameObject.h"
#include "runtime/animation/Animator.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/Rigidbody2D.h"

using quill::FinishBehavior;
using quill::IdeaBehavior;
using quill::IdeaStates;

namespace {

TEST(FinishScore, ByEntryHeight) {
  struct Case {
    float relative;
    int goalHeight, perGrid, added;
    int points;
  };
  const Case cases[] = {
      {0.0f, 8, 10, 10, 10},   {0.99f, 8, 10, 10, 10}, {1.0f, 8, 10, 10, 20},  {6.99f, 8, 10, 10, 70},
      {7.0f, 8, 10, 10, 100},  {25.0f, 8, 10, 10, 100}, {-0.01f, 8, 10, 10, 0}, {-1.5f, 8, 10, 10, -10},
      {3.5f, 12, 10, 10, 40},  {11.0f, 12, 10, 10, 100}, {10.5f, 12, 10, 10, 110}, {2.2f, 8, 5, 0, 10},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FinishBehavior::CalculateScore(c.relative, c.goalHeight, c.perGrid, c.added), c.points)
        << "at " << c.relative << " in a goal " << c.goalHeight << " high";
}

class GoalAndHazards : public idea_test::IdeaWorld {
 protected:
  void SetUp() override {
    IdeaWorld::SetUp();
    LoadFixture("elements/fixtures/GoalAndHazards.json");
  }
  static qr::Animator* Anim(IdeaBehavior* i) { return i->animator.Get(); }
};

// The goal stands at x = -6 with its bottom edge at y = 0. An idea put inside it enters at its sensor's height.
TEST_F(GoalAndHazards, TheGoalScoresTheSensorsEntryHeight) {
  struct Case {
    float y;  // of the idea's centre, where its sensor sits
    int points;
  };
  const Case cases[] = {{0.3f, 10}, {1.5f, 20}, {3.9f, 40}, {6.5f, 70}, {7.2f, 100}};
  int slot = 0;
  float score = 0;
  Play();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    IdeaBehavior* idea = PlaceIdea({-6, c.y, 0}, slot);
    Frames(2);
    EXPECT_EQ(idea->state(), IdeaStates::Finish);
    EXPECT_EQ(gi()->IdeasFinished[slot], c.points);
    score += static_cast<float>(c.points);
    EXPECT_FLOAT_EQ(ld()->ScorePoints, score) << "scored once, by the sensor alone";
    ++slot;
  }
  EXPECT_EQ(ld()->IdeasFinished, 5);
}

TEST_F(GoalAndHazards, OnlyTheSensorCountsAtTheGoal) {
  IdeaBehavior* idea = PlaceIdea({-6, 0.3f, 0}, 0);
  // A sensor renamed away from the marker text: the idea's other colliders alone do not score.
  for (qr::Transform* child : idea->transform()->children())
    if (child->gameObject()->name().find(FinishBehavior::kSensorNamePart) != std::string::npos)
      child->gameObject()->SetName("Sensor");
  Play();
  Frames(3);
  EXPECT_NE(idea->state(), IdeaStates::Finish);
  EXPECT_EQ(ld()->IdeasFinished, 0);
}

TEST_F(GoalAndHazards, AnIdeaWalksIntoTheGoalAndTheLevelCountsItDone) {
  IdeaBehavior* idea = PlaceIdea({-3, 0.3f, 0}, 0, -1);
  Play();
  ASSERT_TRUE(RunUntil([&] { return idea->state() == IdeaStates::Finish; }, 400));
  EXPECT_EQ(gi()->IdeasFinished[0], 10) << "walked in at floor level";
  qr::Ref<qr::GameObject> go(idea->gameObject());
  ASSERT_TRUE(RunUntil([&] { return !go->activeSelf(); }, 100));
  EXPECT_EQ(ld()->IdeasActive, 0);
}

TEST_F(GoalAndHazards, AGapKillsALiveIdeaOnce) {
  IdeaBehavior* idea = PlaceIdea({1.2f, 0.3f, 0}, 0);
  Play();
  ASSERT_TRUE(RunUntil([&] { return idea->isDead(); }, 200)) << "walks off the floor's edge into the gap";
  Frames(5);
  EXPECT_EQ(ld()->IdeasDied, 1) << "its sensor entering too does not count";
  EXPECT_TRUE(Anim(idea)->GetBool("isDead"));
  EXPECT_FALSE(Anim(idea)->GetBool("isAcid"));
  qr::Ref<qr::GameObject> go(idea->gameObject());
  ASSERT_TRUE(RunUntil([&] { return !go; }, 120)) << "lands on the gap's bottom, in view, and its death ends";
  EXPECT_EQ(ld()->IdeasActive, 0);
}

TEST_F(GoalAndHazards, ADeadIdeaFallingIntoAGapIsLeftAlone) {
  IdeaBehavior* idea = PlaceIdea({3, 1.5f, 0}, 0);
  Play();
  idea->Die();
  ASSERT_EQ(ld()->IdeasDied, 1);
  Frames(30);
  EXPECT_EQ(ld()->IdeasDied, 1);
}

// The barrel's object is at y = 0.6. Strictly above it: acid; level with it or lower: the ordinary death.
TEST_F(GoalAndHazards, AcidDissolvesFromAboveAndKillsOrdinarilyOtherwise) {
  struct Case {
    const char* what;
    float y;
    bool acid;
  };
  const Case cases[] = {{"dropped in from above", 1.5f, true}, {"level with the barrel", 0.6f, false},
                        {"below the barrel's centre", 0.3f, false}};
  int slot = 0;
  Play();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IdeaBehavior* idea = PlaceIdea({7, c.y, 0}, slot++);
    Frames(2);
    ASSERT_TRUE(idea->isDead());
    EXPECT_EQ(Anim(idea)->GetBool("isAcid"), c.acid);
    EXPECT_EQ(Anim(idea)->GetBool("isDead"), !c.acid);
    EXPECT_EQ(ld()->IdeasDied, slot);
    engine->Destroy(idea->gameObject());
    Frames(1);
  }
}

TEST_F(GoalAndHazards, AnIdeaWalkingIntoTheBarrelsSideDiesTheOrdinaryWay) {
  IdeaBehavior* idea = PlaceIdea({5, 0.3f, 0}, 0);
  Play();
  ASSERT_TRUE(RunUntil([&] { return idea->isDead(); }, 200));
  EXPECT_TRUE(Anim(idea)->GetBool("isDead"));
  EXPECT_LT(idea->transform()->position().x, 7);
}

// The spawner makes an idea inside a fixed step, and the physics step right after it may find the idea already in
// the goal, a gap or a barrel. That contact reaches an idea that knows its slot and its level: it is counted, and
// its level ends.
class SpawnedInside : public idea_test::IdeaWorld {};

TEST_F(SpawnedInside, AnIdeaMadeInsideATriggerEndsThereAndIsCounted) {
  struct Case {
    const char* what;
    qr::Vector3 at;
    quill::IdeaOutcome outcome;
  };
  const Case cases[] = {
      {"in the goal", {-6, 0.3f, 0}, {0, true, 10}},
      {"in a gap", {3, -0.75f, 0}, {0, false, 0}},
      {"in the acid, from above", {7, 1.5f, 0}, {0, false, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    LoadFixture("elements/fixtures/SpawnInside.json");
    engine->Find("SpawnPoint")->transform()->SetPosition(c.at);
    Play();  // its first unpaused step releases the idea, and the physics step after it meets the trigger
    quill::LevelData* level = ld();
    ASSERT_EQ(level->IdeasSpawned, 1);
    IdeaBehavior* idea = level->Ideas[0]->GetComponent<IdeaBehavior>();
    EXPECT_EQ(idea->state() == IdeaStates::Finish, c.outcome.finished);
    EXPECT_EQ(idea->isDead(), !c.outcome.finished);
    EXPECT_EQ(level->ideaOutcomes, (std::vector<quill::IdeaOutcome>{c.outcome}));
    EXPECT_EQ(gi()->IdeasFinished[0], c.outcome.points);
    ASSERT_TRUE(RunUntil([&] { return !gi()->requestedResultScene().empty(); }, 200)) << "the level ends";
    EXPECT_EQ(level->IdeasActive, 0);
    EXPECT_EQ(level->IdeasSpawned, level->IdeasFinished + level->IdeasDied);
  }
}

}  // namespace
