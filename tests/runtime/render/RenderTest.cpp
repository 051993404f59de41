// Offscreen drawing checked by pixel colours, camera conversions, sorting, visibility notifications and the
// data errors of the drawing components.
#include <gtest/gtest.h>

#include <fstream>

#include <SDL_image.h>

#include "runtime/render/RenderFixture.h"
#include "runtime/RuntimeModules.h"
#include "runtime/render/LineRenderer.h"
#include "runtime/render/TextMetrics.h"

using namespace qr;
using render_test::At;
using render_test::Near;
using render_test::Rgb;
using render_test::Stage;

namespace {

// Blue is the background that Stage gives its camera; black is what stays where no viewport draws.
const Rgb kBlue{0, 0, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlack{0, 0, 0};

TEST(Render, SpriteLandsWhereTheCameraMapsIt) {
  Stage s;
  s.AddSprite("green", {2, 1}, {0, 1, 0, 1});
  auto px = s.Shoot();
  // 720 pixels for 10 units: 72 per unit; (2, 1) is 144 right of and 72 above the centre.
  EXPECT_TRUE(Near(At(px, 1280, 784, 288), kGreen));
  // 33 rather than 36 keeps the probe three pixels inside the corner, away from edge smoothing.
  EXPECT_TRUE(Near(At(px, 1280, 784 + 33, 288 - 33), kGreen)) << "a 72-pixel square reaches 36 from its centre";
  EXPECT_TRUE(Near(At(px, 1280, 784 + 40, 288), kBlue)) << "beyond its edge is the background";
  EXPECT_TRUE(Near(At(px, 1280, 640, 360), kBlue));
}

TEST(Render, TintAlphaBlendsOverWhatIsBelow) {
  Stage s;
  s.AddSprite("half red", {0, 0}, {1, 0, 0, 0.5f});
  auto px = s.Shoot();
  Rgb c = At(px, 1280, 640, 360);
  // Half of the red tint gives 255 * 0.5, about 128, and the blue background keeps the other half,
  // about 127.
  EXPECT_NEAR(c.r, 128, 3);
  EXPECT_NEAR(c.b, 127, 3);
}

TEST(Render, SortingLayerThenOrderDecideWhatIsOnTop) {
  struct Case {
    const char* what;
    const char* redLayer;
    int redOrder;
    const char* greenLayer;
    int greenOrder;
    Rgb top;
  };
  const Case cases[] = {
      {"higher order on top", "Default", 1, "Default", 0, kRed},
      {"lower order below", "Default", -1, "Default", 0, kGreen},
      {"a later layer beats any order", "GameInfoLayer", -100, "Default", 100, kRed},
      {"equal keys: the later one on top", "Default", 0, "Default", 0, kGreen},
  };
  for (const Case& c : cases) {
    // A new stage for each case, with red created before green every time; that order is what
    // makes green the later one when layer and order are equal.
    Stage s;
    auto* red = s.AddSprite("red", {0, 0}, {1, 0, 0, 1});
    red->SetSortingLayerName(c.redLayer);
    red->sortingOrder = c.redOrder;
    // Half a unit is 36 pixels: red covers columns 604 to 676 and green 640 to 712, so they share
    // 640 to 676 and the probe at 658 is in the middle of that strip.
    auto* green = s.AddSprite("green", {0.5f, 0}, {0, 1, 0, 1});
    green->SetSortingLayerName(c.greenLayer);
    green->sortingOrder = c.greenOrder;
    auto px = s.Shoot();
    // x = 640 + 0.25 * 72 lies inside both squares.
    EXPECT_TRUE(Near(At(px, 1280, 658, 360), c.top)) << c.what;
  }
}

TEST(Render, CameraViewportLetterboxesAndKeepsTheHeight) {
  Stage s;
  // In 1280 pixels the viewport runs from column 160 to 1120. The probes at 50 and 1230 fall in
  // the bars, and the one at 170 is ten pixels inside the left edge.
  s.camera->rect = {0.125f, 0, 0.75f, 1};  // a 4:3 picture inside 16:9
  s.AddSprite("green", {0, 0}, {0, 1, 0, 1});
  auto px = s.Shoot();
  EXPECT_TRUE(Near(At(px, 1280, 50, 360), kBlack)) << "left bar";
  EXPECT_TRUE(Near(At(px, 1280, 1230, 360), kBlack)) << "right bar";
  EXPECT_TRUE(Near(At(px, 1280, 170, 360), kBlue)) << "inside the viewport";
  EXPECT_TRUE(Near(At(px, 1280, 640, 360), kGreen)) << "the viewport's centre is the camera's";
  EXPECT_TRUE(Near(At(px, 1280, 640 + 33, 360), kGreen)) << "still 72 pixels per unit: the height decides";
}

TEST(Render, LineRendererDrawsItsWidth) {
  Stage s;
  auto* lr = s.engine->CreateObject("line")->AddComponent<LineRenderer>();
  lr->positions = {{-3, -2}, {3, -2}};
  lr->width = 0.5f;  // 36 pixels
  lr->color = {1, 0, 0, 1};
  auto px = s.Shoot();
  // World y = -2 is 2 * 72 = 144 rows below the centre, because rows count downwards. The line
  // covers 18 rows on either side, so an offset of 15 is still red and one of 22 is past the edge.
  int y = 360 + 144;
  EXPECT_TRUE(Near(At(px, 1280, 640, y), kRed));
  EXPECT_TRUE(Near(At(px, 1280, 640, y + 15), kRed));
  EXPECT_TRUE(Near(At(px, 1280, 640, y + 22), kBlue));
  // The left point is at 640 - 216 = 424. Even with half a width added the line stops at 406, and
  // the probe at 394 is beyond that.
  EXPECT_TRUE(Near(At(px, 1280, 640 - 3 * 72 - 30, y), kBlue)) << "ends at its last point plus half the width";
}

// The drawn width is width x widthMultiplier: grid lines authored once are thinned or thickened by code.
TEST(Render, LineWidthMultiplierScalesWhatIsDrawnAndItsBounds) {
  struct Case {
    float width, multiplier;
    int pixels;  // expected thickness, 72 pixels per unit
  };
  // For example 0.5 * 0.25 * 72 = 9 pixels. A multiplier of zero or below draws nothing and leaves
  // bounds of no height, not a line of mirrored width.
  const Case cases[] = {{0.5f, 1, 36}, {0.5f, 2, 72}, {0.5f, 0.25f, 9}, {1, 0.5f, 36}, {0.5f, 0, 0}, {0.5f, -1, 0}};
  for (const Case& c : cases) {
    Stage s;
    auto* lr = s.engine->CreateObject("line")->AddComponent<LineRenderer>();
    lr->positions = {{-3, 0}, {3, 0}};
    lr->width = c.width;
    lr->SetWidthMultiplier(c.multiplier);
    lr->color = {1, 0, 0, 1};
    auto px = s.Shoot();
    int red = 0;
    // Counts the red rows in the middle column, which gives the thickness directly; the tolerance
    // of one allows for a blended edge row.
    for (int y = 0; y < 720; ++y) red += Near(At(px, 1280, 640, y), kRed) ? 1 : 0;
    EXPECT_NEAR(red, c.pixels, 1) << c.width << " x " << c.multiplier;
    // Extents are half sizes, hence the last division by 2: 36 pixels are 0.5 units thick and give
    // an extent of 0.25.
    EXPECT_NEAR(lr->bounds().extents.y, c.pixels / 72.0f / 2, 1e-3f) << c.width << " x " << c.multiplier;
  }
  // Data sets it as a field and binds it as an operation.
  auto engine = testing_support::MakeEngine();
  auto def = testing_support::CompileScene(*engine, R"({"format":1,"objects":[{"name":"l","components":[
      {"type":"LineRenderer","width":0.2,"widthMultiplier":3}]}]})");
  ASSERT_TRUE(def);
  ASSERT_TRUE(engine->LoadSceneNow(def));
  auto* lr = engine->Find("l")->GetComponent<LineRenderer>();
  // 0.2 * 3, both read from the scene data and not set through SetWidthMultiplier.
  EXPECT_FLOAT_EQ(lr->drawnWidth(), 0.6f);
  const TypeInfo* type = lr->type();
  ASSERT_TRUE(type);
  EXPECT_TRUE(type->FindOperation("SetWidthMultiplier"));
}

