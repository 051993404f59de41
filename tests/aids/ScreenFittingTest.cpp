// Fitting the picture to the screen: the 16:9 viewport of FixedAspectRatio in screens of every shape and after
// resizes, pointer input mapped through it, visibility judged against the picture, PositionAccordingScreenWidth,
// the shipped scenes' cameras, and the command line's screen size and screenshots.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "aids/FixedAspectRatio.h"
#include "aids/PositionAccordingScreenWidth.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Sprite.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/PointerEventData.h"
#include "runtime/render/Camera.h"
#include "runtime/render/RenderFixture.h"
#include "runtime/render/SpriteRenderer.h"
#include "support/TestSupport.h"

namespace {
namespace fs = std::filesystem;
using quill::FixedAspectRatio;
using quill::PositionAccordingScreenWidth;

constexpr float k169 = 16.0f / 9.0f;

// The viewports of the screens every test here runs through: the 16:9 one, a wide phone, 4:3, and portrait.
struct Screen {
  const char* what;
  int w, h;
  qr::Rect viewport;  // fractions of the screen, from the bottom left
};
const Screen kScreens[] = {
    {"16:9", 1920, 1080, {0, 0, 1, 1}},
    {"wide phone", 2340, 1080, {0.0897436f, 0, 0.8205128f, 1}},
    {"4:3", 1024, 768, {0, 0.125f, 1, 0.75f}},
    {"portrait", 1080, 1920, {0, 0.3417969f, 1, 0.3164062f}},
};

void ExpectRect(qr::Rect got, qr::Rect want, float tol, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.width, want.width, tol) << what;
  EXPECT_NEAR(got.height, want.height, tol) << what;
}

// The picture of a camera of orthographic size 5.5 at the origin.
const qr::Rect kPicture{-5.5f * k169, -5.5f, 11 * k169, 11};

std::unique_ptr<qr::Engine> EngineWith(const std::string& sceneJson, int w = 1280, int h = 720) {
  auto engine = testing_support::MakeEngine();
  engine->SetScreenSize(w, h);
  EXPECT_TRUE(engine->LoadSceneNow(testing_support::CompileScene(*engine, sceneJson)));
  return engine;
}

const char* kCameraScene = R"({"format":1,"objects":[
  {"id":"cam","name":"Main Camera","position":[0,0,-10],
   "components":[{"type":"Camera","orthographicSize":5.5},{"type":"FixedAspectRatio"}]}]})";

// ---- the viewport ----

TEST(FixedAspectRatio, ViewportOfEachScreen) {
  for (const Screen& s : kScreens) ExpectRect(FixedAspectRatio::ViewportFor(s.w, s.h), s.viewport, 1e-6f, s.what);
  // Exactly 16:9 at any size is the whole screen, bit for bit (the ratio of 1280 / 720 rounds to the constant).
  EXPECT_EQ(FixedAspectRatio::ViewportFor(1280, 720), (qr::Rect{0, 0, 1, 1}));
  EXPECT_EQ(FixedAspectRatio::ViewportFor(1920, 1080), (qr::Rect{0, 0, 1, 1}));
  // A window without area (minimised) keeps a usable viewport rather than dividing by zero.
  EXPECT_EQ(FixedAspectRatio::ViewportFor(0, 0), (qr::Rect{0, 0, 1, 1}));
  EXPECT_EQ(FixedAspectRatio::ViewportFor(800, 0), (qr::Rect{0, 0, 1, 1}));
}

