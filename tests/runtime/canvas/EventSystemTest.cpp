// Pointer input through the event system: clicks bound in data, drag and drop in order, what takes no hits,
// hover, bubbling to the parent, and the scene objects a point picker finds.
#include <gtest/gtest.h>

#include "runtime/render/RenderFixture.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/CanvasGroup.h"
#include "runtime/canvas/EventSystem.h"
#include "runtime/canvas/GraphicRaycaster.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/PointerEventData.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/Toggle.h"
#include "runtime/Replay.h"

using namespace qr;

namespace {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// Writes every pointer call it gets as "name:call". Not registered, so it counts as handling every call.
class Recorder : public Component {
 public:
  std::string name;
  void Note(const char* what) { Log().push_back(name + ":" + what); }
  void OnPointerEnter(PointerEventData&) override { Note("enter"); }
  void OnPointerExit(PointerEventData&) override { Note("exit"); }
  void OnPointerDown(PointerEventData&) override { Note("down"); }
  void OnPointerUp(PointerEventData&) override { Note("up"); }
  void OnPointerClick(PointerEventData&) override { Note("click"); }
  void OnBeginDrag(PointerEventData&) override { Note("begin"); }
  void OnDrag(PointerEventData& e) override {
    Note("drag");
    lastWorld = e.worldPosition;
  }
  void OnEndDrag(PointerEventData&) override { Note("end"); }
  void OnDrop(PointerEventData& e) override {
    Note("drop");
    dropped = e.pointerDrag.Get();
  }
  Vector3 lastWorld;
  GameObject* dropped = nullptr;
};

// Finds scene objects by world boxes, as the physics module does with colliders.
class BoxPicker : public IPointPicker {
 public:
  std::vector<std::pair<Rect, GameObject*>> boxes;
  std::vector<GameObject*> PickAt(Vector2 p) override {
    std::vector<GameObject*> out;
    for (auto& [r, go] : boxes)
      if (r.Contains(p)) out.push_back(go);
    return out;
  }
};

struct PointerStage : render_test::Stage {
  BoxPicker picker;
  PointerStage() {
    Log().clear();
    EventSystem::Of(*engine)->SetPicker(&picker);
  }
  Recorder* SceneObject(const char* name, Rect box) {
    GameObject* go = engine->CreateObject(name);
    auto* r = go->AddComponent<Recorder>();
    r->name = name;
    picker.boxes.push_back({box, go});
    return r;
  }
  // Screen pixels with the origin at the top left, as a window reports them.
  void Send(InputEvent::Type t, float x, float y, int button = 0) {
    InputEvent e;
    e.type = t;
    e.frame = engine->time().FrameCount();
    e.position = {x, y};
    e.button = button;
    engine->input().Push(e);
  }
  void Click(float x, float y) {
    Send(InputEvent::Type::PointerMove, x, y);
    Send(InputEvent::Type::PointerDown, x, y);
    Send(InputEvent::Type::PointerUp, x, y);
    engine->Frame();
  }
};

// A canvas with a button in the middle of the screen (560..720 x 320..400, top-left origin), bound in data to
// flip a sprite, the way scenes and menus wire their buttons.
const char* kButtonScene = R"({"format":1,"objects":[
  {"id":"cam","position":[0,0,-10],"components":[{"type":"Camera","orthographicSize":5}]},
  {"id":"target","components":[{"type":"SpriteRenderer"}]},
  {"id":"canvas","components":[{"type":"Canvas"},{"type":"RectTransform"},{"type":"GraphicRaycaster"}],
   "children":[
    {"id":"button","components":[
      {"type":"RectTransform","sizeDelta":[160,80]},
      {"type":"Image"},
      {"type":"Button","onClick":[{"target":{"object":"target","component":"SpriteRenderer"},"operation":"ToggleFlipX"}]}
    ],"children":[
      {"id":"label","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                   {"type":"Text","text":"Go"}]}
    ]}
  ]}
]})";

struct ButtonScene : PointerStage {
  SpriteRenderer* target;
  Button* button;
  ButtonScene() {
    EXPECT_TRUE(engine->LoadSceneNow(testing_support::CompileScene(*engine, kButtonScene)));
    target = engine->Find("target")->GetComponent<SpriteRenderer>();
    button = engine->FindObjectOfType<Button>();
  }
};

TEST(EventSystem, AClickOnAButtonRunsItsDataBindingOnce) {
  ButtonScene s;
  ASSERT_TRUE(s.button);
  s.Click(640, 360);
  EXPECT_TRUE(s.target->flipX) << "one click, one toggle (two would flip it back)";
  s.Click(600, 390);  // on the label: the click passes up to the button
  EXPECT_FALSE(s.target->flipX);
  s.Click(100, 100);  // beside it
  EXPECT_FALSE(s.target->flipX);
}

