// Line materials drawn offscreen and checked by pixel colours: the material's colour times the renderer's, dashes
// and their offset, a picture repeated along the line, even translucency at a corner, and the material in data.
#include <gtest/gtest.h>

#include "runtime/render/LineRenderer.h"
#include "runtime/render/RenderFixture.h"

using namespace qr;
using render_test::At;
using render_test::Near;
using render_test::Rgb;
using render_test::Stage;

namespace {

const Rgb kBlue{0, 0, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0};
// 720 pixels for 10 units: 72 a unit, the origin at pixel (640, 360).
int Px(float x) { return 640 + static_cast<int>(x * 72); }
int Py(float y) { return 360 - static_cast<int>(y * 72); }

LineRenderer* AddLine(Stage& s, std::vector<Vector3> points, Color color = {1, 0, 0, 1}) {
  auto* lr = s.engine->CreateObject("line")->AddComponent<LineRenderer>();
  lr->positions = std::move(points);
  lr->width = 0.5f;
  lr->color = color;
  return lr;
}

// A picture two units long and one high: its left half red, its right half green.
Asset<Sprite> RedGreen() {
  auto s = std::make_shared<Sprite>();
  s->path = "test/redgreen.svg";
  s->svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100"><rect width="100" height="100" fill="#FF0000"/><rect x="100" width="100" height="100" fill="#00FF00"/></svg>)";
  s->width = 2;
  s->height = 1;
  return Asset<Sprite>(s);
}

TEST(LineMaterial, ItsColourMultipliesTheRenderersOwn) {
  struct Case {
    Color line, material;
    Rgb expected;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, {0, 1, 0, 1}, kGreen},
      {{1, 0, 0, 1}, {1, 1, 1, 1}, kRed},
      {{1, 1, 0, 1}, {1, 0, 1, 1}, kRed},
      {{1, 0, 0, 1}, {1, 1, 1, 0.5f}, {128, 0, 127}},  // half over the blue background
      {{1, 0, 0, 0.5f}, {1, 1, 1, 0.5f}, {64, 0, 191}},
  };
  for (const Case& c : cases) {
    Stage s;
    LineRenderer* lr = AddLine(s, {{-3, 0}, {3, 0}}, c.line);
    lr->material.color = c.material;
    auto px = s.Shoot();
    EXPECT_TRUE(Near(At(px, 1280, 640, 360), c.expected, 4))
        << At(px, 1280, 640, 360).r << " " << At(px, 1280, 640, 360).g << " " << At(px, 1280, 640, 360).b;
  }
}

TEST(LineMaterial, DashesAndGapsRunFromTheFirstPoint) {
  struct Case {
    float offset;
    std::vector<std::pair<float, bool>> samples;  // world x on the line, drawn there
  };
  const Case cases[] = {
      // Dashes 1 long, gaps 1: drawn from -3 to -2, -1 to 0, 1 to 2.
      {0, {{-2.5f, true}, {-1.5f, false}, {-0.5f, true}, {0.5f, false}, {1.5f, true}, {2.5f, false}, {-3.1f, false}}},
      // Shifted half a unit along: drawn from -3 to -2.5, -1.5 to -0.5, ...
      {0.5f, {{-2.75f, true}, {-2.25f, false}, {-1.0f, true}, {-0.25f, false}, {1.0f, true}}},
  };
  for (const Case& c : cases) {
    Stage s;
    LineRenderer* lr = AddLine(s, {{-3, 0}, {3, 0}});
    lr->material.dashLength = 1;
    lr->material.gapLength = 1;
    lr->material.dashOffset = c.offset;
    auto px = s.Shoot();
    for (auto [x, drawn] : c.samples)
      EXPECT_TRUE(Near(At(px, 1280, Px(x), 360), drawn ? kRed : kBlue)) << "offset " << c.offset << ", x " << x;
  }
  // The solid line reaches half its width past its ends; a dashed one ends at them.
  Stage solid;
  AddLine(solid, {{-3, 0}, {3, 0}});
  EXPECT_TRUE(Near(At(solid.Shoot(), 1280, Px(-3.1f), 360), kRed));
}

