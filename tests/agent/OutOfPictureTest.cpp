// Every idea ends: one that leaves the picture (below its bottom edge or beyond either side) dies there, counted
// once, and the level goes on to its end. The picture is the main camera's fixed 16:9 view, so the window's shape
// changes nothing, and an idea on a path may swing out of it and come back.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "agent/IdeaTestSupport.h"
#include "agent/PictureWorldRect.h"
#include "runtime/GameObject.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/render/Camera.h"
#include "runtime/render/Renderer.h"

using quill::IdeaBehavior;
using quill::IdeaStates;

namespace {

constexpr float kStand = 0.3f;  // body centre of an idea standing on a floor

class OutOfPicture : public idea_test::IdeaWorld {
 protected:
  void SetUp() override {
    IdeaWorld::SetUp();
    LoadFixture("agent/fixtures/Picture.json");
    hud = AddHud();
  }
  idea_test::CountingHud* hud = nullptr;
};

TEST_F(OutOfPicture, ThePictureIsTheCamerasSixteenByNineView) {
  const auto rect = quill::PictureWorldRect(*engine);
  ASSERT_TRUE(rect);
  EXPECT_FLOAT_EQ(rect->height, 5);
  EXPECT_FLOAT_EQ(rect->width, 5 * 16.0f / 9.0f);
  EXPECT_FLOAT_EQ(rect->x, -rect->width / 2);
  EXPECT_FLOAT_EQ(rect->y, -2.5f);
  engine->SetScreenSize(500, 900);
  EXPECT_EQ(quill::PictureWorldRect(*engine)->width, rect->width) << "whatever the window";
}

TEST_F(OutOfPicture, AnIdeaThatLeavesThePictureDiesOnceAndTheLevelEnds) {
  struct Case {
    const char* what;
    float x, direction;
  };
  const Case cases[] = {
      {"beyond the right side", 3, 1},
      {"beyond the left side", -3, -1},
      {"below the bottom, through the hole", -1.6f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    IdeaBehavior* idea = PlaceIdea({c.x, kStand, 0}, 0, c.direction);
    Play();
    qr::Ref<qr::GameObject> go(idea->gameObject());
    qr::Ref<qr::AudioSource> voice(idea->audioSource.Get());
    ASSERT_TRUE(RunUntil([&] { return ld()->IdeasDied > 0; }, 400));
    EXPECT_FALSE(go) << "gone in the step it died: no death animation out of sight";
    EXPECT_EQ(ld()->IdeasDied, 1);
    EXPECT_EQ(ld()->IdeasFinished, 0);
    EXPECT_EQ(ld()->IdeasActive, 0);
    EXPECT_EQ(hud->perishFlashes, 1);
    ASSERT_TRUE(voice);
    EXPECT_GT(voice->VoiceCount(), 0) << "its death sound, on the emitter that outlives it";
    EXPECT_EQ(ld()->ideaOutcomes, (std::vector<quill::IdeaOutcome>{{0, false, 0}}));
    ASSERT_TRUE(RunUntil([&] { return !gi()->requestedResultScene().empty(); }, 80)) << "the level ends";
  }
}

TEST_F(OutOfPicture, ADeadIdeaThatFallsOutIsRemovedWithoutCountingAgain) {
  IdeaBehavior* idea = PlaceIdea({2, kStand, 0}, 0);
  Play();
  idea->Die();
  ASSERT_EQ(ld()->IdeasDied, 1);
  qr::Ref<qr::GameObject> go(idea->gameObject());
  idea->transform()->SetPosition({2, -4, 0});
  Frames(2);
  EXPECT_FALSE(go);
  EXPECT_EQ(ld()->IdeasDied, 1);
  EXPECT_EQ(hud->perishFlashes, 1);
  EXPECT_EQ(ld()->IdeasActive, 0);
  EXPECT_EQ(ld()->ideaOutcomes.size(), 1u);
}

// Above the top is not out: an idea dropped in from there lands and walks on.
TEST_F(OutOfPicture, AboveTheTopIsStillInPlay) {
  IdeaBehavior* idea = PlaceIdea({2, 4, 0}, 0, -1);
  Play();
  Frames(100);
  ASSERT_TRUE(idea->gameObject());
  EXPECT_FALSE(idea->isDead());
  EXPECT_NEAR(idea->transform()->position().y, kStand, 0.05f);
}

TEST_F(OutOfPicture, AnIdeaOnAPathMaySwingOutAndComeBack) {
  IdeaBehavior* idea = PlaceIdea({3, kStand, 0}, 0, -1);
  Play();
  // An arc whose middle lies well beyond the right side.
  idea->StartJump({3, kStand, 0}, {2.5f, kStand, 0}, {8, 1.5f, 0}, nullptr);
  float furthest = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        furthest = std::max(furthest, idea->transform()->position().x);
        return idea->state() != IdeaStates::Jump;
      },
      200));
  EXPECT_GT(furthest, quill::PictureWorldRect(*engine)->width / 2 + 0.5f) << "it was out";
  Frames(5);
  EXPECT_FALSE(idea->isDead());
  EXPECT_EQ(ld()->IdeasDied, 0);
  EXPECT_LT(idea->transform()->position().x, 3) << "back where the arc ends, walking on";
}

// A window of another shape shows more or less around the picture; ideas outside the window's view go on all the
// same, and the level ends as it would have.
TEST_F(OutOfPicture, TheWindowsShapeNeitherSwitchesIdeasOffNorDecidesTheirEnd) {
  struct Case {
    const char* what;
    int w, h;
    bool walksMeanwhile;  // a portrait window pauses the game
  };
  const Case cases[] = {{"narrow", 500, 480, true}, {"portrait", 480, 800, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    IdeaBehavior* idea = PlaceIdea({3.5f, kStand, 0}, 0, -1);
    Play();
    auto* look = idea->GetComponent<qr::Renderer>();
    ASSERT_NE(look, nullptr);
    const float before = idea->transform()->position().x;
    engine->SetScreenSize(c.w, c.h);
    Frames(5);
    EXPECT_FALSE(look->isVisible()) << "out of the window's view";
    Frames(95);
    ASSERT_TRUE(idea->gameObject()->activeInHierarchy());
    EXPECT_EQ(idea->transform()->position().x < before - 1, c.walksMeanwhile);
    engine->SetScreenSize(1280, 720);
    // Back to the picture's shape it walks on left, into the hole and out of the picture: counted, and the end.
    ASSERT_TRUE(RunUntil([&] { return !gi()->requestedResultScene().empty(); }, 1000));
    EXPECT_EQ(ld()->IdeasDied, 1);
    EXPECT_EQ(ld()->IdeasActive, 0);
  }
}

TEST_F(OutOfPicture, WithoutACameraThereIsNoPictureToLeave) {
  engine->Destroy(qr::Camera::main(*engine)->gameObject());
  Frames(1);
  ASSERT_FALSE(quill::PictureWorldRect(*engine));
  IdeaBehavior* idea = PlaceIdea({3, kStand, 0}, 0);
  Play();
  Frames(300);
  EXPECT_GT(idea->transform()->position().x, 5);
  EXPECT_FALSE(idea->isDead());
}

}  // namespace