TEST(EventSystem, APressThatLeavesTheButtonIsNoClick) {
  ButtonScene s;
  s.Send(InputEvent::Type::PointerDown, 640, 360);
  s.Send(InputEvent::Type::PointerMove, 645, 360);
  s.Send(InputEvent::Type::PointerMove, 900, 360);
  s.Send(InputEvent::Type::PointerUp, 900, 360);
  s.engine->Frame();
  EXPECT_FALSE(s.target->flipX);
  // Right and middle buttons do not press buttons.
  s.Send(InputEvent::Type::PointerDown, 640, 360, 1);
  s.Send(InputEvent::Type::PointerUp, 640, 360, 1);
  s.engine->Frame();
  EXPECT_FALSE(s.target->flipX);
}

TEST(EventSystem, ReplayedEventsTakeTheSamePath) {
  ButtonScene s;
  Replay r;
  std::vector<std::string> errors;
  ASSERT_TRUE(Replay::Parse("quillory-replay 1\nscreen 1280 720\n2 down 640 360\n3 up 640 360\nend 5\n", "<r>", r,
                            errors));
  for (auto& e : r.events) s.engine->input().Push(e);
  for (int i = 0; i < 3; ++i) s.engine->Frame();
  EXPECT_FALSE(s.target->flipX) << "not before frame 3";
  s.engine->Frame();
  EXPECT_TRUE(s.target->flipX);
}

TEST(EventSystem, WhatTakesNoHitsLetsThePointerThroughOrStopsIt) {
  enum What { Nothing, Inactive, NoRaycastTarget, GroupBlocksNot, NoClickReceiver, GroupNotInteractable,
              ButtonNotInteractable, CanvasDisabled };
  struct Case {
    What what;
    bool buttonRuns;
    bool sceneGetsClick;  // the scene object behind the button
  };
  const Case cases[] = {
      {Nothing, true, false},
      {Inactive, false, true},
      {NoRaycastTarget, false, true},
      {GroupBlocksNot, false, true},
      {NoClickReceiver, false, true},
      {CanvasDisabled, false, true},
      // Not interactable still covers what is behind it, as a greyed-out button on a panel does.
      {GroupNotInteractable, false, false},
      {ButtonNotInteractable, false, false},
  };
  for (const Case& c : cases) {
    ButtonScene s;
    Recorder* behind = s.SceneObject("behind", {-3, -3, 6, 6});
    GameObject* b = s.button->gameObject();
    switch (c.what) {
      case Inactive: b->SetActive(false); break;
      case NoRaycastTarget: b->GetComponent<Image>()->raycastTarget = false;
        b->transform()->GetChild(0)->gameObject()->GetComponent<Graphic>()->raycastTarget = false;
        break;
      case GroupBlocksNot: b->AddComponent<CanvasGroup>()->blocksRaycasts = false; break;
      case NoClickReceiver: s.engine->Find("canvas")->GetComponent<GraphicRaycaster>()->SetEnabled(false); break;
      case CanvasDisabled: s.engine->Find("canvas")->GetComponent<Canvas>()->SetEnabled(false); break;
      case GroupNotInteractable: s.engine->Find("canvas")->AddComponent<CanvasGroup>()->interactable = false; break;
      case ButtonNotInteractable: s.button->interactable = false; break;
      case Nothing: break;
    }
    s.Click(640, 360);
    EXPECT_EQ(s.target->flipX, c.buttonRuns) << "case " << c.what;
    bool clicked = std::find(Log().begin(), Log().end(), "behind:click") != Log().end();
    EXPECT_EQ(clicked, c.sceneGetsClick) << "case " << c.what;
    (void)behind;
  }
}

TEST(EventSystem, TheTopMostCanvasTakesTheClick) {
  PointerStage s;
  auto makeCanvas = [&](const char* name, int order) {
    GameObject* cgo = s.engine->CreateObject(name);
    cgo->AddComponent<RectTransform>();
    cgo->AddComponent<Canvas>()->sortingOrder = order;
    cgo->AddComponent<GraphicRaycaster>();
    GameObject* e = s.engine->CreateObject(std::string(name) + " box", cgo->transform());
    e->AddComponent<RectTransform>()->sizeDelta = {200, 200};
    e->AddComponent<Image>();
    e->AddComponent<Recorder>()->name = name;
  };
  makeCanvas("low", 1);
  makeCanvas("high", 2);
  makeCanvas("middle", 0);
  s.Click(640, 360);
  EXPECT_EQ(Log(), (std::vector<std::string>{"high:enter", "high:down", "high:up", "high:click"}));
}