TEST(Render, ScreenAndWorldPointsConvertBothWays) {
  struct Case {
    Rect viewport;
    Vector3 cameraAt;
    Vector3 screen;
    Vector3 world;
  };
  // Screen points start at the bottom left, and their z is the distance in front of the camera: 10
  // from a camera at z = -10 lands on world z = 0. In the last case the viewport starts at 0.125 *
  // 1280 = 160 and is 960 by 720, so its left edge is 5 * 4 / 3, about 6.67 units, from the
  // centre.
  const Case cases[] = {
      {{0, 0, 1, 1}, {0, 0, -10}, {640, 360, 10}, {0, 0, 0}},
      {{0, 0, 1, 1}, {0, 0, -10}, {0, 0, 10}, {-5 * 16.0f / 9.0f, -5, 0}},
      {{0, 0, 1, 1}, {3, 1, -10}, {1280, 720, 10}, {3 + 5 * 16.0f / 9.0f, 6, 0}},
      {{0.125f, 0, 0.75f, 1}, {0, 0, -10}, {160, 0, 10}, {-5 * 4.0f / 3.0f, -5, 0}},
  };
  for (const Case& c : cases) {
    // No screen size is set here, so the cases count on the engine starting at 1280 by 720.
    Stage s;
    s.camera->rect = c.viewport;
    s.camera->transform()->SetPosition(c.cameraAt);
    Vector3 w = s.camera->ScreenToWorldPoint(c.screen);
    EXPECT_NEAR(w.x, c.world.x, 1e-3);
    EXPECT_NEAR(w.y, c.world.y, 1e-3);
    EXPECT_NEAR(w.z, c.world.z, 1e-3);
    Vector3 back = s.camera->WorldToScreenPoint(w);
    EXPECT_NEAR(back.x, c.screen.x, 1e-2);
    EXPECT_NEAR(back.y, c.screen.y, 1e-2);
  }
  // Window rows count from the top and screen points from the bottom, so y becomes 720 - 700 = 20.
  EXPECT_EQ(Camera::FromWindow({10, 700}, 720), (Vector2{10, 20}));
}

