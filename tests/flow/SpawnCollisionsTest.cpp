// Which released ideas ignore which: each idea released with ignoreCollisionsBetweenSpawned ignores every idea in
// the level's slots at its release and nothing else, whatever the pattern of the setting, destroyed ideas and
// releases past the last slot.
#include <gtest/gtest.h>

#include "FlowTestSupport.h"
#include "flow/LevelData.h"
#include "flow/SpawnBehavior.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/Physics2D.h"
#include "runtime/physics/PhysicsWorld.h"
#include "support/TestSupport.h"

using namespace quill;
using flow_test::FlowTest;

namespace {

class SpawnCollisions : public FlowTest {
 protected:
  void LoadLevel(int ideas) {
    Load(R"({"format":1,"objects":[)" + flow_test::GameInstanceObject() + R"(,
      {"id":"level","components":[{"type":"LevelData","IdeasToSpawn":)" + std::to_string(ideas) +
         R"(,"ScoreScreenName":"Result"}]},
      {"id":"ground","layer":"Ground","position":[0,-3],"components":[{"type":"BoxCollider2D","size":[20,1]}]},
      {"id":"spawner","components":[
         {"type":"Spawner","prefabToSpawn":{"template":"PhysicalIdea"},"spawnAt":{"object":"spawnPoint"}},
         {"type":"SpawnBehavior","spawnWaitTime":0.1,"ignoreCollisionsBetweenSpawned":false}],
       "children":[{"id":"spawnPoint","position":[0,0]}]}]})");
    Frames(1);
    ld()->TogglePause();
  }
  // Releases one idea with the setting as given and returns its collider.
  qr::Collider2D* Release(bool ignore) {
    Find<SpawnBehavior>()->ignoreCollisionsBetweenSpawned = ignore;
    const int before = ld()->IdeasSpawned;
    for (int i = 0; i < 20 && ld()->IdeasSpawned == before; ++i) Frames(1);
    EXPECT_EQ(ld()->IdeasSpawned, before + 1);
    for (auto* probe : engine->FindObjectsOfType<flow_test::SlotProbe>())
      if (probe->slot == before) return probe->GetComponent<qr::Collider2D>();
    return nullptr;
  }
  qr::Collider2D* Ground() { return engine->Find("ground")->GetComponent<qr::Collider2D>(); }
};

TEST_F(SpawnCollisions, EachIdeaReleasedWithTheSettingIgnoresExactlyTheIdeasBeforeIt) {
  const std::vector<std::vector<bool>> patterns = {
      {true, true, true, true}, {false, true, false, true}, {true, false, true, false}, {false, false, true, true},
      {false, false, false, false},
  };
  for (const auto& flags : patterns) {
    std::string pattern;
    for (bool f : flags) pattern += f ? 'I' : '-';
    SCOPED_TRACE(pattern);
    engine = testing_support::MakeEngine(flow_test::FlowFixtures());
    LoadLevel(static_cast<int>(flags.size()));
    std::vector<qr::Collider2D*> ideas;
    for (bool f : flags) ideas.push_back(Release(f));
    for (size_t later = 0; later < ideas.size(); ++later) {
      ASSERT_NE(ideas[later], nullptr);
      EXPECT_EQ(ld()->Ideas[later]->GetComponent<qr::Collider2D>(), ideas[later]);
      for (size_t earlier = 0; earlier < later; ++earlier)
        EXPECT_EQ(qr::Physics2D::GetIgnoreCollision(ideas[later], ideas[earlier]), flags[later])
            << later << " and " << earlier;
      EXPECT_FALSE(qr::Physics2D::GetIgnoreCollision(ideas[later], Ground())) << later;
    }
    // The crowd needs no rule per pair.
    EXPECT_EQ(engine->GetSystem<qr::PhysicsWorld>()->pairRuleCount(), 0u);
  }
}

TEST_F(SpawnCollisions, ADestroyedIdeaChangesNothingForTheOthers) {
  LoadLevel(4);
  qr::Collider2D* a = Release(true);
  Release(true);
  qr::Collider2D* c = Release(false);
  engine->Destroy(ld()->Ideas[1].Get());
  Frames(1);
  qr::Collider2D* d = Release(true);
  EXPECT_FALSE(qr::Physics2D::GetIgnoreCollision(c, a));
  EXPECT_TRUE(qr::Physics2D::GetIgnoreCollision(d, a));
  EXPECT_TRUE(qr::Physics2D::GetIgnoreCollision(d, c));
  EXPECT_FALSE(qr::Physics2D::GetIgnoreCollision(d, Ground()));
}

// With more releases than slots (the idea count raised after the level started), an idea without a slot is not
// among the level's ideas: it ignores those before it, and later ideas do not ignore it.
TEST_F(SpawnCollisions, AnIdeaWithoutASlotIsIgnoredByNoLaterIdea) {
  LoadLevel(2);
  qr::Collider2D* a = Release(true);
  qr::Collider2D* b = Release(true);
  ld()->IdeasToSpawn = 4;
  qr::Collider2D* c = Release(true);
  qr::Collider2D* d = Release(true);
  EXPECT_TRUE(qr::Physics2D::GetIgnoreCollision(c, a));
  EXPECT_TRUE(qr::Physics2D::GetIgnoreCollision(c, b));
  EXPECT_TRUE(qr::Physics2D::GetIgnoreCollision(d, a));
  EXPECT_TRUE(qr::Physics2D::GetIgnoreCollision(d, b));
  EXPECT_FALSE(qr::Physics2D::GetIgnoreCollision(d, c));
}

}  // namespace