TEST(EventSystem, DragRunsBeginDragEndInOrderAndTheDropIsSeenByTheSceneObject) {
  PointerStage s;
  // A UI icon to drag, and a scene object at world (4, 0) .. screen x 928 to drop it on.
  GameObject* cgo = s.engine->CreateObject("canvas");
  cgo->AddComponent<RectTransform>();
  cgo->AddComponent<Canvas>();
  cgo->AddComponent<GraphicRaycaster>();
  GameObject* icon = s.engine->CreateObject("icon", cgo->transform());
  icon->AddComponent<RectTransform>()->sizeDelta = {100, 100};
  icon->AddComponent<Image>();
  auto* rec = icon->AddComponent<Recorder>();
  rec->name = "icon";
  Recorder* slot = s.SceneObject("slot", {3, -1, 2, 2});

  s.Send(InputEvent::Type::PointerMove, 640, 360);
  s.Send(InputEvent::Type::PointerDown, 640, 360);
  s.engine->Frame();
  s.Send(InputEvent::Type::PointerMove, 645, 360);  // under the drag threshold
  s.engine->Frame();
  s.Send(InputEvent::Type::PointerMove, 700, 360);
  s.engine->Frame();
  s.Send(InputEvent::Type::PointerMove, 928, 360);
  s.engine->Frame();
  s.Send(InputEvent::Type::PointerUp, 928, 360);
  s.engine->Frame();
  // The move that starts the drag also leaves the icon: hover is settled before the drag calls of a move.
  EXPECT_EQ(Log(), (std::vector<std::string>{"icon:enter", "icon:down", "icon:exit", "icon:begin", "icon:drag",
                                             "slot:enter", "icon:drag", "icon:up", "slot:drop", "icon:end"}));
  EXPECT_EQ(slot->dropped, icon);
  EXPECT_NEAR(rec->lastWorld.x, 4, 1e-3) << "drag events carry the world point under the pointer";
}

TEST(EventSystem, HoverEntersAndExitsWithAncestorsOnce) {
  PointerStage s;
  Recorder* outer = s.SceneObject("outer", {-4, -4, 8, 8});
  GameObject* inner = s.engine->CreateObject("inner", outer->transform());
  auto* ri = inner->AddComponent<Recorder>();
  ri->name = "inner";
  s.picker.boxes.insert(s.picker.boxes.begin(), {{-1, -1, 2, 2}, inner});
  s.Send(InputEvent::Type::PointerMove, 640 + 2 * 72, 360);  // world (2, 0): outer only
  s.engine->Frame();
  s.Send(InputEvent::Type::PointerMove, 640, 360);  // inner, inside outer
  s.engine->Frame();
  s.Send(InputEvent::Type::PointerMove, 10, 10);  // nothing
  s.engine->Frame();
  EXPECT_EQ(Log(), (std::vector<std::string>{"outer:enter", "inner:enter", "inner:exit", "outer:exit"}));
}

TEST(EventSystem, TogglesFlipAndTellListeners) {
  PointerStage s;
  GameObject* cgo = s.engine->CreateObject("canvas");
  cgo->AddComponent<RectTransform>();
  cgo->AddComponent<Canvas>();
  cgo->AddComponent<GraphicRaycaster>();
  GameObject* t = s.engine->CreateObject("toggle", cgo->transform());
  t->AddComponent<RectTransform>()->sizeDelta = {50, 50};
  t->AddComponent<Image>();
  GameObject* mark = s.engine->CreateObject("mark", t->transform());
  mark->AddComponent<RectTransform>();
  auto* check = mark->AddComponent<Image>();
  check->raycastTarget = false;
  auto* toggle = t->AddComponent<Toggle>();
  toggle->graphic = check;
  std::vector<bool> seen;
  toggle->onValueChangedEvent.AddListener([&](bool v) { seen.push_back(v); });
  s.Click(640, 360);
  s.Click(640, 360);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(check->enabled());
  toggle->SetIsOn(false);
  EXPECT_FALSE(check->enabled());
}

// Takes no pointer call at all, like a walking idea.
class Passive : public Component {};

// The top-most object under the pointer that takes pointer calls (itself or through a parent) gets them; one that
// takes none lets them through to what lies beneath, as an idea walking over a placed tool must.
TEST(EventSystem, AnObjectThatTakesNoPointerCallsLetsThePointerThrough) {
  struct Case {
    const char* what;
    bool topHandlesThroughParent;
    std::vector<std::string> expected;
  } cases[] = {
      {"through to the object beneath", false, {"beneath:enter", "beneath:down", "beneath:up", "beneath:click"}},
      {"a parent that takes them keeps them", true, {"parent:enter", "parent:down", "parent:up", "parent:click"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointerStage s;
    GameObject* top = s.engine->CreateObject("top");
    top->AddComponent<Passive>();
    if (c.topHandlesThroughParent) {
      GameObject* parent = s.engine->CreateObject("parent");
      parent->AddComponent<Recorder>()->name = "parent";
      top->transform()->SetParent(parent->transform(), false);
    }
    s.picker.boxes.push_back({{-1, -1, 2, 2}, top});
    s.SceneObject("beneath", {-2, -2, 4, 4});
    s.Click(640, 360);
    EXPECT_EQ(Log(), c.expected);
  }
}

TEST(EventSystem, WithoutAPickerOrCameraSceneObjectsAreNotHit) {
  PointerStage s;
  s.SceneObject("thing", {-1, -1, 2, 2});
  s.camera->SetEnabled(false);
  s.Click(640, 360);
  EXPECT_TRUE(Log().empty());
}

}  // namespace
