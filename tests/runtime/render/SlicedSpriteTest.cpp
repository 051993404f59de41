// Sliced and tiled sprites: the drawn rectangle (bounds, visibility), borders kept at their own size, tiles repeated,
// one raster per picture size however the rectangle changes, and the data that sets them up.
#include <gtest/gtest.h>

#include <fstream>

#include "runtime/render/RenderFixture.h"

using namespace qr;
using render_test::At;
using render_test::Near;
using render_test::Rgb;
using render_test::Stage;

namespace {

const Rgb kGreen{0, 255, 0};

// A picture of one world unit (72 pixels with the stage's camera) whose outer fifth on every side is red and whose
// middle is green, with that fifth as its border.
Asset<Sprite> Framed(SpriteBorder border = {0.2f, 0.2f, 0.2f, 0.2f}, Vector2 pivot = {0.5f, 0.5f}) {
  auto s = std::make_shared<Sprite>();
  s->path = "test/framed.svg";
  s->svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
           R"(<rect width="100" height="100" fill="#FF0000"/><rect x="20" y="20" width="60" height="60" fill="#00FF00"/></svg>)";
  s->border = border;
  s->pivot = pivot;
  return Asset<Sprite>(s);
}

// A tile of one unit: left half red, right half green.
Asset<Sprite> HalfAndHalf() {
  auto s = std::make_shared<Sprite>();
  s->path = "test/halves.svg";
  s->svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
           R"(<rect width="50" height="100" fill="#FF0000"/><rect x="50" width="50" height="100" fill="#00FF00"/></svg>)";
  return Asset<Sprite>(s);
}

// Runs of one colour along a row or column of the picture: (colour, length) in order; anything else is "other".
struct Run {
  char colour;  // 'r', 'g', 'b' (background), '?' otherwise
  int length;
};
// By the strongest channel, so that a pixel the rasteriser blends at a colour edge counts as one side of it.
char Classify(Rgb c) {
  if (c.r > c.g && c.r > c.b) return 'r';
  if (c.g > c.r && c.g > c.b) return 'g';
  if (c.b > c.r && c.b > c.g) return 'b';
  return '?';
}
std::vector<Run> Runs(const std::vector<uint32_t>& px, int w, int h, bool row, int at) {
  std::vector<Run> runs;
  const int n = row ? w : h;
  for (int i = 0; i < n; ++i) {
    char c = Classify(row ? At(px, w, i, at) : At(px, w, at, i));
    if (!runs.empty() && runs.back().colour == c) ++runs.back().length;
    else runs.push_back({c, 1});
  }
  return runs;
}
std::string Colours(const std::vector<Run>& runs) {
  std::string s;
  for (const Run& r : runs) s += r.colour;
  return s;
}

SpriteRenderer* Add(Stage& s, Asset<Sprite> sprite, SpriteDrawMode mode, Vector2 size, Vector3 at = {0, 0, 0}) {
  GameObject* go = s.engine->CreateObject("sliced");
  go->transform()->SetPosition(at);
  auto* sr = go->AddComponent<SpriteRenderer>();
  sr->sprite = std::move(sprite);
  sr->SetDrawMode(mode);
  sr->SetSize(size);
  return sr;
}

TEST(SlicedSprite, BoundsAreTheDrawnRectangle) {
  struct Case {
    const char* what;
    SpriteDrawMode mode;
    Vector2 size;
    Vector2 pivot;
    Vector3 scale;
    float rotation;
    Vector2 centre, extents;  // expected, world; the object stands at (1, -1)
  };
  const Case cases[] = {
      {"simple ignores size", SpriteDrawMode::Simple, {10, 3}, {0.5f, 0.5f}, {1, 1, 1}, 0, {1, -1}, {0.5f, 0.5f}},
      {"sliced", SpriteDrawMode::Sliced, {10, 3}, {0.5f, 0.5f}, {1, 1, 1}, 0, {1, -1}, {5, 1.5f}},
      {"tiled", SpriteDrawMode::Tiled, {0.5f, 9.5f}, {0.5f, 0.5f}, {1, 1, 1}, 0, {1, -1}, {0.25f, 4.75f}},
      {"unset size: the sprite's", SpriteDrawMode::Sliced, {0, 0}, {0.5f, 0.5f}, {1, 1, 1}, 0, {1, -1}, {0.5f, 0.5f}},
      {"pivot bottom left", SpriteDrawMode::Sliced, {4, 2}, {0, 0}, {1, 1, 1}, 0, {3, 0}, {2, 1}},
      {"scaled", SpriteDrawMode::Tiled, {4, 2}, {0.5f, 0.5f}, {0.5f, 2, 1}, 0, {1, -1}, {1, 2}},
      {"mirrored with a pivot", SpriteDrawMode::Sliced, {4, 2}, {0, 0}, {-1, 1, 1}, 0, {-1, 0}, {2, 1}},
      {"quarter turn", SpriteDrawMode::Sliced, {4, 2}, {0.5f, 0.5f}, {1, 1, 1}, 90, {1, -1}, {1, 2}},
  };
  for (const Case& c : cases) {
    Stage s;
    auto* sr = Add(s, Framed({0.2f, 0.2f, 0.2f, 0.2f}, c.pivot), c.mode, c.size, {1, -1, 0});
    sr->transform()->SetLocalScale(c.scale);
    sr->transform()->SetRotation(Quaternion::FromZDegrees(c.rotation));
    Bounds b = sr->bounds();
    EXPECT_NEAR(b.center.x, c.centre.x, 1e-4f) << c.what;
    EXPECT_NEAR(b.center.y, c.centre.y, 1e-4f) << c.what;
    EXPECT_NEAR(b.extents.x, c.extents.x, 1e-4f) << c.what;
    EXPECT_NEAR(b.extents.y, c.extents.y, 1e-4f) << c.what;
  }
}

// Bounds are remembered between asks; whatever moves the drawn rectangle (the object or a parent moving, turning or
// scaling, a new picture, a new size) is seen at the next ask.
TEST(SlicedSprite, BoundsFollowEveryChangeBetweenAsks) {
  Stage s;
  GameObject* parent = s.engine->CreateObject("parent");
  auto* sr = Add(s, Framed(), SpriteDrawMode::Sliced, {2, 1}, {1, 0, 0});
  sr->transform()->SetParent(parent->transform(), false);
  auto expect = [&](Vector2 centre, Vector2 extents, const char* after) {
    for (int ask = 0; ask < 2; ++ask) {
      Bounds b = sr->bounds();
      EXPECT_NEAR(b.center.x, centre.x, 1e-4f) << after;
      EXPECT_NEAR(b.center.y, centre.y, 1e-4f) << after;
      EXPECT_NEAR(b.extents.x, extents.x, 1e-4f) << after;
      EXPECT_NEAR(b.extents.y, extents.y, 1e-4f) << after;
    }
  };
  expect({1, 0}, {1, 0.5f}, "start");
  parent->transform()->SetPosition({0, 5, 0});
  expect({1, 5}, {1, 0.5f}, "the parent moved");
  parent->transform()->SetRotation(Quaternion::FromZDegrees(90));
  expect({0, 6}, {0.5f, 1}, "the parent turned");
  parent->transform()->SetRotation(Quaternion::Identity());
  parent->transform()->SetLocalScale({2, 2, 1});
  expect({2, 5}, {2, 1}, "the parent grew");
  sr->SetSize({4, 1});
  expect({2, 5}, {4, 1}, "a new size");
  sr->SetDrawMode(SpriteDrawMode::Simple);
  expect({2, 5}, {1, 1}, "simple: the picture's own size");
  auto wide = std::make_shared<Sprite>(*Framed().Get());
  wide->width = 3;
  sr->sprite = Asset<Sprite>(wide);
  expect({2, 5}, {3, 1}, "a wider picture");
  sr->transform()->SetPoseFromPhysics({-4, 0, 0}, nullptr);
  expect({-4, 0}, {3, 1}, "a pose written back by physics");
}

// 72 pixels per unit: a border of 0.2 is 14.4 pixels at every size, and the middle takes the rest.
TEST(SlicedSprite, KeepsItsBorderAtEverySize) {
  struct Case {
    Vector2 size;
    int border;  // expected pixels of red each side, either way
  };
  const Case cases[] = {{{1, 1}, 14}, {{4, 1}, 14}, {{10, 3}, 14}, {{2, 6}, 14},
                        {{0.3f, 0.3f}, 0} /* borders wider than the rectangle shrink: no green, all red */};
  for (const Case& c : cases) {
    Stage s;
    Add(s, Framed(), SpriteDrawMode::Sliced, c.size);
    auto px = s.Shoot();
    auto row = Runs(px, 1280, 720, true, 360), column = Runs(px, 1280, 720, false, 640);
    std::string what = std::to_string(c.size.x) + " x " + std::to_string(c.size.y);
    if (c.border == 0) {
      EXPECT_EQ(Colours(row), "brb") << what;
      EXPECT_NEAR(row[1].length, 0.3f * 72, 2) << what;
      continue;
    }
    ASSERT_EQ(Colours(row), "brgrb") << what;
    ASSERT_EQ(Colours(column), "brgrb") << what;
    for (int i : {1, 3}) {
      EXPECT_NEAR(row[i].length, c.border, 1) << what << ": left and right border unstretched";
      EXPECT_NEAR(column[i].length, c.border, 1) << what << ": top and bottom border unstretched";
    }
    EXPECT_NEAR(row[2].length, (c.size.x - 0.4f) * 72, 2) << what << ": the middle stretches";
    EXPECT_NEAR(column[2].length, (c.size.y - 0.4f) * 72, 2) << what;
  }
}

TEST(SlicedSprite, BordersOfTheRendererOverrideTheSpritesAndFlipMirrorsThem) {
  Stage s;
  // The picture's red frame is 0.2 wide; the renderer keeps 0.4 on the left (so 0.2 of the green shows unstretched
  // there) and none on the right (the right red edge stretches with the middle).
  auto* sr = Add(s, Framed(), SpriteDrawMode::Sliced, {6, 1});
  sr->SetBorder({0.4f, 0.2f, 0, 0.2f});
  auto row = Runs(s.Shoot(), 1280, 720, true, 360);
  ASSERT_EQ(Colours(row), "brgrb");
  // The middle is the picture's 0.4 .. 1: two thirds green, a third red, stretched over 5.6 units (403 pixels,
  // about 9 per texel of the picture, so an edge texel moves a boundary by up to that).
  EXPECT_NEAR(row[1].length, 14, 1);
  EXPECT_NEAR(row[2].length, 14 + 403 * 2 / 3.0, 10) << "the kept green, then the stretched middle";
  EXPECT_NEAR(row[3].length, 403 / 3.0, 10) << "the right edge stretched with the middle";

  sr->flipX = true;
  auto flipped = Runs(s.Shoot(), 1280, 720, true, 360);
  ASSERT_EQ(Colours(flipped), "brgrb");
  EXPECT_NEAR(flipped[3].length, 14, 1) << "mirrored: the kept border is on the right now";
  EXPECT_NEAR(flipped[1].length, row[3].length, 10);

  sr->SetBorder({});
  auto own = Runs(s.Shoot(), 1280, 720, true, 360);
  ASSERT_EQ(Colours(own), "brgrb");
  EXPECT_NEAR(own[1].length, 14, 1) << "an empty border goes back to the sprite's own";
  EXPECT_NEAR(own[3].length, 14, 1);
}

TEST(SlicedSprite, TiledRepeatsThePictureAtItsOwnSize) {
  struct Case {
    float width;
    std::string colours;  // along the middle row
    int lastLength;       // of the last red or green run, pixels
  };
  const Case cases[] = {
      {3, "brgrgrgb", 36},  // three whole tiles
      {3.5f, "brgrgrgrb", 36},  // and the red half of a fourth
      {3.25f, "brgrgrgrb", 18},  // and a quarter of one: half of its red
      {1, "brgb", 36},
  };
  for (const Case& c : cases) {
    Stage s;
    Add(s, HalfAndHalf(), SpriteDrawMode::Tiled, {c.width, 1});
    auto row = Runs(s.Shoot(), 1280, 720, true, 360);
    EXPECT_EQ(Colours(row), c.colours) << c.width;
    if (Colours(row) != c.colours) continue;
    for (size_t i = 1; i + 2 < row.size(); ++i) EXPECT_NEAR(row[i].length, 36, 1) << c.width << ": run " << i;
    EXPECT_NEAR(row[row.size() - 2].length, c.lastLength, 1) << c.width;
  }
  // Tiled from the bottom left: a tile 1.5 high shows one whole row and the lower half of the next.
  Stage s;
  Add(s, Framed({0, 0, 0, 0}), SpriteDrawMode::Tiled, {1, 1.5f});
  auto column = Runs(s.Shoot(), 1280, 720, false, 640);
  // Top to bottom: the cut tile's lower half (green 0.3, red 0.2), then a whole one (red 0.2, green 0.6, red 0.2);
  // edges at fractions of a pixel land a pixel or two either way.
  ASSERT_EQ(Colours(column), "bgrgrb");
  EXPECT_NEAR(column[1].length, 0.3f * 72, 2);
  EXPECT_NEAR(column[2].length, 0.4f * 72, 2);
  EXPECT_NEAR(column[3].length, 0.6f * 72, 2);
  EXPECT_NEAR(column[4].length, 0.2f * 72, 2);
}

TEST(SlicedSprite, TiledKeepsTheBorderAndRepeatsTheMiddle) {
  Stage s;
  // Framed: border 0.2, middle 0.6 green. Drawn 2.2 wide: 0.2 + 1.8 of middle (three whole middles) + 0.2.
  Add(s, Framed(), SpriteDrawMode::Tiled, {2.2f, 1});
  auto row = Runs(s.Shoot(), 1280, 720, true, 360);
  ASSERT_EQ(Colours(row), "brgrb") << "the middles repeat green into green";
  EXPECT_NEAR(row[1].length, 14, 1);
  EXPECT_NEAR(row[2].length, 1.8f * 72, 2);
}

TEST(SlicedSprite, OneRasterPerPictureSizeWhateverTheRectangle) {
  Stage s;
  auto sprite = Framed();
  auto* a = Add(s, sprite, SpriteDrawMode::Sliced, {3, 1}, {-3, 0, 0});
  auto* b = Add(s, sprite, SpriteDrawMode::Tiled, {2, 2}, {3, 0, 0});
  s.engine->SetScreenSize(640, 360);
  OffscreenRenderBackend out(640, 360);
  for (float w : {3.0f, 3.5f, 4.0f, 5.25f}) {
    a->SetSize({w, 1});
    b->SetSize({2, w});
    RenderSystem::Of(*s.engine)->Render(out);
  }
  EXPECT_EQ(out.cachedTextures(), 1u) << "the picture is rasterised at its own size, not the rectangle's";
  a->transform()->SetLocalScale({2, 2, 1});
  RenderSystem::Of(*s.engine)->Render(out);
  EXPECT_EQ(out.cachedTextures(), 2u) << "a scaled object needs the picture at its new size";
}

TEST(SlicedSprite, TintAppliesAndDoesNotLeakBetweenSimpleAndSlicedDraws) {
  Stage s;
  auto sprite = Framed();
  // Same picture and raster size: the simple one tinted, the sliced one not; then the other way round.
  auto* simple = Add(s, sprite, SpriteDrawMode::Simple, {}, {-3, 0, 0});
  auto* sliced = Add(s, sprite, SpriteDrawMode::Sliced, {1, 1}, {3, 0, 0});
  simple->color = {0, 0, 0, 1};
  auto px = s.Shoot();
  EXPECT_TRUE(Near(At(px, 1280, 640 + 216, 360), kGreen)) << "the sliced one keeps its own colours";
  EXPECT_TRUE(Near(At(px, 1280, 640 - 216, 360), {0, 0, 0}));
  simple->color = Color::White();
  sliced->color = {1, 1, 1, 0.5f};
  px = s.Shoot();
  Rgb half = At(px, 1280, 640 + 216, 360);
  EXPECT_NEAR(half.g, 128, 4) << "half transparent green over blue";
  EXPECT_NEAR(half.b, 127, 4);
  EXPECT_TRUE(Near(At(px, 1280, 640 - 216, 360), kGreen));
}

TEST(SlicedSprite, VisibleWhenOnlyItsRectangleReachesTheView) {
  Stage s;
  // The object stands 12 units right of the view's edge (8.9), but its rectangle reaches 6 units back into it.
  auto* sr = Add(s, Framed(), SpriteDrawMode::Sliced, {30, 1}, {21, 0, 0});
  s.engine->Frame();
  EXPECT_TRUE(sr->isVisible());
  auto row = Runs(s.Shoot(), 1280, 720, true, 360);
  ASSERT_EQ(Colours(row).substr(0, 3), "brg") << "its left end drawn 6 units right of the centre";
  EXPECT_EQ(row[0].length, 640 + 6 * 72);
  EXPECT_NEAR(row[1].length, 14, 1);
  sr->SetSize({10, 1});
  s.engine->Frame();
  EXPECT_FALSE(sr->isVisible());
}

TEST(SlicedSprite, DataSetsModeSizeAndBorderOrSaysWhatIsWrong) {
  auto engine = testing_support::MakeEngine();
  auto def = testing_support::CompileScene(*engine, R"({"format":1,"objects":[{"name":"p","components":[
      {"type":"SpriteRenderer","sprite":{"asset":"sprites/elements/platform.svg"},"drawMode":"Tiled","size":[3,0.5],
       "border":[0.1,0.1,0.1,0.2]}]}]})");
  ASSERT_TRUE(def);
  ASSERT_TRUE(engine->LoadSceneNow(def));
  auto* sr = engine->Find("p")->GetComponent<SpriteRenderer>();
  EXPECT_EQ(sr->drawMode(), SpriteDrawMode::Tiled);
  EXPECT_EQ(sr->size(), (Vector2{3, 0.5f}));
  EXPECT_EQ(sr->border(), (SpriteBorder{0.1f, 0.1f, 0.1f, 0.2f}));

  struct Case {
    const char* component;
    const char* error;
  };
  const Case cases[] = {
      {R"("drawMode":"Stretched")", "drawMode: expected one of the SpriteDrawMode values (Simple, Sliced, Tiled)"},
      {R"("size":[3,-1])", "size[1]: expected a number greater than 0"},
      {R"("border":[0.1,0.1,0.1])", "border: expected "},
      {R"("border":[0.1,-0.1,0.1,0.1])", "border[1]: expected a number from 0"},
  };
  for (const Case& c : cases) {
    auto errors = testing_support::CompileErrors(
        *engine, std::string(R"({"format":1,"objects":[{"components":[{"type":"SpriteRenderer",)") + c.component +
                     "}]}]}");
    ASSERT_EQ(errors.size(), 1u) << c.component;
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
  }
}