TEST(Render, ScreenSizeChangesAreAnnouncedOnceEach) {
  Stage s;
  std::vector<std::pair<int, int>> seen;
  int id = s.engine->screenSizeChanged.AddListener([&](int w, int h) { seen.push_back({w, h}); });
  // Neither this call nor the repeated 1024 by 768 below may reach the listener; only a real
  // change does, even if just one side differs.
  s.engine->SetScreenSize(1280, 720);  // the size it already has
  s.engine->SetScreenSize(1024, 768);
  s.engine->SetScreenSize(1024, 768);
  s.engine->SetScreenSize(1024, 600);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1024, 768}, {1024, 600}}));
  EXPECT_EQ(s.engine->screenWidth(), 1024);
  EXPECT_EQ(s.engine->screenHeight(), 600);
  // The listener holds a reference to the local list, which is destroyed before the stage, so it
  // is taken off while both still exist.
  s.engine->screenSizeChanged.RemoveListener(id);
}

TEST(Render, AFixedAspectKeepsTheWorldRectangleInEveryWindow) {
  Stage s;
  s.camera->orthographicSize = 5.5f;
  s.camera->transform()->SetPosition({1, 2, -10});
  s.camera->SetAspect(16.0f / 9.0f);
  // Twice the half-height 5.5 gives 11, and 11 * 16 / 9 is about 19.56 wide, centred on (1, 2).
  // The comparison below has no tolerance, so these expressions must round to the same floats as
  // the camera's own.
  const Rect picture{1 - 5.5f * (16.0f / 9.0f), 2 - 5.5f, 11 * (16.0f / 9.0f), 11};
  // Wide, square-ish and upright windows, since with a fixed aspect the window's shape must not
  // reach the world rectangle.
  const std::pair<int, int> screens[] = {{1280, 720}, {1920, 1080}, {2340, 1080},
                                         {1024, 768}, {1080, 1920}, {333, 777}};
  for (auto [w, h] : screens) {
    s.engine->SetScreenSize(w, h);
    EXPECT_EQ(s.camera->WorldRect(), picture) << w << "x" << h << ": the same to the last bit";
    // Stops the test here if there is no rectangle, because the next line dereferences the result.
    ASSERT_TRUE(Camera::MainWorldRect(*s.engine));
    EXPECT_EQ(*Camera::MainWorldRect(*s.engine), picture);
  }
  // Without the fixed aspect the view follows the viewport's shape again.
  s.camera->ResetAspect();
  s.engine->SetScreenSize(1024, 768);
  // 1024 / 768 is 4 / 3, so the height of 11 units now comes with a width of about 14.67.
  EXPECT_NEAR(s.camera->WorldRect().width, 11 * 4.0f / 3.0f, 1e-4);
  EXPECT_NEAR(s.camera->aspect(), 4.0f / 3.0f, 1e-6);
  s.camera->SetEnabled(false);
  EXPECT_FALSE(Camera::MainWorldRect(*s.engine)) << "no main camera, no picture";
}

