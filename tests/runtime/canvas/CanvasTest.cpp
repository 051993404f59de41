// Rectangle layout, canvas scaling and sorting, and what the canvas draws (pixels of an offscreen render).
#include <gtest/gtest.h>

#include "runtime/render/RenderFixture.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/CanvasGroup.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/GraphicRaycaster.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/Text.h"
#include "runtime/render/TextMetrics.h"

using namespace qr;
using render_test::At;
using render_test::Near;
using render_test::Rgb;
using render_test::Stage;

namespace {

struct UiStage : Stage {
  Canvas* canvas;
  UiStage() {
    GameObject* go = engine->CreateObject("Canvas");
    go->AddComponent<RectTransform>();
    canvas = go->AddComponent<Canvas>();
  }
  RectTransform* Element(const char* name, Vector2 aMin, Vector2 aMax, Vector2 pivot, Vector2 pos, Vector2 size,
                         Transform* parent = nullptr) {
    GameObject* go = engine->CreateObject(name, parent ? parent : canvas->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = aMin;
    rt->anchorMax = aMax;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
  }
};

TEST(CanvasLayout, AnchorsPivotsAndScaleGiveTheScreenRectangle) {
  struct Case {
    const char* what;
    int screenW, screenH;
    Vector2 aMin, aMax, pivot, pos, size;
    Rect expected;  // screen pixels, origin bottom left
  };
  const Case cases[] = {
      {"centred box", 1280, 720, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {540, 310, 200, 100}},
      {"top-left corner", 1280, 720, {0, 1}, {0, 1}, {0, 1}, {20, -10}, {100, 50}, {20, 660, 100, 50}},
      {"stretched with margins", 1280, 720, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10, 1240, 700}},
      {"bottom bar", 1280, 720, {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 80}, {0, 5, 1280, 80}},
      {"twice the reference: twice the pixels", 2560, 1440, {0, 1}, {0, 1}, {0, 1}, {20, -10}, {100, 50},
       {40, 1320, 200, 100}},
      {"wider screen, matched halfway", 2560, 720, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100},
       {1280 - 70.7107f, 360 - 70.7107f, 141.421f, 141.421f}},
  };
  for (const Case& c : cases) {
    UiStage s;
    auto* rt = s.Element("e", c.aMin, c.aMax, c.pivot, c.pos, c.size);
    CanvasSystem::Of(*s.engine)->Layout(c.screenW, c.screenH);
    Rect r = rt->screenRect();
    EXPECT_NEAR(r.x, c.expected.x, 0.05) << c.what;
    EXPECT_NEAR(r.y, c.expected.y, 0.05) << c.what;
    EXPECT_NEAR(r.width, c.expected.width, 0.05) << c.what;
    EXPECT_NEAR(r.height, c.expected.height, 0.05) << c.what;
  }
}

TEST(CanvasLayout, ChildrenFollowTheirParentAndCodeMovesStick) {
  UiStage s;
  auto* parent = s.Element("panel", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 200});
  auto* child = s.Element("child", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}, parent->transform());
  auto* cs = CanvasSystem::Of(*s.engine);
  cs->Layout(1280, 720);
  EXPECT_EQ(child->screenRect(), (Rect{440, 240, 50, 50}));
  // World positions of UI objects are screen pixels of the pivot.
  EXPECT_EQ(Vector2(child->transform()->position()), (Vector2{490, 290}));

  // Code drags the child 30 pixels right (an icon following the pointer): the layout keeps it there.
  child->transform()->SetPosition(child->transform()->position() + Vector3{30, 0, 0});
  cs->Layout(1280, 720);
  EXPECT_EQ(child->screenRect(), (Rect{470, 240, 50, 50}));
  EXPECT_EQ(child->anchoredPosition, (Vector2{20, -10}));

  // Scaling the parent's Transform scales the child's rectangle with it, about the parent's pivot.
  parent->transform()->SetLocalScale({2, 2, 1});
  cs->Layout(1280, 720);
  EXPECT_EQ(child->screenRect(), (Rect{100 + 2 * 370, 100 + 2 * 140, 100, 100}));
}