TEST(FixedAspectRatio, RefitsTheCameraOnEveryResize) {
  auto engine = EngineWith(kCameraScene);
  engine->Frame();
  qr::Camera* cam = qr::Camera::main(*engine);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->rect, (qr::Rect{0, 0, 1, 1}));
  // Round the table twice, so that every shape follows every other one.
  for (int round = 0; round < 2; ++round) {
    for (const Screen& s : kScreens) {
      engine->SetScreenSize(s.w, s.h);
      ExpectRect(cam->rect, s.viewport, 1e-6f, s.what);
      // The viewport in pixels has the picture's shape, and the picture in the world is the same in every window.
      qr::Rect px = cam->pixelRect();
      EXPECT_NEAR(px.width / px.height, k169, 1e-3) << s.what;
      EXPECT_EQ(cam->WorldRect(), kPicture) << s.what;
    }
  }
  // A 16:10 laptop and odd sizes, whose viewport in pixels is 16:9 only up to the last bit: the picture in the
  // world is still exactly the same.
  for (auto [w, h] : {std::pair{1440, 900}, std::pair{1365, 767}, std::pair{1001, 1000}}) {
    engine->SetScreenSize(w, h);
    EXPECT_EQ(cam->WorldRect(), kPicture) << w << "x" << h;
  }
  // The pixels of the worked examples.
  engine->SetScreenSize(1024, 768);
  ExpectRect(cam->pixelRect(), {0, 96, 1024, 576}, 1e-3f, "4:3 in pixels");
  engine->SetScreenSize(2340, 1080);
  ExpectRect(cam->pixelRect(), {210, 0, 1920, 1080}, 1e-2f, "wide in pixels");
}

TEST(FixedAspectRatio, SwitchedOffItStopsFollowingAndCatchesUpWhenBack) {
  auto engine = EngineWith(kCameraScene, 1024, 768);
  engine->Frame();
  qr::Camera* cam = qr::Camera::main(*engine);
  auto* fit = cam->GetComponent<FixedAspectRatio>();
  ASSERT_NE(fit, nullptr);
  ExpectRect(cam->rect, kScreens[2].viewport, 1e-6f, "fitted at start");
  fit->SetEnabled(false);
  engine->SetScreenSize(2340, 1080);
  ExpectRect(cam->rect, kScreens[2].viewport, 1e-6f, "off: left as it was");
  fit->SetEnabled(true);
  ExpectRect(cam->rect, kScreens[1].viewport, 1e-6f, "back on: fitted to the screen it finds");
}

TEST(FixedAspectRatio, LeavesNoListenerBehindAndNeedsACamera) {
  auto engine = testing_support::MakeEngine();
  const int before = engine->screenSizeChanged.ListenerCount();
  ASSERT_TRUE(engine->LoadSceneNow(testing_support::CompileScene(*engine, kCameraScene)));
  engine->Frame();
  EXPECT_EQ(engine->screenSizeChanged.ListenerCount(), before + 1);
  // The next scene takes the camera away: a resize then must reach no destroyed component.
  ASSERT_TRUE(engine->LoadSceneNow(testing_support::CompileScene(
      *engine, R"({"format":1,"objects":[{"id":"x","components":[{"type":"FixedAspectRatio"}]}]})")));
  engine->Frame();
  engine->SetScreenSize(1024, 768);  // the one without a camera does nothing, and nothing crashes
  engine->Frame();
  EXPECT_EQ(qr::Camera::main(*engine), nullptr);
  ASSERT_TRUE(engine->LoadSceneNow(testing_support::CompileScene(*engine, R"({"format":1,"objects":[]})")));
  EXPECT_EQ(engine->screenSizeChanged.ListenerCount(), before);
}

// ---- pointer input through the viewport ----

// Notes the pointer-downs it gets and the world point they carried. Unregistered, so it counts as handling every
// pointer call.
class DownRecorder : public qr::Component {
 public:
  std::string name;
  std::vector<std::string>* log = nullptr;
  qr::Vector3 world;
  void OnPointerDown(qr::PointerEventData& e) override {
    log->push_back(name);
    world = e.worldPosition;
  }
};

// A fitted camera; boxes at the centre and at (8, -4) (inside 16:9, outside a 4:3 crop of the same height); boxes
// just beyond every side of the picture, where the bars of the windows below would map; and an overlay HUD with a
// button 20 units in from the top-left corner of its 1280 x 720 canvas.
const char* kPointerScene = R"({"format":1,"objects":[
  {"id":"cam","name":"Main Camera","position":[0,0,-10],
   "components":[{"type":"Camera","orthographicSize":5.5},{"type":"FixedAspectRatio"}]},
  {"id":"centre","name":"centre","components":[{"type":"BoxCollider2D","size":[1,1]}]},
  {"id":"corner","name":"corner","position":[8,-4],"components":[{"type":"BoxCollider2D","size":[1,1]}]},
  {"id":"left","name":"left","position":[-12,0],"components":[{"type":"BoxCollider2D","size":[4,2]}]},
  {"id":"right","name":"right","position":[12,0],"components":[{"type":"BoxCollider2D","size":[4,2]}]},
  {"id":"top","name":"top","position":[0,9],"components":[{"type":"BoxCollider2D","size":[2,6]}]},
  {"id":"bottom","name":"bottom","position":[0,-9],"components":[{"type":"BoxCollider2D","size":[2,6]}]},
  {"id":"hud","components":[{"type":"Canvas","renderMode":"ScreenSpaceOverlay"},{"type":"RectTransform"},
                            {"type":"GraphicRaycaster"}],
   "children":[
    {"id":"button","name":"button","components":[
      {"type":"RectTransform","anchorMin":[0,1],"anchorMax":[0,1],"pivot":[0,1],"anchoredPosition":[20,-20],
       "sizeDelta":[160,80]},
      {"type":"Image"}]}]}
]})";

