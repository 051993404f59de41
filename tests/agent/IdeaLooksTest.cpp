// How the shipped idea looks: it faces the way it walks, walks in four poses, climbs and falls in poses of their
// own without its animation ever turning or scaling its body, and its ends burst, splash or glow on the effects
// while their animations keep the timing every level's books rely on.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/IdeaTestSupport.h"
#include "runtime/GameObject.h"
#include "runtime/physics/Rigidbody2D.h"
#include "runtime/render/Camera.h"
#include "runtime/render/RenderSystem.h"
#include "runtime/render/SpriteRenderer.h"

using quill::IdeaBehavior;

namespace {

constexpr float kStand = 0.3f;  // body centre of an idea standing on the corridor floor

class IdeaLooks : public idea_test::IdeaWorld {
 protected:
  void SetUp() override {
    IdeaWorld::SetUp();
    LoadFixture("agent/fixtures/Corridor.json");
    qr::GameObject* cam = engine->CreateObject("Camera");
    cam->transform()->SetPosition({0, 1, -10});
    // Wide enough that no idea walks out of view: an idea that leaves every view switches itself off.
    cam->AddComponent<qr::Camera>()->orthographicSize = 4;
  }
  static std::string Picture(IdeaBehavior* idea) {
    auto* sr = idea->GetComponent<qr::SpriteRenderer>();
    return sr && sr->sprite ? sr->sprite->path : "";
  }
  // The idea's sprite as it is drawn this frame: whether it comes out mirrored.
  bool DrawnMirrored(IdeaBehavior* idea) {
    qr::DrawList list;
    qr::RenderSystem::Of(*engine)->BuildDrawList(1280, 720, list);
    const qr::Sprite* mine = idea->GetComponent<qr::SpriteRenderer>()->sprite.Get();
    for (const qr::DrawCommand& c : list.commands)
      if (c.kind == qr::DrawCommand::Kind::Sprite && c.sprite == mine) return c.flipX;
    ADD_FAILURE() << "the idea is not drawn";
    return false;
  }
  // The pictures shown over n frames, in the order they first appear.
  std::vector<std::string> PicturesOver(IdeaBehavior* idea, int n) {
    std::vector<std::string> seen;
    for (int i = 0; i < n; ++i) {
      engine->Frame();
      std::string p = Picture(idea);
      if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
    }
    return seen;
  }
  // Frames from now until the idea's object is gone (destroyed) or switched off, at most `limit`.
  int FramesUntilGone(IdeaBehavior* idea, int limit) {
    qr::Ref<qr::GameObject> go(idea->gameObject());
    for (int i = 1; i <= limit; ++i) {
      engine->Frame();
      if (!go || !go->activeSelf()) return i;
    }
    return -1;
  }
};

TEST_F(IdeaLooks, FacesTheWayItWalks) {
  IdeaBehavior* idea = PlaceIdea({4.5f, kStand, 0}, 0);
  Play();
  Frames(5);
  EXPECT_GT(idea->MovementDirection(), 0);
  EXPECT_FALSE(DrawnMirrored(idea)) << "the poses are drawn facing right";
  ASSERT_TRUE(RunUntil([&] { return idea->MovementDirection() < 0; }, 200)) << "turns at the right wall";
  Frames(3);
  EXPECT_TRUE(DrawnMirrored(idea)) << "walking left, it is drawn facing left";
  EXPECT_LT(idea->transform()->lossyScale().x, 0);
  ASSERT_TRUE(RunUntil([&] { return idea->MovementDirection() > 0; }, 800)) << "turns at the left wall";
  Frames(3);
  EXPECT_FALSE(DrawnMirrored(idea));
}

TEST_F(IdeaLooks, WalksInFourPoses) {
  IdeaBehavior* idea = PlaceIdea({-2, kStand, 0}, 0);
  Play();
  Frames(2);
  const std::vector<std::string> walk = {"sprites/idea/idea_walk_1.svg", "sprites/idea/idea_walk_2.svg",
                                         "sprites/idea/idea_walk_3.svg", "sprites/idea/idea_walk_0.svg"};
  auto seen = PicturesOver(idea, 20);
  ASSERT_EQ(seen.size(), 4u);
  // Wherever in the cycle it is now, the poses follow each other in order.
  auto first = std::find(walk.begin(), walk.end(), seen[0]);
  ASSERT_NE(first, walk.end()) << seen[0];
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(seen[i], walk[(static_cast<size_t>(first - walk.begin()) + i) % 4]);
}

// The climbing and falling looks are poses only: the animation never turns or scales the body, whose colliders
// would otherwise change with the frame rate.
TEST_F(IdeaLooks, ClimbsAndFallsInTheirOwnPosesWithoutMovingTheBody) {
  IdeaBehavior* climber = PlaceIdea({-3, kStand, 0}, 0);
  IdeaBehavior* faller = PlaceIdea({3, 2.5f, 0}, 1);
  Play();
  climber->StartClimb();
  std::set<std::string> climbing, falling;
  float mostTurn = 0, scaleOff = 0;
  for (int i = 0; i < 40; ++i) {
    engine->Frame();
    climbing.insert(Picture(climber));
    if (faller->rigidbody2d->velocity().y < -2.6f) falling.insert(Picture(faller));
    for (IdeaBehavior* idea : {climber, faller}) {
      mostTurn = std::max(mostTurn, std::abs(idea->transform()->rotation().ZDegrees()));
      scaleOff = std::max(scaleOff, std::abs(std::abs(idea->transform()->lossyScale().x) - 1));
      scaleOff = std::max(scaleOff, std::abs(idea->transform()->lossyScale().y - 1));
    }
  }
  EXPECT_EQ(climbing, (std::set<std::string>{"sprites/idea/idea_climb_0.svg", "sprites/idea/idea_climb_1.svg"}));
  EXPECT_EQ(falling, (std::set<std::string>{"sprites/idea/idea_fall_0.svg", "sprites/idea/idea_fall_1.svg"}));
  EXPECT_EQ(mostTurn, 0);
  EXPECT_EQ(scaleOff, 0);
}

// Each end shows its effect where the idea is, and its animation ends the idea exactly when it always did: the
// level's end (and so its play time) waits for these calls.
TEST_F(IdeaLooks, EndsShowTheirEffectsAndKeepTheirTiming) {
  struct Case {
    const char* what;
    const char* effect;
    int frames;  // from the call to the end of the animation: its length in 0.02 s frames
  };
  const Case cases[] = {{"death", "DeathBurst", 50}, {"acid", "AcidSplash", 60}, {"goal", "FinishPop", 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IdeaBehavior* idea = PlaceIdea({0, kStand, 0}, ld()->IdeasSpawned);
    Play();
    Frames(5);
    const qr::Vector3 at = idea->transform()->position();
    if (std::string(c.what) == "death") idea->Die();
    else if (std::string(c.what) == "acid") idea->DieInAcid();
    else idea->OnEnterFinish(40);
    engine->Frame();
    qr::GameObject* effect = engine->Find(c.effect);
    ASSERT_NE(effect, nullptr) << "made in the animation's first frame";
    qr::Ref<qr::GameObject> fx(effect);
    EXPECT_EQ(effect->transform()->parent(), nullptr);
    EXPECT_NEAR(effect->transform()->position().x, at.x, 0.05f);
    EXPECT_NEAR(effect->transform()->position().y, at.y, 0.05f);
    if (std::string(c.what) == "death") {
      EXPECT_EQ(Picture(idea), "sprites/idea/idea_flash.svg");
    }
    EXPECT_EQ(FramesUntilGone(idea, 100), c.frames - 1);
    ASSERT_TRUE(RunUntil([&] { return !fx; }, 100)) << "the effect removes itself";
    ld()->SetGamePaused(true);
  }
}

}  // namespace