TEST(CanvasLayout, OffsetsEditTheSameRectangle) {
  UiStage s;
  auto* rt = s.Element("e", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  rt->SetOffsetMin({10, 20});
  rt->SetOffsetMax({-30, -40});
  CanvasSystem::Of(*s.engine)->Layout(1280, 720);
  EXPECT_EQ(rt->screenRect(), (Rect{10, 20, 1280 - 40, 720 - 60}));
  EXPECT_EQ(rt->offsetMin(), (Vector2{10, 20}));
  EXPECT_EQ(rt->offsetMax(), (Vector2{-30, -40}));
}

// A letterboxed main camera: a 4:3 window with bars above and below, a wide one with bars at the sides. The
// viewports are the 16:9 pictures of those windows.
struct Letterbox {
  const char* what;
  int w, h;
  Rect viewport;
  int barX, barY;  // a window pixel (top-left origin) in a bar
};
const Letterbox kLetterboxes[] = {
    {"4:3", 1024, 768, {0, 0.125f, 1, 0.75f}, 512, 40},
    {"wide", 2340, 1080, {210.0f / 2340, 0, 1920.0f / 2340, 1}, 100, 540},
};

TEST(CanvasLayout, ScreenCanvasesLayOutInsideThePictureAtItsReferenceSize) {
  // A box 20 units in from the top-right corner of a 1280 x 720 canvas. In the 4:3 window the picture is
  // 1024 x 576 from y 96 (scale 0.8); in the wide one 1920 x 1080 from x 210 (scale 1.5).
  const Rect expected[] = {{1024 - 16 - 80, 672 - 16 - 40, 80, 40}, {2130 - 30 - 150, 1080 - 30 - 75, 150, 75}};
  for (RenderMode mode : {RenderMode::ScreenSpaceCamera, RenderMode::ScreenSpaceOverlay}) {
    for (size_t i = 0; i < std::size(kLetterboxes); ++i) {
      const Letterbox& lb = kLetterboxes[i];
      UiStage s;
      s.camera->rect = lb.viewport;
      s.canvas->renderMode = mode;
      auto* rt = s.Element("box", {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {100, 50});
      CanvasSystem::Of(*s.engine)->Layout(lb.w, lb.h);
      Rect r = rt->screenRect();
      const char* m = mode == RenderMode::ScreenSpaceOverlay ? "overlay" : "camera";
      EXPECT_NEAR(r.x, expected[i].x, 0.05) << lb.what << " " << m;
      EXPECT_NEAR(r.y, expected[i].y, 0.05) << lb.what << " " << m;
      EXPECT_NEAR(r.width, expected[i].width, 0.05) << lb.what << " " << m;
      EXPECT_NEAR(r.height, expected[i].height, 0.05) << lb.what << " " << m;
    }
  }
}

TEST(CanvasDrawing, NothingDrawsIntoTheBarsAndNothingThereTakesHits) {
  // An image that reaches 300 canvas units past every side of its canvas: drawn and hit only over the picture.
  for (RenderMode mode : {RenderMode::ScreenSpaceCamera, RenderMode::ScreenSpaceOverlay}) {
    for (const Letterbox& lb : kLetterboxes) {
      const char* m = mode == RenderMode::ScreenSpaceOverlay ? "overlay" : "camera";
      UiStage s;
      s.camera->rect = lb.viewport;
      s.canvas->renderMode = mode;
      s.canvas->gameObject()->AddComponent<GraphicRaycaster>();
      auto* img =
          s.Element("big", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {600, 600})->gameObject()->AddComponent<Image>();
      img->color = {1, 0, 0, 1};
      auto px = s.Shoot(lb.w, lb.h);
      EXPECT_TRUE(Near(At(px, lb.w, lb.barX, lb.barY), Rgb{0, 0, 0})) << lb.what << " " << m << ": the bar stays black";
      EXPECT_TRUE(Near(At(px, lb.w, lb.w / 2, lb.h / 2), Rgb{255, 0, 0})) << lb.what << " " << m;
      auto* cs = CanvasSystem::Of(*s.engine);
      const float barY = static_cast<float>(lb.h - lb.barY);
      EXPECT_EQ(cs->Raycast({static_cast<float>(lb.barX), barY}), nullptr) << lb.what << " " << m;
      EXPECT_EQ(cs->Raycast({lb.w * 0.5f, lb.h * 0.5f}), img) << lb.what << " " << m;
    }
  }
}

TEST(CanvasDrawing, ImagesSortWithTheSceneByLayerAndOrder) {
  UiStage s;
  s.AddSprite("sprite", {0, 0}, {1, 0, 0, 1}, 5);
  auto* img = s.Element("img", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40})
                  ->gameObject()
                  ->AddComponent<Image>();
  img->color = {0, 1, 0, 1};
  auto px = s.Shoot();
  EXPECT_TRUE(Near(At(px, 1280, 640, 360), Rgb{255, 0, 0})) << "the sprite's order 5 is above the canvas's 0";
  s.canvas->sortingLayer = {"GameInfoLayer", 1};
  px = s.Shoot();
  EXPECT_TRUE(Near(At(px, 1280, 640, 360), Rgb{0, 255, 0})) << "a later layer lifts the canvas above";
  s.canvas->renderMode = RenderMode::ScreenSpaceOverlay;
  s.canvas->sortingLayer = {"Default", 0};
  px = s.Shoot();
  EXPECT_TRUE(Near(At(px, 1280, 640, 360), Rgb{0, 255, 0})) << "an overlay is above every camera";
}

TEST(CanvasDrawing, FilledImagesShowTheirPart) {
  struct Case {
    FillMethod method;
    int origin;
    float amount;
    int x, y;  // a pixel (top-left origin) and whether it is filled
    bool filled;
  };
  // A 200 x 200 box centred on the screen: x 540..740, y 260..460 from the top.
  const Case cases[] = {
      {FillMethod::Horizontal, 0, 0.25f, 560, 360, true},  {FillMethod::Horizontal, 0, 0.25f, 620, 360, false},
      {FillMethod::Horizontal, 1, 0.25f, 720, 360, true},  {FillMethod::Horizontal, 1, 0.25f, 560, 360, false},
      {FillMethod::Vertical, 0, 0.5f, 640, 440, true},     {FillMethod::Vertical, 0, 0.5f, 640, 280, false},
      {FillMethod::Vertical, 1, 0.5f, 640, 280, true},     {FillMethod::Radial360, 0, 0.25f, 700, 300, true},
      {FillMethod::Radial360, 0, 0.25f, 580, 300, false},  {FillMethod::Radial360, 0, 0.75f, 580, 420, true},
      {FillMethod::Radial360, 0, 0.75f, 580, 300, false},
  };
  for (const Case& c : cases) {
    UiStage s;
    s.canvas->renderMode = RenderMode::ScreenSpaceOverlay;
    auto* img = s.Element("img", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200})
                    ->gameObject()
                    ->AddComponent<Image>();
    img->sprite = render_test::Square();
    img->color = {1, 0, 0, 1};
    img->type = ImageType::Filled;
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillAmount = c.amount;
    auto px = s.Shoot();
    bool red = Near(At(px, 1280, c.x, c.y), Rgb{255, 0, 0});
    EXPECT_EQ(red, c.filled) << "method " << static_cast<int>(c.method) << " origin " << c.origin << " amount "
                             << c.amount << " at " << c.x << "," << c.y;
  }
}