TEST(ScreenFitting, PointerHitsMapThroughThePicture) {
  struct Click {
    int w, h;   // the window, resized to before the click
    int x, y;   // window pixel, origin top left
    const char* hit;  // the object that gets the down; "" for none
    std::optional<qr::Vector2> world;  // the world point it carries, where it matters
  };
  const Click clicks[] = {
      {1920, 1080, 960, 540, "centre", qr::Vector2{0, 0}},
      {1920, 1080, 1745, 933, "corner", qr::Vector2{7.995f, -4.003f}},
      {1920, 1080, 100, 60, "button", std::nullopt},
      // The same window point is a bar once the window is wider; the boxes beyond the picture are not hit.
      {2340, 1080, 100, 60, "", std::nullopt},
      {2340, 1080, 100, 540, "", std::nullopt},
      {2340, 1080, 2200, 540, "", std::nullopt},
      {2340, 1080, 300, 60, "button", std::nullopt},
      {2340, 1080, 1170, 540, "centre", qr::Vector2{0, 0}},
      {2340, 1080, 1955, 933, "corner", qr::Vector2{7.995f, -4.003f}},
      {1024, 768, 512, 40, "", std::nullopt},
      {1024, 768, 512, 740, "", std::nullopt},
      {1024, 768, 40, 40, "", std::nullopt},
      {1024, 768, 40, 136, "button", std::nullopt},
      {1024, 768, 512, 384, "centre", qr::Vector2{0, 0}},
      {1024, 768, 931, 594, "corner", qr::Vector2{8.002f, -4.010f}},
      {1080, 1920, 540, 300, "", std::nullopt},
      {1080, 1920, 540, 960, "centre", qr::Vector2{0, 0}},
      {1080, 1920, 982, 1181, "corner", qr::Vector2{8.003f, -4.002f}},
  };
  auto engine = EngineWith(kPointerScene, 1920, 1080);
  std::vector<std::string> log;
  for (const char* name : {"centre", "corner", "left", "right", "top", "bottom", "button"}) {
    auto* r = engine->Find(name)->AddComponent<DownRecorder>();
    r->name = name;
    r->log = &log;
  }
  engine->Frame();
  for (const Click& c : clicks) {
    std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.x) + "," +
                       std::to_string(c.y);
    engine->SetScreenSize(c.w, c.h);
    log.clear();
    for (auto type : {qr::InputEvent::Type::PointerMove, qr::InputEvent::Type::PointerDown,
                      qr::InputEvent::Type::PointerUp}) {
      qr::InputEvent e;
      e.type = type;
      e.frame = engine->time().FrameCount();
      e.position = {static_cast<float>(c.x), static_cast<float>(c.y)};
      engine->input().Push(e);
    }
    engine->Frame();
    if (std::string(c.hit).empty()) {
      EXPECT_TRUE(log.empty()) << what << ": " << (log.empty() ? "" : log[0]) << " was hit in a bar";
      continue;
    }
    ASSERT_EQ(log.size(), 1u) << what;
    EXPECT_EQ(log[0], c.hit) << what;
    if (c.world) {
      qr::Vector3 w = engine->Find(c.hit)->GetComponent<DownRecorder>()->world;
      EXPECT_NEAR(w.x, c.world->x, 0.01) << what;
      EXPECT_NEAR(w.y, c.world->y, 0.01) << what;
    }
  }
}

// ---- visibility ----

// Counts the visibility calls its object receives.
class VisibilityProbe : public qr::Component {
 public:
  int invisible = 0;
  void OnBecameInvisible() override { ++invisible; }
};

