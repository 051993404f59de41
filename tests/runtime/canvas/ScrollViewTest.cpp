// The scroll view: rows stacked by a layout group in content sized to them, clipped to the viewport (drawn and
// hit only inside), moved by the wheel and by dragging within the content's bounds, gliding after a drag.
#include <gtest/gtest.h>

#include "runtime/render/RenderFixture.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/EventSystem.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/LayoutGroup.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/ScrollRect.h"

using namespace qr;
using render_test::At;
using render_test::Near;
using render_test::Rgb;

namespace {

// A 300x200 view in the middle of the screen (490..790 x 260..460, top-left origin) over content that hangs from
// its top and grows with its rows.
const char* kListScene = R"({"format":1,"objects":[
  {"id":"cam","position":[0,0,-10],"components":[{"type":"Camera","orthographicSize":5,"backgroundColor":"#000000"}]},
  {"id":"canvas","components":[{"type":"Canvas"},{"type":"RectTransform"},{"type":"GraphicRaycaster"}],
   "children":[
    {"id":"view","components":[
      {"type":"RectTransform","sizeDelta":[300,200]},
      {"type":"Image","color":"#0000FF"},
      {"type":"RectMask2D"},
      {"type":"ScrollRect","content":{"object":"content","component":"RectTransform"},"scrollSensitivity":40}
    ],"children":[
      {"id":"content","components":[
        {"type":"RectTransform","anchorMin":[0,1],"anchorMax":[1,1],"pivot":[0.5,1],"sizeDelta":[0,0]},
        {"type":"VerticalLayoutGroup","spacing":0},
        {"type":"ContentSizeFitter","verticalFit":"PreferredSize"}
      ]}
    ]}
  ]}
]})";

struct ListStage : render_test::Stage {
  ScrollRect* scroll = nullptr;
  RectTransform* view = nullptr;
  RectTransform* content = nullptr;
  std::vector<GameObject*> rows;
  int clicks = 0;
  explicit ListStage(int rowCount = 20) {
    EXPECT_TRUE(engine->LoadSceneNow(testing_support::CompileScene(*engine, kListScene)));
    scroll = engine->FindObjectOfType<ScrollRect>();
    view = engine->Find("view")->GetComponent<RectTransform>();
    content = engine->Find("content")->GetComponent<RectTransform>();
    for (int i = 0; i < rowCount; ++i) {
      GameObject* row = engine->CreateObject("row" + std::to_string(i), content->transform());
      row->AddComponent<RectTransform>()->sizeDelta = {0, 40};
      row->AddComponent<Image>()->color = i % 2 ? Color{1, 0, 0, 1} : Color{0, 1, 0, 1};
      row->AddComponent<Button>()->onClickEvent.AddListener([this] { ++clicks; });
      rows.push_back(row);
    }
    engine->Frame();
    Layout();
  }
  void Layout() { CanvasSystem::Of(*engine)->Layout(); }
  Rect RowRect(int i) { return rows[static_cast<size_t>(i)]->GetComponent<RectTransform>()->screenRect(); }
  void Send(InputEvent::Type t, float x, float y, Vector2 scroll = {}) {
    InputEvent e;
    e.type = t;
    e.position = {x, y};
    e.scroll = scroll;
    EventSystem::Of(*engine)->Process(e);
  }
  void Wheel(float notches) {
    Send(InputEvent::Type::PointerMove, 640, 360);
    Send(InputEvent::Type::Wheel, 0, 0, {0, notches});
    engine->Frame();
    Layout();
  }
  // How far the content has moved up from where it hangs at the top, in pixels.
  float Scrolled() {
    Layout();
    const Rect v = view->screenRect(), c = content->screenRect();
    return (c.y + c.height) - (v.y + v.height);
  }
};