TEST(SlicedSprite, SvgFilesCarryTheirBorder) {
  auto dir = testing_support::TempDir("svgborder");
  std::filesystem::create_directories(dir / "sprites");
  std::filesystem::copy_file(testing_support::DataDir() / "project.json", dir / "project.json");
  struct Case {
    const char* border;
    SpriteBorder expected;
    bool loads;
  };
  const Case cases[] = {
      {"18 14 18 26", {0.18f, 0.14f, 0.18f, 0.26f}, true},
      {"0 0 0 0", {}, true},
      {"60 0 60 0", {}, false},  // wider than the picture
      {"1 2 3", {}, false},
      {"1 -2 3 4", {}, false},
  };
  auto engine = testing_support::MakeEngine(dir);
  int n = 0;
  for (const Case& c : cases) {
    std::string file = "b" + std::to_string(n++) + ".svg";
    {
      std::ofstream(dir / "sprites" / file)
          << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50" data-border=")" << c.border
          << R"("><rect width="100" height="50"/></svg>)";
    }
    std::vector<std::string> errors;
    auto sp = engine->assets().Load<Sprite>("sprites/" + file, errors);
    EXPECT_EQ(static_cast<bool>(sp), c.loads) << c.border;
    if (sp) {
      EXPECT_NEAR(sp->border.left, c.expected.left, 1e-6f);
      EXPECT_NEAR(sp->border.bottom, c.expected.bottom, 1e-6f);
      EXPECT_NEAR(sp->border.right, c.expected.right, 1e-6f);
      EXPECT_NEAR(sp->border.top, c.expected.top, 1e-6f);
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find("data-border must be four numbers"), std::string::npos) << errors[0];
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
