// Gestures from replays: pointer positions in world units, turned into pixels through the main camera when they
// are delivered, so one replay places the same tools in any window; and the run report's tool keys.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "placement/ToolWorld.h"
#include "runtime/Replay.h"
#include "runtime/render/Camera.h"

using tool_test::ToolWorld;

namespace {

TEST(ReplayWorldUnits, ParseAndWriteBack) {
  const std::string text =
      "quillory-replay 1\n12 down world 2.5 -3.5\n13 move world -1 0.25\n14 up world 2.5 -3.5 1\n15 down 640 360\n";
  qr::Replay r;
  std::vector<std::string> errors;
  ASSERT_TRUE(qr::Replay::Parse(text, "w.replay", r, errors));
  ASSERT_EQ(r.events.size(), 4u);
  EXPECT_TRUE(r.events[0].worldUnits);
  EXPECT_FLOAT_EQ(r.events[0].position.x, 2.5f);
  EXPECT_FLOAT_EQ(r.events[1].position.y, 0.25f);
  EXPECT_EQ(r.events[2].button, 1);
  EXPECT_FALSE(r.events[3].worldUnits);
  qr::Replay again;
  ASSERT_TRUE(qr::Replay::Parse(r.Serialize(), "again", again, errors));
  EXPECT_EQ(again.Serialize(), r.Serialize());
  EXPECT_NE(r.Serialize().find("12 down world 2.5 -3.5"), std::string::npos);

  std::vector<std::string> bad;
  EXPECT_FALSE(qr::Replay::Parse("quillory-replay 1\n5 down world 1\n", "x", r, bad));
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0], "x:2: expected \"down world X Y\" in world units");
}

// The same gestures, given in world units, in three windows: the ladder stands in the same place and the report
// says the same.
class WorldUnitReplay : public ToolWorld, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    screenW = GetParam().first;
    screenH = GetParam().second;
    ToolWorld::SetUp();
  }
};

TEST_P(WorldUnitReplay, PlacesTheSameInEveryWindow) {
  ASSERT_EQ(engine->screenWidth(), GetParam().first);
  // Tool button 0 is at pixel (66, 58) of the 1280 x 720 picture: in world units, from the picture's corner.
  const qr::Rect pic = *qr::Camera::MainWorldRect(*engine);
  const qr::Vector2 button{pic.x + 66.0f / 1280.0f * pic.width, pic.y + 58.0f / 720.0f * pic.height};
  const std::string text = "quillory-replay 1\n"
                           "0 down world " + std::to_string(button.x) + " " + std::to_string(button.y) + "\n"
                           "2 move world " + std::to_string(button.x + 0.6f) + " " + std::to_string(button.y + 0.6f) + "\n"
                           "4 move world -1.5 -3.5\n6 up world -1.5 -3.5\n"
                           "10 down world -4.5 -3.5\n12 move world -4.4 -3.5\n14 up world -4.4 -3.5\n";
  qr::Replay r;
  std::vector<std::string> errors;
  ASSERT_TRUE(qr::Replay::Parse(text, "gestures", r, errors));
  const long long start = engine->time().FrameCount();
  for (qr::InputEvent e : r.events) {
    e.frame += start;
    engine->input().Push(e);
  }
  Frames(20);
  auto ladders = engine->FindObjectsOfType<quill::LadderBehavior>();
  ASSERT_EQ(ladders.size(), 1u);
  EXPECT_FLOAT_EQ(ladders[0]->transform()->position().x, -0.5f);
  EXPECT_FLOAT_EQ(ladders[0]->transform()->position().y, -2.5f);
  const nlohmann::json report = engine->BuildReport();
  EXPECT_EQ(report["toolsPlaced"], nlohmann::json::parse("[1,0,0,0]"));
  EXPECT_EQ(report["placementsRefused"], 0) << "the press at -4.5 was on no button: nothing was taken";
  EXPECT_EQ(report["toolsRemoved"], 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, WorldUnitReplay,
                         ::testing::Values(std::pair{1280, 720}, std::pair{1024, 768}, std::pair{2340, 1080}));

}  // namespace