TEST(ScrollView, RowsStackFromTheTopAndTheContentFitsThem) {
  ListStage s;
  const Rect v = s.view->screenRect();
  EXPECT_FLOAT_EQ(s.content->screenRect().height, 800);
  for (int i : {0, 1, 7}) {
    const Rect r = s.RowRect(i);
    EXPECT_FLOAT_EQ(r.y + r.height, v.y + v.height - 40.0f * static_cast<float>(i)) << i;
    EXPECT_FLOAT_EQ(r.width, 300) << "rows span the content's width";
  }
  // A hidden row takes no place: the next one moves up into it.
  s.rows[1]->SetActive(false);
  s.Layout();
  s.Layout();  // the fitter and group act within the pass; the second pass sees nothing new
  EXPECT_FLOAT_EQ(s.RowRect(2).y + s.RowRect(2).height, v.y + v.height - 40);
  EXPECT_FLOAT_EQ(s.content->screenRect().height, 760);
}

TEST(ScrollView, WheelScrollsWithinTheContentsBounds) {
  ListStage s;
  EXPECT_FLOAT_EQ(s.scroll->verticalNormalizedPosition(), 1) << "starts at the top";
  s.Wheel(-1);  // towards the player: further down the list
  EXPECT_FLOAT_EQ(s.Scrolled(), 40);
  s.Wheel(1);
  EXPECT_FLOAT_EQ(s.Scrolled(), 0);
  s.Wheel(1);  // at the top already
  EXPECT_FLOAT_EQ(s.Scrolled(), 0);
  s.Wheel(-100);  // far past the end: the last row's bottom meets the view's bottom
  EXPECT_FLOAT_EQ(s.Scrolled(), 600);
  EXPECT_FLOAT_EQ(s.scroll->verticalNormalizedPosition(), 0);
  EXPECT_FLOAT_EQ(s.RowRect(19).y, s.view->screenRect().y);
}

TEST(ScrollView, ContentShorterThanTheViewStaysAtTheTop) {
  ListStage s(3);
  s.Wheel(-3);
  EXPECT_FLOAT_EQ(s.Scrolled(), 0);
  EXPECT_FLOAT_EQ(s.scroll->verticalNormalizedPosition(), 1);
}

TEST(ScrollView, OnlyTheViewportShowsAndTakesHits) {
  ListStage s;
  s.Wheel(-0.5f);  // 20 pixels: row 0 reaches 20 pixels above the view
  const Rect v = s.view->screenRect();
  // Rows wholly outside the view are not drawn at all.
  auto drawn = CanvasSystem::Of(*s.engine)->DrawOrder();
  auto has = [&](int i) {
    return std::find(drawn.begin(), drawn.end(), s.rows[static_cast<size_t>(i)]->GetComponent<Image>()) != drawn.end();
  };
  EXPECT_TRUE(has(0));
  EXPECT_TRUE(has(5));
  EXPECT_FALSE(has(7));
  EXPECT_FALSE(has(19));
  // Row 0 sticks out above the view: there it is neither hit nor drawn.
  const Rect r0 = s.RowRect(0);
  ASSERT_GT(r0.y + r0.height, v.y + v.height);
  auto* cs = CanvasSystem::Of(*s.engine);
  EXPECT_EQ(cs->Raycast({640, v.y + v.height + 10}), nullptr);
  EXPECT_EQ(cs->Raycast({640, v.y + v.height - 10}), s.rows[0]->GetComponent<Image>());
  auto px = s.Shoot();
  const int topRow = 720 - static_cast<int>(v.y + v.height);  // the view's top edge, top-left origin
  EXPECT_TRUE(Near(At(px, 1280, 640, topRow + 5), Rgb{0, 255, 0})) << "row 0 inside the view";
  EXPECT_TRUE(Near(At(px, 1280, 640, topRow - 5), Rgb{0, 0, 0})) << "nothing above the view";
  // The clip ends with the list: the camera pass's own clip (its viewport) comes back, not none at all.
  DrawList list;
  RenderSystem::Of(*s.engine)->BuildDrawList(1280, 720, list);
  int lastMask = -1;
  for (size_t i = 0; i < list.commands.size(); ++i)
    if (list.commands[i].kind == DrawCommand::Kind::Clip && list.commands[i].w == 300) lastMask = static_cast<int>(i);
  ASSERT_GE(lastMask, 0);
  const DrawCommand* next = nullptr;
  for (size_t i = static_cast<size_t>(lastMask) + 1; i < list.commands.size() && !next; ++i)
    if (list.commands[i].kind == DrawCommand::Kind::Clip) next = &list.commands[i];
  ASSERT_TRUE(next);
  EXPECT_FLOAT_EQ(next->w, 1280) << "back to the camera's viewport";
  EXPECT_FLOAT_EQ(next->h, 720);
}

