// Pausing a level changes nothing about where its ideas go: a crowd that bumps, rides and falls, run with pauses,
// matches the same crowd run without them, step for unpaused step, down to the last bit, and meets its triggers in
// the same order.
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "agent/IdeaTestSupport.h"
#include "runtime/GameObject.h"
#include "runtime/physics/PhysicsWorld.h"

using quill::IdeaBehavior;

namespace {

class IdeaPause : public idea_test::IdeaWorld {
 protected:
  struct Run {
    std::vector<std::vector<qr::Vector3>> poses;  // after each unpaused step, one per idea
    std::vector<std::tuple<std::string, std::string, std::string>> triggers;  // event, trigger, other
  };

  // `pauses`: before unpaused step `first`, the level pauses for `second` frames.
  Run Play(const std::vector<std::pair<int, int>>& pauses, int steps) {
    engine.reset();
    IdeaWorld::SetUp();
    LoadFixture("agent/fixtures/PauseCrowd.json");
    // One dropped onto another and riding off it, two walking in file into a third head on, one falling.
    std::vector<IdeaBehavior*> crowd = {PlaceIdea({-4, 0.3f, 0}, 0, 1),  PlaceIdea({-4.05f, 1.0f, 0}, 1, 1),
                                        PlaceIdea({2, 0.3f, 0}, 2, -1),  PlaceIdea({3, 0.3f, 0}, 3, -1),
                                        PlaceIdea({-1, 0.3f, 0}, 4, 1),  PlaceIdea({0.5f, 3, 0}, 5, -1)};
    IdeaWorld::Play();
    Run run;
    size_t next = 0;
    for (int step = 0; step < steps; ++step) {
      if (next < pauses.size() && pauses[next].first == step) {
        ld()->SetGamePaused(true);
        Frames(pauses[next].second);
        ld()->SetGamePaused(false);
        ++next;
      }
      engine->Frame();
      std::vector<qr::Vector3> poses;
      for (IdeaBehavior* i : crowd) poses.push_back(i->transform()->position());
      run.poses.push_back(poses);
    }
    for (const auto& t : engine->GetSystem<qr::PhysicsWorld>()->triggerLog())
      run.triggers.emplace_back(t.event, t.trigger, t.other);
    return run;
  }
};

TEST_F(IdeaPause, ACrowdGoesTheSameWayWithOrWithoutPauses) {
  const Run plain = Play({}, 600);
  ASSERT_FALSE(plain.triggers.empty()) << "the crowd walks through the strip";
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> pauses;
  };
  const Case cases[] = {
      {"while one lands on another", {{5, 9}}},
      {"single frames while it rides", {{12, 1}, {13, 1}, {15, 2}}},
      {"long, while they push", {{60, 25}}},
      {"several", {{3, 1}, {140, 1}, {300, 4}, {301, 40}, {420, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Run paused = Play(c.pauses, 600);
    ASSERT_EQ(plain.poses.size(), paused.poses.size());
    for (size_t s = 0; s < plain.poses.size(); ++s)
      for (size_t k = 0; k < plain.poses[s].size(); ++k) {
        ASSERT_EQ(plain.poses[s][k].x, paused.poses[s][k].x) << "unpaused step " << s + 1 << ", idea " << k;
        ASSERT_EQ(plain.poses[s][k].y, paused.poses[s][k].y) << "unpaused step " << s + 1 << ", idea " << k;
      }
    EXPECT_EQ(plain.triggers, paused.triggers) << "no trigger is left or entered again for a pause";
  }
}

}  // namespace