TEST(CanvasDrawing, LabelDrawsItsTextInsideItsBoxWithAnOutline) {
  UiStage s;
  s.canvas->renderMode = RenderMode::ScreenSpaceOverlay;
  auto* panel = s.Element("panel", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {400, 100});
  auto* bg = panel->gameObject()->AddComponent<Image>();
  bg->color = {1, 1, 1, 1};
  auto* label = s.Element("label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, panel->transform())
                    ->gameObject()
                    ->AddComponent<Text>();
  label->text = "Quillory";
  label->fontSize = 48;
  label->color = {0, 0, 0, 1};
  label->outlineColor = {1, 0, 0, 1};
  label->outlineWidth = 3;
  auto px = s.Shoot();
  int dark = 0, red = 0, darkOutside = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 600; ++x) {
      Rgb c = At(px, 1280, x, y);
      bool inBox = x < 400 && y < 100;
      if (Near(c, Rgb{0, 0, 0}, 40)) (inBox ? dark : darkOutside)++;
      if (inBox && c.r > 200 && c.g < 60) ++red;
    }
  EXPECT_GT(dark, 500) << "glyphs drawn";
  EXPECT_GT(red, 300) << "an outline around them";
  EXPECT_EQ(darkOutside, 0) << "nothing outside the label's box";
  // Centred: the middle column of the box crosses the text, its far left does not.
  int midDark = 0, edgeDark = 0;
  for (int y = 0; y < 100; ++y) {
    if (Near(At(px, 1280, 200, y), Rgb{0, 0, 0}, 60) || Near(At(px, 1280, 195, y), Rgb{0, 0, 0}, 60)) ++midDark;
    if (Near(At(px, 1280, 8, y), Rgb{0, 0, 0}, 60)) ++edgeDark;
  }
  EXPECT_GT(midDark, 0);
  EXPECT_EQ(edgeDark, 0);
}