TEST(ScrollView, DraggingMovesTheContentAndCancelsTheRowsClick) {
  ListStage s;
  s.scroll->inertia = false;
  s.Send(InputEvent::Type::PointerMove, 640, 400);
  s.Send(InputEvent::Type::PointerDown, 640, 400);
  for (int y = 390; y >= 300; y -= 10) s.Send(InputEvent::Type::PointerMove, 640, static_cast<float>(y));
  s.Send(InputEvent::Type::PointerUp, 640, 300);
  EXPECT_FLOAT_EQ(s.Scrolled(), 100) << "the content follows the pointer up, pixel for pixel";
  EXPECT_EQ(s.clicks, 0) << "a drag is no click on the row it began on";
  // Dragging down past the top stops at the top.
  s.Send(InputEvent::Type::PointerDown, 640, 300);
  for (int y = 320; y <= 700; y += 20) s.Send(InputEvent::Type::PointerMove, 640, static_cast<float>(y));
  s.Send(InputEvent::Type::PointerUp, 640, 700);
  EXPECT_FLOAT_EQ(s.Scrolled(), 0);
  // A plain click on a row still clicks it.
  s.Send(InputEvent::Type::PointerDown, 640, 300);
  s.Send(InputEvent::Type::PointerUp, 640, 300);
  EXPECT_EQ(s.clicks, 1);
}

TEST(ScrollView, AFlickGlidesOnSlowsAndStopsAtTheEnd) {
  ListStage s;
  s.Send(InputEvent::Type::PointerMove, 640, 450);
  s.Send(InputEvent::Type::PointerDown, 640, 450);
  // Fast: 30 pixels a frame.
  for (int y = 420; y >= 270; y -= 30) {
    s.engine->Frame();
    s.Send(InputEvent::Type::PointerMove, 640, static_cast<float>(y));
  }
  s.Send(InputEvent::Type::PointerUp, 640, 270);
  const float released = s.Scrolled();
  s.engine->Frame();
  const float oneFrameLater = s.Scrolled();
  EXPECT_GT(oneFrameLater, released) << "it glides on after letting go";
  float last = oneFrameLater, step = oneFrameLater - released;
  for (int i = 0; i < 10; ++i) {
    s.engine->Frame();
    const float now = s.Scrolled();
    EXPECT_LE(now - last, step + 1e-3f) << "and slows";
    step = now - last;
    last = now;
  }
  for (int i = 0; i < 600; ++i) s.engine->Frame();
  EXPECT_LE(s.Scrolled(), 600.0f + 1e-3f) << "never past the end";
  EXPECT_FLOAT_EQ(s.scroll->velocity().y, 0) << "and it comes to rest";
}

TEST(ScrollView, NormalizedPositionMovesTheContent) {
  ListStage s;
  s.scroll->SetVerticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(s.Scrolled(), 600);
  s.scroll->SetVerticalNormalizedPosition(0.5f);
  EXPECT_FLOAT_EQ(s.Scrolled(), 300);
  s.scroll->SetVerticalNormalizedPosition(7);
  EXPECT_FLOAT_EQ(s.Scrolled(), 0);
  // Rows hidden after scrolling to the end: the content shrinks and is brought back within the bounds.
  s.scroll->SetVerticalNormalizedPosition(0);
  for (int i = 10; i < 20; ++i) s.rows[static_cast<size_t>(i)]->SetActive(false);
  s.Layout();
  s.engine->Frame();
  EXPECT_FLOAT_EQ(s.Scrolled(), 200);
}

}  // namespace