TEST(ScreenFitting, VisibilityIsJudgedAgainstThePicture) {
  // Small squares at x = +-9 (in the 16:9 picture, half-width 9.78; beyond a 4:3 view's 7.33) and one at 11.
  auto engine = EngineWith(kCameraScene, 1920, 1080);
  struct Thing {
    float x;
    bool seen;
    qr::SpriteRenderer* sr = nullptr;
    VisibilityProbe* probe = nullptr;
  };
  Thing things[] = {{-9, true}, {9, true}, {11, false}};
  for (Thing& t : things) {
    qr::GameObject* go = engine->CreateObject("thing");
    go->transform()->SetPosition({t.x, 0, 0});
    t.sr = go->AddComponent<qr::SpriteRenderer>();
    t.sr->sprite = render_test::Square(0.2f);
    t.probe = go->AddComponent<VisibilityProbe>();
  }
  for (int round = 0; round < 2; ++round) {
    for (const Screen& s : kScreens) {
      engine->SetScreenSize(s.w, s.h);
      engine->Frame();
      for (const Thing& t : things) EXPECT_EQ(t.sr->isVisible(), t.seen) << s.what << ", x " << t.x;
    }
  }
  EXPECT_EQ(things[0].probe->invisible, 0) << "no window switched the idea-like thing off";
  EXPECT_EQ(things[1].probe->invisible, 0);
}

TEST(ScreenFitting, ALevelPlaysTheSameInEveryLandscapeWindow) {
  // Level1's solution steps through the tutorial (in world units) and presses play at (1000, 64) of a 1280 x 720
  // screen. In another window the same spot of the
  // picture is the picture's origin plus the point scaled by the picture's width / 1280; the rest of the run must
  // be the same to the byte, as nothing the rules decide may depend on the window.
  struct Window {
    int w, h;
    float x0, y0, scale;  // the picture's top-left corner in window pixels, and its scale
  };
  const Window windows[] = {{1280, 720, 0, 0, 1}, {1024, 768, 0, 96, 0.8f}, {2340, 1080, 210, 0, 1.5f},
                            {1280, 1000, 0, 140, 1}};
  const fs::path dir = testing_support::TempDir("fit-replay");
  setenv("QUILLORY_DATA_HOME", dir.c_str(), 1);
  std::string first;
  for (const Window& w : windows) {
    const fs::path file = dir / ("Level1-" + std::to_string(w.w) + "x" + std::to_string(w.h) + ".replay");
    const int x = static_cast<int>(std::lround(w.x0 + 1000 * w.scale));
    const int y = static_cast<int>(std::lround(w.y0 + 64 * w.scale));
    std::ofstream(file) << "quillory-replay 1\nscreen " << w.w << " " << w.h << "\nseed 20261223\nscene Level1\n"
                        << "40 down world -1.56 -1.86\n41 up world -1.56 -1.86\n42 down world -1.56 -1.86\n"
                        << "43 up world -1.56 -1.86\n44 down world -1.56 -1.86\n45 up world -1.56 -1.86\n"
                        << "60 down " << x << " " << y << "\n61 up " << x << " " << y << "\n";
    std::string out, err;
    ASSERT_EQ(testing_support::RunQuillory("--headless --max-steps 20000 --replay '" + file.string() + "' --report",
                                           &out, &err),
              0)
        << w.w << "x" << w.h << ": " << err;
    const nlohmann::json report = nlohmann::json::parse(out);
    EXPECT_EQ(report["ideasSpawned"], 6) << w.w << "x" << w.h << ": play was pressed";
    if (first.empty()) first = out;
    EXPECT_EQ(out, first) << w.w << "x" << w.h;
  }
  fs::remove_all(dir);
}

// ---- pinned to the picture's left edge ----

std::string PinScene(bool pinnedFirst, bool fitted, float cameraX = 0) {
  const std::string cam = R"({"id":"cam","name":"Main Camera","position":[)" + std::to_string(cameraX) +
                          R"(,0,-10],"components":[{"type":"Camera","orthographicSize":5.5})" +
                          (fitted ? R"(,{"type":"FixedAspectRatio"})" : "") + "]}";
  const std::string pin =
      R"({"id":"pin","name":"pin","position":[3,2,5],"components":[{"type":"PositionAccordingScreenWidth"}]})";
  return R"({"format":1,"objects":[)" + (pinnedFirst ? pin + "," + cam : cam + "," + pin) + "]}";
}