// A one-line label with ellipsis set draws a text too long for its box cut at a whole character and ending in "…",
// within the box; a text that fits, or a label without it, draws the whole text. `text` always keeps it whole.
TEST(CanvasDrawing, ALabelWithAnEllipsisIsCutToItsBox) {
  const std::string dots = "\xE2\x80\xA6";
  const std::string umlauts = "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC"
                              "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC";  // 18 x ü, two bytes each
  struct Case {
    const char* what;
    std::string text;
    bool ellipsis, wrap;
    bool cut;
  } cases[] = {
      {"a text that fits is left alone", "Ada", true, false, false},
      {"a long text is cut", "Quill Crew Quill Crew Quill Crew", true, false, true},
      {"a cut never splits a character", umlauts, true, false, true},
      {"without ellipsis it runs on", "Quill Crew Quill Crew Quill Crew", false, false, false},
      {"a wrapping label wraps instead", "Quill Crew Quill Crew Quill Crew", true, true, false},
  };
  for (const Case& c : cases) {
    UiStage s;
    s.canvas->renderMode = RenderMode::ScreenSpaceOverlay;
    auto* label = s.Element("label", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {200, 40})->gameObject()->AddComponent<Text>();
    label->fontSize = 24;
    label->ellipsis = c.ellipsis;
    label->wrap = c.wrap;
    label->text = c.text;
    for (int round = 0; round < 2; ++round) {  // twice: the second draw comes from what the first measured
      s.engine->SetScreenSize(1280, 720);
      DrawList out;
      RenderSystem::Of(*s.engine)->BuildDrawList(1280, 720, out);
      ASSERT_EQ(out.texts.size(), 1u) << c.what;
      const std::string& drawn = out.texts[0].text;
      EXPECT_EQ(label->text, c.text) << c.what;
      if (!c.cut) {
        EXPECT_EQ(drawn, c.text) << c.what;
        continue;
      }
      ASSERT_GT(drawn.size(), dots.size()) << c.what;
      ASSERT_EQ(drawn.substr(drawn.size() - dots.size()), dots) << c.what;
      const std::string kept = drawn.substr(0, drawn.size() - dots.size());
      EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0) << c.what << ": the start of the text";
      EXPECT_NE(static_cast<unsigned char>(c.text[kept.size()]) & 0xC0, 0x80) << c.what << ": at a character";
      EXPECT_LE(TextMetrics::Width(testing_support::DataDir(), drawn, out.texts[0].fontSize, true), 200) << c.what;
      EXPECT_GT(kept.size(), 4u) << c.what << ": as much as fits";
    }
  }
  // A new text is measured again.
  UiStage s;
  s.canvas->renderMode = RenderMode::ScreenSpaceOverlay;
  auto* label = s.Element("label", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {200, 40})->gameObject()->AddComponent<Text>();
  label->ellipsis = true;
  label->wrap = false;
  label->text = "Quill Crew Quill Crew Quill Crew";
  DrawList out;
  RenderSystem::Of(*s.engine)->BuildDrawList(1280, 720, out);
  label->text = "Bo";
  out.Clear();
  RenderSystem::Of(*s.engine)->BuildDrawList(1280, 720, out);
  ASSERT_EQ(out.texts.size(), 1u);
  EXPECT_EQ(out.texts[0].text, "Bo");
}