TEST(Render, ViewportEdgesAreThePixelsDrawnAndHit) {
  // Edges at 100.5 and 900 (exact in binary): the clip rounds them to columns 101 and 900, and the hit test on
  // pixel centres agrees, column by column. Rows: the viewport keeps 72 .. 503 of 576 from the top.
  Stage s;
  // The left edge is 201 / 2048 * 1024 = 100.5, and adding the width of 799.5 gives 900.
  // Vertically 0.125 * 576 = 72 rows are left out at both top and bottom.
  s.camera->rect = {201.0f / 2048, 0.125f, 1599.0f / 2048, 0.75f};
  auto px = s.Shoot(1024, 576);
  struct Case {
    int x, y;  // window pixel, origin top left
    bool inside;
  };
  // Pairs of neighbouring pixels on either side of each of the four edges, so an error of a single
  // column or row shows.
  const Case cases[] = {
      {100, 288, false}, {101, 288, true}, {899, 288, true}, {900, 288, false},
      {500, 71, false},  {500, 72, true},  {500, 503, true}, {500, 504, false},
  };
  for (const Case& c : cases) {
    Rgb drawn = At(px, 1024, c.x, c.y);
    EXPECT_TRUE(Near(drawn, c.inside ? kBlue : kBlack)) << c.x << "," << c.y << " drawn " << drawn.r << " " << drawn.b;
    // Pixels are read by rows from the top, but the hit test wants a bottom-left origin, so
    // FromWindow flips with the height of 576: row 503 becomes 73.
    EXPECT_EQ(s.camera->ViewportContains(Camera::FromWindow({static_cast<float>(c.x), static_cast<float>(c.y)}, 576)),
              c.inside)
        << c.x << "," << c.y;
  }
}

TEST(Render, MainCameraIsTheFirstActiveOne) {
  Stage s;
  EXPECT_EQ(Camera::main(*s.engine), s.camera);
  s.camera->SetEnabled(false);
  // The stage has no other camera, so the answer is null and not the disabled one.
  EXPECT_EQ(Camera::main(*s.engine), nullptr);
}

// Counts the visibility calls its object receives.
class VisibilityProbe : public Component {
 public:
  // Kept in call order, so a test can check the whole sequence and not just the number of calls.
  std::vector<std::string> calls;
  void OnBecameVisible() override { calls.push_back("visible"); }
  void OnBecameInvisible() override { calls.push_back("invisible"); }
};

TEST(Render, VisibilityFollowsEveryCameraHeadless) {
  Stage s;
  auto* sr = s.AddSprite("thing", {0, 0}, {1, 1, 1, 1});
  // The probe has to sit on the sprite's own object, as that is where the calls arrive.
  auto* probe = sr->gameObject()->AddComponent<VisibilityProbe>();
  // Nothing is rendered in this test; Frame alone has to bring visibility up to date.
  s.engine->Frame();
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"visible"}));
  s.engine->Frame();
  EXPECT_EQ(probe->calls.size(), 1u) << "no repeat while nothing changes";

  sr->transform()->SetPosition({20, 0, 0});  // beyond 8.9 units of half-width
  s.engine->Frame();
  EXPECT_EQ(probe->calls.back(), "invisible");

  // A second camera looking there makes it visible again.
  GameObject* cam2 = s.engine->CreateObject("Camera2");
  cam2->transform()->SetPosition({20, 0, -10});
  cam2->AddComponent<Camera>();
  s.engine->Frame();
  EXPECT_EQ(probe->calls.back(), "visible");

  // The second camera still looks at the sprite, so this shows that switching the renderer off is
  // enough to report it invisible.
  sr->SetEnabled(false);
  s.engine->Frame();
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"visible", "invisible", "visible", "invisible"}));
  EXPECT_FALSE(sr->isVisible());

  // Just at the edge counts as seen: half a unit of sprite overlapping the view's border.
  sr->SetEnabled(true);
  // The half-width is about 8.889, so the centre is at 9.379 and the square's left edge at 8.879,
  // only 0.01 inside the view.
  sr->transform()->SetPosition({5 * 16.0f / 9.0f + 0.49f, 0, 0});
  // This camera would see the sprite from x = 20 as well, so it is switched off to leave the first
  // one to decide.
  cam2->SetActive(false);
  s.engine->Frame();
  EXPECT_TRUE(sr->isVisible());
}