TEST(PositionAccordingScreenWidth, StandsAtThePicturesLeftEdgeWhateverTheWindow) {
  for (bool pinnedFirst : {false, true}) {
    for (const Screen& s : kScreens) {
      std::string what = std::string(s.what) + (pinnedFirst ? ", listed before the camera" : "");
      auto engine = EngineWith(PinScene(pinnedFirst, true, 2), s.w, s.h);
      engine->Frame();
      qr::Vector3 at = engine->Find("pin")->transform()->position();
      EXPECT_FLOAT_EQ(at.x, 2 + kPicture.x) << what;
      EXPECT_FLOAT_EQ(at.y, 2) << what << ": its own height is kept";
      EXPECT_FLOAT_EQ(at.z, 0) << what;
      ASSERT_TRUE(PositionAccordingScreenWidth::LeftEdge(*engine));
      EXPECT_FLOAT_EQ(*PositionAccordingScreenWidth::LeftEdge(*engine), qr::Camera::MainWorldRect(*engine)->x);
    }
  }
}

TEST(PositionAccordingScreenWidth, FollowsTheEdgeOfAnUnfittedViewAndLeavesAMovedObjectAlone) {
  auto engine = EngineWith(PinScene(false, false), 1024, 768);
  engine->Frame();
  qr::Transform* pin = engine->Find("pin")->transform();
  EXPECT_NEAR(pin->position().x, -5.5f * 4 / 3, 1e-4) << "the 4:3 view's edge";
  engine->SetScreenSize(1280, 720);
  EXPECT_NEAR(pin->position().x, kPicture.x, 1e-4) << "the edge moved with the window";

  // With a fitted camera the edge stays put through resizes, so code that moves the object keeps its place.
  auto fitted = EngineWith(PinScene(false, true), 1024, 768);
  fitted->Frame();
  qr::Transform* p2 = fitted->Find("pin")->transform();
  p2->SetPosition({-4, 1, 0});
  fitted->SetScreenSize(2340, 1080);
  fitted->Frame();
  EXPECT_EQ(p2->position(), (qr::Vector3{-4, 1, 0}));
}

TEST(PositionAccordingScreenWidth, WithoutACameraStaysWhereItIs) {
  auto engine = EngineWith(R"({"format":1,"objects":[{"id":"pin","name":"pin","position":[3,2,5],
                                "components":[{"type":"PositionAccordingScreenWidth"}]}]})");
  engine->Frame();
  engine->SetScreenSize(1024, 768);
  EXPECT_EQ(engine->Find("pin")->transform()->position(), (qr::Vector3{3, 2, 5}));
}

// ---- the shipped scenes and the command line ----

TEST(ScreenFitting, EveryShippedSceneFitsItsMainCamera) {
  auto probe = testing_support::MakeEngine();
  const auto files = probe->assets().FilesOf("scenes", ".json");
  ASSERT_FALSE(files.empty());
  for (const std::string& rel : files) {
    const std::string name = fs::path(rel).stem().string();
    auto engine = testing_support::MakeEngine();
    engine->SetScreenSize(1024, 768);
    ASSERT_TRUE(engine->LoadSceneNow(name)) << name;
    engine->Frame();
    qr::Camera* cam = qr::Camera::main(*engine);
    ASSERT_NE(cam, nullptr) << name;
    EXPECT_NE(cam->GetComponent<FixedAspectRatio>(), nullptr) << name << ": the camera has no FixedAspectRatio";
    ExpectRect(cam->rect, kScreens[2].viewport, 1e-6f, name);
    EXPECT_NEAR(cam->WorldRect().width / cam->WorldRect().height, k169, 1e-6) << name;
  }
}