TEST(CanvasDrawing, HiddenThingsAreNotDrawn) {
  enum What { Inactive, DisabledCanvas, TransparentGroup, DisabledImage };
  for (What w : {Inactive, DisabledCanvas, TransparentGroup, DisabledImage}) {
    UiStage s;
    s.canvas->renderMode = RenderMode::ScreenSpaceOverlay;
    auto* rt = s.Element("img", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->color = {1, 0, 0, 1};
    if (w == Inactive) rt->gameObject()->SetActive(false);
    if (w == DisabledCanvas) s.canvas->SetEnabled(false);
    if (w == TransparentGroup) s.canvas->gameObject()->AddComponent<CanvasGroup>()->alpha = 0;
    if (w == DisabledImage) img->SetEnabled(false);
    auto px = s.Shoot();
    EXPECT_TRUE(Near(At(px, 1280, 640, 360), Rgb{0, 0, 255})) << "case " << w;
  }
}

// A label that belongs to a thing in the level: a world canvas placed and scaled by its Transform (0.01 world units
// per canvas unit) rides along with its parent and is seen through the camera. The camera shows 10 units over
// 720 px, 72 px a unit, centred on the origin.
void ExpectRectNear(Rect got, Rect want) {
  EXPECT_NEAR(got.x, want.x, 1e-3f);
  EXPECT_NEAR(got.y, want.y, 1e-3f);
  EXPECT_NEAR(got.width, want.width, 1e-3f);
  EXPECT_NEAR(got.height, want.height, 1e-3f);
}

TEST(WorldCanvas, FollowsItsParentThroughTheCameraAndSortsWithTheScene) {
  UiStage s;
  GameObject* thing = s.engine->CreateObject("thing");
  thing->transform()->SetPosition({2, 1, 0});
  s.canvas->renderMode = RenderMode::WorldSpace;
  s.canvas->sortingOrder = 1;
  s.canvas->transform()->SetParent(thing->transform(), false);
  s.canvas->transform()->SetLocalPosition({0, 0.5f, 0});
  s.canvas->transform()->SetLocalScale({0.01f, 0.01f, 1});
  s.canvas->GetComponent<RectTransform>()->sizeDelta = {200, 100};  // 2 x 1 units
  auto* box = s.Element("box", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  box->gameObject()->AddComponent<Image>()->color = {1, 0, 0, 1};
  auto* under = s.AddSprite("under", {2, 1.5f, 0}, {0, 1, 0, 1});  // same place, sorted below the canvas

  CanvasSystem::Of(*s.engine)->Layout(1280, 720);
  ExpectRectNear(box->screenRect(), {640 + 72, 360 + 72, 144, 72});
  auto px = s.Shoot();
  EXPECT_TRUE(Near(At(px, 1280, 784, 720 - 468), Rgb{255, 0, 0})) << "the canvas is drawn over the sprite";
  EXPECT_TRUE(Near(At(px, 1280, 700, 720 - 468), Rgb{0, 0, 255})) << "and only inside its box";

  under->sortingOrder = 2;
  px = s.Shoot();
  EXPECT_TRUE(Near(At(px, 1280, 784, 720 - 468), Rgb{0, 255, 0})) << "a sprite sorted above covers it";

  // The thing walks and turns round (mirrored): the label follows, unmirrored, and layout leaves it where it was put.
  thing->transform()->SetPosition({-1, 0, 0});
  thing->transform()->SetLocalScale({-1, 1, 1});
  CanvasSystem::Of(*s.engine)->Layout(1280, 720);
  ExpectRectNear(box->screenRect(), {640 - 144, 360, 144, 72});
  EXPECT_EQ(s.canvas->transform()->localPosition(), (Vector3{0, 0.5f, 0}));
}

// Text on a world canvas is sized in canvas units like any text, so it grows with the camera's zoom.
TEST(WorldCanvas, TextScalesWithTheView) {
  auto darkRows = [](int orthographicSize) {
    UiStage s;
    s.camera->orthographicSize = static_cast<float>(orthographicSize);
    s.canvas->renderMode = RenderMode::WorldSpace;
    s.canvas->transform()->SetLocalScale({0.01f, 0.01f, 1});
    s.canvas->GetComponent<RectTransform>()->sizeDelta = {300, 100};
    auto* label = s.Element("label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})->gameObject()->AddComponent<Text>();
    label->text = "+40";
    label->fontSize = 60;
    label->color = {0, 0, 0, 1};
    auto px = s.Shoot();
    int rows = 0;
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1280; ++x)
        if (Near(At(px, 1280, x, y), Rgb{0, 0, 0}, 60)) {
          ++rows;
          break;
        }
    return rows;
  };
  int far = darkRows(10), near = darkRows(5);
  EXPECT_GT(far, 10) << "the text is drawn at a readable size";
  EXPECT_NEAR(near, 2 * far, far / 4 + 2) << "half the view, twice the height";
}

}  // namespace