TEST(LineMaterial, APatternTooFineForTheLineIsDrawnSolid) {
  Stage s;
  LineRenderer* lr = AddLine(s, {{-3, 0}, {3, 0}});
  lr->material.dashLength = 0.0005f;
  lr->material.gapLength = 0.0005f;
  auto px = s.Shoot();
  for (float x : {-2.5f, -0.3f, 0.0f, 1.7f}) EXPECT_TRUE(Near(At(px, 1280, Px(x), 360), kRed)) << x;
}

TEST(LineMaterial, APictureIsRepeatedAlongTheLine) {
  struct Case {
    float textureLength;
    std::vector<std::pair<float, Rgb>> samples;
  };
  const Case cases[] = {
      // Copies 2 long from the first point (-3): red from -3 to -2, green to -1, red again to 0, ...
      {2, {{-2.5f, kRed}, {-1.5f, kGreen}, {-0.5f, kRed}, {0.5f, kGreen}, {2.5f, kGreen}}},
      // Copies as long as the picture's shape makes them at the width 0.5: 1 unit each.
      {0, {{-2.75f, kRed}, {-2.25f, kGreen}, {-1.75f, kRed}, {-1.25f, kGreen}}},
  };
  for (const Case& c : cases) {
    Stage s;
    LineRenderer* lr = AddLine(s, {{-3, 0}, {3, 0}}, {1, 1, 1, 1});
    lr->material.texture = RedGreen();
    lr->material.textureLength = c.textureLength;
    auto px = s.Shoot();
    for (auto [x, colour] : c.samples) {
      const Rgb got = At(px, 1280, Px(x), 360);
      EXPECT_TRUE(Near(got, colour, 8)) << "length " << c.textureLength << ", x " << x << ": " << got.r << " " << got.g
                                        << " " << got.b;
    }
  }
}

TEST(LineMaterial, ATranslucentLineIsEvenlyTranslucentAtItsCorners) {
  Stage s;
  AddLine(s, {{-3, -1}, {0, -1}, {0, 2}}, {1, 0, 0, 0.5f});
  auto px = s.Shoot();
  const Rgb along = At(px, 1280, Px(-1.5f), Py(-1));
  const Rgb corner = At(px, 1280, Px(0), Py(-1));
  const Rgb up = At(px, 1280, Px(0), Py(0.5f));
  EXPECT_TRUE(Near(along, {128, 0, 127}, 4));
  EXPECT_TRUE(Near(corner, along, 2)) << "one layer of paint at the corner, not two";
  EXPECT_TRUE(Near(up, along, 2));
  // The mitre fills the corner's outside.
  EXPECT_TRUE(Near(At(px, 1280, Px(0.2f), Py(-1.2f)), along, 2));
}

TEST(LineMaterial, DataSetsTheMaterialAndChecksIt) {
  auto engine = testing_support::MakeEngine();
  auto def = testing_support::CompileScene(*engine, R"({"format":1,"objects":[{"name":"l","components":[
      {"type":"LineRenderer","material":{"color":"#2F3A4F4D","dashLength":0.2,"gapLength":0.1,"dashOffset":0.05}}]}]})");
  ASSERT_TRUE(def);
  ASSERT_TRUE(engine->LoadSceneNow(def));
  const LineMaterial& m = engine->Find("l")->GetComponent<LineRenderer>()->material;
  EXPECT_NEAR(m.color.a, 0x4D / 255.0f, 1e-3f);
  EXPECT_FLOAT_EQ(m.dashLength, 0.2f);
  EXPECT_FLOAT_EQ(m.gapLength, 0.1f);
  EXPECT_FLOAT_EQ(m.dashOffset, 0.05f);
  EXPECT_FALSE(m.texture);

  const auto errors = testing_support::CompileErrors(*engine, R"({"format":1,"objects":[{"name":"l","components":[
      {"type":"LineRenderer","material":{"dashLength":-1,"colour":"#FFFFFF"}}]}]})");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("dashLength"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("colour"), std::string::npos) << errors[1];
}

}  // namespace
