#include "runtime/canvas/EventSystem.h"

#include <algorithm>

#include "runtime/Registry.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/Graphic.h"
#include "runtime/canvas/InputHandlers.h"
#include "runtime/render/Camera.h"

namespace qr {
namespace {

using Call = void (Component::*)(PointerEventData&);

bool Handles(const Component* c, unsigned bit) { return (c->pointerHandlers() & bit) != 0; }

// Every enabled component of the object that handles the call; true if there was one.
bool Execute(GameObject* go, unsigned bit, Call call, PointerEventData& e) {
  if (!Alive(go) || !go->activeInHierarchy()) return false;
  auto comps = go->components();  // a handler may add or remove components
  bool any = false;
  for (auto& c : comps) {
    if (dynamic_cast<Transform*>(c.get()) || !Handles(c.get(), bit)) continue;
    any = true;
    if (c->isActiveAndEnabled() && !c->IsDestroyed()) (c.get()->*call)(e);
  }
  return any;
}

// The first object, from `go` up, that has a component handling the call.
GameObject* HandlerOf(GameObject* go, unsigned bit) {
  for (GameObject* g = go; g; g = g->parentObject()) {
    if (!Alive(g) || !g->activeInHierarchy()) continue;
    for (auto& c : g->components())
      if (!dynamic_cast<Transform*>(c.get()) && Handles(c.get(), bit) && c->isActiveAndEnabled()) return g;
  }
  return nullptr;
}

GameObject* ExecuteHierarchy(GameObject* go, unsigned bit, Call call, PointerEventData& e) {
  GameObject* h = HandlerOf(go, bit);
  if (h) Execute(h, bit, call, e);
  return h;
}

template <class I>
std::vector<I*> HandlersOn(GameObject* go) {
  std::vector<I*> out;
  if (!Alive(go) || !go->activeInHierarchy()) return out;
  for (auto& c : go->components())
    if (auto* h = dynamic_cast<I*>(c.get()); h && c->isActiveAndEnabled() && !c->IsDestroyed()) out.push_back(h);
  return out;
}

template <class I>
GameObject* NearestWith(GameObject* go) {
  for (GameObject* g = go; g; g = g->parentObject())
    if (!HandlersOn<I>(g).empty()) return g;
  return nullptr;
}

bool IsModifier(const std::string& key) {
  return key == "Left_Ctrl" || key == "Right_Ctrl" || key == "Left_Shift" || key == "Right_Shift";
}

}  // namespace

void EventSystem::SetSelectedGameObject(GameObject* go) {
  GameObject* old = selected_.Get();
  if (old == go) return;
  selected_ = go;
  for (auto* h : HandlersOn<IKeyboardHandler>(old)) h->OnDeselect();
  // A handler may have moved the selection on while being told; the newest choice stands.
  if (selected_.Get() != go) return;
  for (auto* h : HandlersOn<IKeyboardHandler>(go)) h->OnSelect();
}

void EventSystem::HandleKey(const InputEvent& in) {
  if (in.type == InputEvent::Type::KeyDown && IsModifier(in.key)) heldModifiers_.insert(in.key);
  if (in.type == InputEvent::Type::KeyUp) heldModifiers_.erase(in.key);
  GameObject* target = selected_.Get();
  if (!target) return;
  KeyEventData k;
  k.type = in.type;
  k.key = in.key;
  k.text = in.text;
  k.ctrl = heldModifiers_.count("Left_Ctrl") || heldModifiers_.count("Right_Ctrl");
  k.shift = heldModifiers_.count("Left_Shift") || heldModifiers_.count("Right_Shift");
  for (auto* h : HandlersOn<IKeyboardHandler>(target)) h->OnKeyboard(k);
}

void EventSystem::HandleWheel(const InputEvent& in) {
  // The wheel has no position of its own: it turns where the pointer last was.
  const bool known = pointers_.count(0) > 0;
  PointerEventData& p = pointers_[0];
  p.pointerId = 0;
  Hit(p, known ? p.position : Camera::FromWindow(engine_.input().pointerPosition(), engine_.screenHeight()));
  p.delta = {};
  GameObject* target = NearestWith<IScrollHandler>(p.pointerCurrentRaycast.Get());
  for (auto* h : HandlersOn<IScrollHandler>(target)) h->OnScroll(p, in.scroll);
}

IPointPicker* EventSystem::picker() const {
  if (picker_) return picker_;
  return engine_.GetSystem<IPointPicker>();
}

GameObject* EventSystem::RaycastObject(Vector2 screen, bool* overUI) {
  if (overUI) *overUI = false;
  if (auto* cs = CanvasSystem::Of(engine_)) {
    cs->Layout();
    if (Graphic* g = cs->Raycast(screen)) {
      if (overUI) *overUI = true;
      return g->gameObject();
    }
  }
  IPointPicker* p = picker();
  Camera* cam = Camera::main(engine_);
  if (!p || !cam || !cam->ViewportContains(screen)) return nullptr;
  Vector3 w = cam->ScreenToWorldPoint(Vector3{screen.x, screen.y, 0});
  // The top-most object that takes pointer events gets them: one that takes none (a walking idea over a placed tool)
  // would only pass them up its own parents, so the pointer reaches what lies beneath it instead.
  GameObject* first = nullptr;
  for (GameObject* go : p->PickAt(Vector2(w))) {
    if (!Alive(go) || !go->activeInHierarchy()) continue;
    if (TakesPointerEvents(go)) return go;
    if (!first) first = go;
  }
  return first;
}

bool EventSystem::TakesPointerEvents(const GameObject* go) {
  for (; go; go = go->parentObject())
    for (const auto& c : go->components())
      if (c->pointerHandlers() != 0) return true;
  return false;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it != pointers_.end() && it->second.overUI && it->second.pointerCurrentRaycast;
}

const PointerEventData* EventSystem::pointer(int id) const {
  auto it = pointers_.find(id);
  return it == pointers_.end() ? nullptr : &it->second;
}

void EventSystem::DeliverInput(const std::vector<InputEvent>& events) {
  for (const InputEvent& e : events) Process(e);
}

void EventSystem::Hit(PointerEventData& p, Vector2 pos) {
  p.delta = pos - p.position;
  p.position = pos;
  bool ui = false;
  p.pointerCurrentRaycast = RaycastObject(pos, &ui);
  p.overUI = ui;
  if (Camera* cam = Camera::main(engine_)) {
    Vector3 w = cam->ScreenToWorldPoint(Vector3{pos.x, pos.y, 0});
    p.worldPosition = {w.x, w.y, 0};
  }
}

void EventSystem::Process(const InputEvent& in) {
  switch (in.type) {
    case InputEvent::Type::KeyDown:
    case InputEvent::Type::KeyUp:
    case InputEvent::Type::Text: HandleKey(in); return;
    case InputEvent::Type::Wheel: HandleWheel(in); return;
    case InputEvent::Type::Clipboard: engine_.input().ReceiveClipboard(in.text); return;
    default: break;
  }
  // Extra touches only count with multi-touch on; the mouse's other buttons always share the one pointer's hover.
  if (in.button >= 16 && !multiTouchEnabled) return;
  Vector2 pos = Camera::FromWindow(in.position, engine_.screenHeight());
  if (in.worldUnits) {
    // A world point (a replay that must play the same in any window): where the main camera shows it now.
    Camera* cam = Camera::main(engine_);
    if (!cam) return;
    Vector3 s = cam->WorldToScreenPoint(Vector3{in.position.x, in.position.y, 0});
    pos = {s.x, s.y};
  }
  // Mouse buttons share one hover state (pointer 0); each button keeps its own press and drag.
  int id = in.button;
  PointerEventData& p = pointers_[id];
  p.pointerId = id;
  p.button = in.button;
  switch (in.type) {
    case InputEvent::Type::PointerMove: {
      if (in.button < 16) {
        // A move is of the mouse: every button's state follows it, the primary one carries the hover.
        PointerEventData& primary = pointers_[0];
        primary.pointerId = 0;
        HandleMove(primary, pos);
        for (auto& [pid, other] : pointers_)
          if (pid != 0 && pid < 16) HandleMove(other, pos);
      } else {
        HandleMove(p, pos);
      }
      break;
    }
    case InputEvent::Type::PointerDown: HandleDown(p, pos); break;
    case InputEvent::Type::PointerUp: HandleUp(p, pos); break;
    default: break;
  }
}

void EventSystem::UpdateHover(PointerEventData& p, GameObject* target) {
  auto& hovered = hovered_[p.pointerId];
  GameObject* old = p.pointerEnter.Get();
  if (old == target && (target || hovered.empty())) return;
  // The deepest object both chains share stays hovered.
  GameObject* common = nullptr;
  if (old && target)
    for (GameObject* a = old; a && !common; a = a->parentObject())
      for (GameObject* b = target; b; b = b->parentObject())
        if (a == b) {
          common = a;
          break;
        }
  std::vector<Ref<GameObject>> keep;
  std::vector<std::pair<int, GameObject*>> leaving;
  for (auto& ref : hovered) {
    GameObject* g = ref.Get();
    if (!g) continue;
    bool stays = false;
    if (common)
      for (GameObject* c = common; c; c = c->parentObject())
        if (c == g) stays = true;
    if (stays) {
      keep.push_back(ref);
    } else {
      int depth = 0;
      for (GameObject* a = g->parentObject(); a; a = a->parentObject()) ++depth;
      leaving.push_back({depth, g});
    }
  }
  hovered = keep;
  // Leaf first, as the pointer leaves the inner object before its surroundings.
  std::stable_sort(leaving.begin(), leaving.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (auto& [depth, g] : leaving) Execute(g, kPointerExit, &Component::OnPointerExit, p);
  p.pointerEnter = target;
  for (GameObject* g = target; g && g != common; g = g->parentObject()) {
    Execute(g, kPointerEnter, &Component::OnPointerEnter, p);
    hovered.push_back(Ref<GameObject>(g));
  }
}

void EventSystem::HandleMove(PointerEventData& p, Vector2 pos) {
  if (pos == p.position && p.pointerCurrentRaycast) return;
  Hit(p, pos);
  if (p.pointerId == 0 || p.pointerId >= 16) UpdateHover(p, p.pointerCurrentRaycast.Get());
  if (!p.eligibleForClick && !p.pointerDrag && !p.pointerPress) return;
  GameObject* drag = p.pointerDrag.Get();
  if (!drag) return;
  if (!p.dragging) {
    if ((pos - p.pressPosition).Magnitude() < dragThreshold) return;
    p.dragging = true;
    Execute(drag, kBeginDrag, &Component::OnBeginDrag, p);
    if (p.pointerPress.Get() != drag) {
      // The drag took over from another object: that one is released and will not be clicked.
      if (GameObject* press = p.pointerPress.Get()) Execute(press, kPointerUp, &Component::OnPointerUp, p);
      p.eligibleForClick = false;
      p.pointerPress = nullptr;
      p.rawPointerPress = nullptr;
    }
  }
  if (GameObject* d = p.pointerDrag.Get()) Execute(d, kDrag, &Component::OnDrag, p);
}

void EventSystem::HandleDown(PointerEventData& p, Vector2 pos) {
  Hit(p, pos);
  if (p.pointerId == 0 || p.pointerId >= 16) UpdateHover(p, p.pointerCurrentRaycast.Get());
  GameObject* hit = p.pointerCurrentRaycast.Get();
  p.pressPosition = pos;
  p.delta = {};
  p.eligibleForClick = true;
  p.dragging = false;
  p.used = false;
  // The primary button moves the keyboard to what it went down on (a text field), or takes it away.
  if (p.pointerId == 0) SetSelectedGameObject(NearestWith<IKeyboardHandler>(hit));
  GameObject* press = hit ? ExecuteHierarchy(hit, kPointerDown, &Component::OnPointerDown, p) : nullptr;
  if (!press && hit) press = HandlerOf(hit, kPointerClick);
  p.pointerPress = press;
  p.rawPointerPress = hit;
  p.clickCount = 1;
  p.pointerDrag = hit ? HandlerOf(hit, kDrag) : nullptr;
}

void EventSystem::HandleUp(PointerEventData& p, Vector2 pos) {
  Hit(p, pos);
  GameObject* hit = p.pointerCurrentRaycast.Get();
  GameObject* press = p.pointerPress.Get();
  if (press) Execute(press, kPointerUp, &Component::OnPointerUp, p);
  GameObject* clickHandler = hit ? HandlerOf(hit, kPointerClick) : nullptr;
  if (press && press == clickHandler && p.eligibleForClick) Execute(press, kPointerClick, &Component::OnPointerClick, p);
  if (p.dragging && hit) ExecuteHierarchy(hit, kDrop, &Component::OnDrop, p);
  if (p.dragging)
    if (GameObject* d = p.pointerDrag.Get()) Execute(d, kEndDrag, &Component::OnEndDrag, p);
  p.eligibleForClick = false;
  p.pointerPress = nullptr;
  p.rawPointerPress = nullptr;
  p.dragging = false;
  p.pointerDrag = nullptr;
  if (p.pointerId == 0 || p.pointerId >= 16) UpdateHover(p, hit);
}

}  // namespace qr