TEST(Render, ScreenshotWritesAPngOfTheAskedSize) {
  Stage s;
  s.AddSprite("green", {0, 0}, {0, 1, 0, 1});
  auto dir = testing_support::TempDir("shot");
  std::string file = (dir / "out.png").string(), error;
  ASSERT_TRUE(SaveScreenshot(*s.engine, file, 640, 360, error)) << error;
  // Decoding the file again checks that it is a readable picture of the right size, which the
  // return value alone would not show.
  SDL_Surface* img = IMG_Load(file.c_str());
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->w, 640);
  EXPECT_EQ(img->h, 360);
  SDL_FreeSurface(img);
  // The folders in this path do not exist, so the call has to return false and give its reason in
  // the error text.
  EXPECT_FALSE(SaveScreenshot(*s.engine, (dir / "no/such/dir/x.png").string(), 64, 64, error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

TEST(Render, SpriteRastersAreReusedAcrossFrames) {
  Stage s;
  for (int i = 0; i < 5; ++i) s.AddSprite("sq", {i - 2.0f, 0}, {1, 1, 1, 1});
  s.engine->SetScreenSize(320, 180);
  // One backend serves all three frames because the cache being counted belongs to it; a new one
  // for each frame would hide whether anything is reused.
  OffscreenRenderBackend out(320, 180);
  for (int i = 0; i < 3; ++i) RenderSystem::Of(*s.engine)->Render(out);
  // One sprite asset per renderer here, each at one size: five rasters however many frames are drawn.
  EXPECT_EQ(out.cachedTextures(), 5u);
}

TEST(Render, BadDrawingDataIsOneErrorLineEach) {
  auto engine = testing_support::MakeEngine();
  struct Case {
    const char* json;
    const char* error;
  };
  // An expected line holds the source name, the path to the bad value and the reason. The whole
  // string is compared, so a change of wording in the engine has to be made here too.
  const Case cases[] = {
      {R"({"format":1,"objects":[{"components":[{"type":"SpriteRenderer","sortingLayerName":"Top"}]}]})",
       "<test>: $.objects[0].components[0].sortingLayerName: unknown sorting layer \"Top\" (project.json has Default, GameInfoLayer)"},
      {R"({"format":1,"objects":[{"components":[{"type":"SpriteRenderer","sprite":{"asset":"sprites/nothing.svg"}}]}]})",
       "<test>: $.objects[0].components[0].sprite: the reference points nowhere: no asset file \"sprites/nothing.svg\" in the data folder"},
      {R"({"format":1,"objects":[{"components":[{"type":"Camera","rect":{"x":0,"w":1}}]}]})",
       "<test>: $.objects[0].components[0].rect.w: unknown field of Rect"},
  };
  for (const Case& c : cases) {
    auto errors = testing_support::CompileErrors(*engine, c.json);
    // Checks for exactly one message, and ends the test before the first element of an empty list
    // could be read.
    ASSERT_EQ(errors.size(), 1u) << c.json;
    EXPECT_EQ(errors[0], c.error);
  }
}

TEST(Render, SvgFilesGiveTheirSizePivotOrAClearError) {
  auto dir = testing_support::TempDir("svg");
  std::filesystem::create_directories(dir / "sprites");
  // The engine below runs over this temporary folder, so it is given the shipped project file.
  std::filesystem::copy_file(testing_support::DataDir() / "project.json", dir / "project.json");
  struct Case {
    const char* file;
    const char* text;
    float width, height, pivotY;
    const char* error;  // empty: loads
  };
  // The first file has no scale or pivot of its own: 200 by 50 at 100 per unit is 2 by 0.5, with
  // the pivot in the middle. The second takes its size from the viewBox, 60 / 120 by 120 / 120,
  // and puts its pivot on the bottom edge.
  const Case cases[] = {
      {"a.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="50"><rect width="200" height="50"/></svg>)",
       2, 0.5f, 0.5f, ""},
      {"b.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 60 120" data-pixels-per-unit="120" data-pivot="0.5 0"><rect width="60" height="120"/></svg>)",
       0.5f, 1, 0, ""},
      {"c.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="6" height="1"/></svg>)", 0, 0, 0,
       "sprites/c.svg: the <svg> element needs a width and height (or a viewBox)"},
      {"d.svg", R"(<svg width="10" height="10" data-pixels-per-unit="zero"></svg>)", 0, 0, 0,
       "sprites/d.svg: data-pixels-per-unit must be a positive number, got \"zero\""},
      {"e.svg", "just text", 0, 0, 0, "sprites/e.svg: not an SVG file (no <svg> element)"},
  };
  auto engine = testing_support::MakeEngine(dir);
  for (const Case& c : cases) {
    {
      // The stream is a temporary that closes at the end of this statement, so the text is on disk
      // before the sprite is loaded.
      std::ofstream(dir / "sprites" / c.file) << c.text;
    }
    // New for each file, so the count below covers this load only.
    std::vector<std::string> errors;
    auto sp = engine->assets().Load<Sprite>(std::string("sprites/") + c.file, errors);
    if (std::string(c.error).empty()) {
      ASSERT_TRUE(sp) << c.file << ": " << (errors.empty() ? "" : errors[0]);
      EXPECT_FLOAT_EQ(sp->width, c.width) << c.file;
      EXPECT_FLOAT_EQ(sp->height, c.height) << c.file;
      EXPECT_FLOAT_EQ(sp->pivot.y, c.pivotY) << c.file;
    } else {
      EXPECT_FALSE(sp) << c.file;
      ASSERT_EQ(errors.size(), 1u) << c.file;
      EXPECT_EQ(errors[0], c.error);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(Render, EveryShippedSpriteLoads) {
  auto engine = testing_support::MakeEngine();
  int n = 0;
  for (const std::string& rel : engine->assets().FilesOf("sprites", ".svg")) {
    ++n;
    std::vector<std::string> errors;
    EXPECT_TRUE(engine->assets().LoadAs(typeid(Sprite), rel, errors)) << rel << ": " << (errors.empty() ? "" : errors[0]);
  }
  // With no files found the loop would check nothing and the test would still pass.
  EXPECT_GT(n, 0);
}

}  // namespace

// Fonts are closed past a few open sizes; one closed and opened again draws and measures as before.
TEST(Render, TextIsTheSameAfterItsFontWasClosedAndOpenedAgain) {
  const std::filesystem::path data = QUILLORY_TEST_DATA_DIR;
  auto draw = [&](int size) {
    // A new backend for each call, so its own textures cannot carry over from one drawing to the
    // next.
    OffscreenRenderBackend out(320, 80);
    out.SetDataFolder(data);
    DrawList list;
    DrawText t;
    t.text = "Bright ideas";
    t.fontSize = size;
    t.color = Color::White();
    list.texts.push_back(t);
    DrawCommand c;
    c.kind = DrawCommand::Kind::Text;
    c.w = 320, c.h = 80;
    // An index into the list's texts, pointing at the one entry added above.
    c.text = 0;
    list.commands.push_back(c);
    out.Draw(list);
    std::vector<uint32_t> px;
    EXPECT_TRUE(out.ReadPixels(px));
    return px;
  };
  const std::vector<uint32_t> first = draw(23);
  const float width = TextMetrics::Width(data, "Bright ideas", 23, false);
  // A width of zero would make the comparison at the end prove nothing.
  ASSERT_GT(width, 0);
  // Thirty other sizes, 30 to 59, are drawn to push size 23 out of the open fonts.
  for (int size = 30; size < 60; ++size) draw(size);
  // Compared pixel for pixel without tolerance, since a font opened again must give the very same
  // drawing.
  EXPECT_EQ(draw(23), first);
  EXPECT_EQ(TextMetrics::Width(data, "Bright ideas", 23, false), width);
}