TEST(ScreenFitting, ShippedScreensKeepTheirShapeAndTheirButtonsOverThePicture) {
  // In every window the menus' full-canvas backgrounds keep their picture's own shape (no oval sun), and every
  // button of the menus, the HUD and the result screen lies inside the picture, never over a bar.
  for (const char* scene : {"MainMenu", "Level1", "Level1Result"}) {
    for (const Screen& s : kScreens) {
      const std::string what = std::string(scene) + " in " + s.what;
      auto engine = testing_support::MakeEngine();
      engine->SetScreenSize(s.w, s.h);
      ASSERT_TRUE(engine->LoadSceneNow(scene)) << what;
      engine->Frame();
      auto* cs = qr::CanvasSystem::Of(*engine);
      cs->Layout();
      const qr::Rect picture = qr::Camera::main(*engine)->pixelRect();
      int buttons = 0;
      for (qr::Button* b : engine->FindObjectsOfType<qr::Button>()) {
        const qr::Rect r = b->GetComponent<qr::RectTransform>()->screenRect();
        ++buttons;
        EXPECT_TRUE(r.x >= picture.x - 0.5f && r.y >= picture.y - 0.5f &&
                    r.x + r.width <= picture.x + picture.width + 0.5f &&
                    r.y + r.height <= picture.y + picture.height + 0.5f)
            << what << ": " << b->gameObject()->name() << " at " << r.x << "," << r.y << " " << r.width << "x"
            << r.height;
      }
      EXPECT_GT(buttons, 0) << what;
      if (qr::GameObject* bg = engine->Find("Background")) {
        const qr::Rect r = bg->GetComponent<qr::RectTransform>()->screenRect();
        const qr::Sprite* sprite = bg->GetComponent<qr::Image>()->sprite.Get();
        ASSERT_NE(sprite, nullptr) << what;
        EXPECT_NEAR((r.width / r.height) / (sprite->width / sprite->height), 1, 1e-3) << what << ": stretched";
      }
    }
  }
}

// Reads a PNG back as 0xRRGGBB pixels.
bool ReadPng(const fs::path& file, int& w, int& h, std::vector<uint32_t>& px) {
  SDL_Surface* img = IMG_Load(file.string().c_str());
  if (!img) return false;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(img);
  if (!argb) return false;
  w = argb->w;
  h = argb->h;
  px.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    std::memcpy(&px[static_cast<size_t>(y) * static_cast<size_t>(w)],
                static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * static_cast<size_t>(argb->pitch),
                static_cast<size_t>(w) * 4);
  SDL_FreeSurface(argb);
  return true;
}

TEST(ScreenFitting, HeadlessScreenshotsKeepTheirSizeAndShowTheBars) {
  struct Case {
    const char* size;  // --size, or none for the default
    int w, h;
    std::vector<std::pair<int, int>> bars;     // window pixels that must be black
    std::vector<std::pair<int, int>> picture;  // and pixels of the level's sky
  };
  const Case cases[] = {
      {nullptr, 1280, 720, {}, {{640, 2}, {2, 200}, {1277, 200}}},
      {"1024x768", 1024, 768, {{512, 10}, {512, 90}, {512, 680}, {10, 760}}, {{512, 100}, {512, 300}}},
      {"2340x1080", 2340, 1080, {{10, 540}, {205, 100}, {2135, 100}, {2330, 1000}}, {{1170, 300}, {1000, 100}}},
      {"1080x1920", 1080, 1920, {{540, 100}, {540, 650}, {540, 1270}}, {{540, 700}}},
  };
  const fs::path dir = testing_support::TempDir("fit-shot");
  setenv("QUILLORY_DATA_HOME", dir.c_str(), 1);
  for (const Case& c : cases) {
    const std::string what = c.size ? c.size : "default size";
    const fs::path file = dir / (what + ".png");
    std::string out, err;
    std::string args = "--headless --scene Level1 --steps 3 --screenshot '" + file.string() + "'";
    if (c.size) args += std::string(" --size ") + c.size;
    ASSERT_EQ(testing_support::RunQuillory(args, &out, &err), 0) << what << ": " << err;
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(ReadPng(file, w, h, px)) << what;
    EXPECT_EQ(w, c.w) << what;
    EXPECT_EQ(h, c.h) << what;
    auto at = [&](std::pair<int, int> p) { return px[static_cast<size_t>(p.second) * w + p.first] & 0xFFFFFF; };
    for (auto p : c.bars) EXPECT_EQ(at(p), 0u) << what << ": bar at " << p.first << "," << p.second;
    for (auto p : c.picture) EXPECT_NE(at(p), 0u) << what << ": picture at " << p.first << "," << p.second;
  }
  fs::remove_all(dir);
}

}  // namespace
