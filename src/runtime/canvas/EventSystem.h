#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/Picking.h"
#include "runtime/canvas/PointerEventData.h"

namespace qr {

// Turns pointer input (the mouse, a touch; live, or from a replay: both arrive through the engine's input queue)
// into the pointer calls of components. What is under the pointer is the top-most UI element that takes hits, or
// else the nearest scene object the point picker finds (the physics module's colliders, or one set here).
//
// A call goes to every enabled component on the first object, from the hit one up through its ancestors, that has
// a component handling that call (registered types tell whether they override it; unregistered ones count as
// handling every call). Order for one pointer:
//   move:  exit (old objects, leaf first, up to the shared ancestor), enter (new ones, leaf first);
//          while pressed, begin-drag once it moved dragThreshold pixels, then drag on every move
//   down:  down; the object that took it (or else the click handler under the pointer) is the press object
//   up:    up (press object), click (if released over the same handler and still eligible),
//          drop (the object under the pointer, if dragging), end-drag (the drag object)
// A drag that begins on another object than the press object sends that one up at once and cancels the click.
//
// Keys and typed text go to the selected object (see IKeyboardHandler: a text field selected by a pointer-down);
// the mouse wheel goes to the nearest IScrollHandler under the pointer; a Clipboard event replaces the input
// queue's clipboard text at its place among the keys, so the paste key after it pastes that text.
class EventSystem : public EngineSystem {
 public:
  explicit EventSystem(Engine& engine) : engine_(engine) {}
  static EventSystem* Of(const Engine& engine) { return engine.GetSystem<EventSystem>(); }

  // Multi-touch off (the default): only the primary pointer (id 0) and the mouse's other buttons are used.
  bool multiTouchEnabled = false;
  float dragThreshold = 10;  // screen pixels

  // A picker for scene objects; none (the default) = the engine's system that is an IPointPicker, if any.
  void SetPicker(IPointPicker* picker) { picker_ = picker; }
  IPointPicker* picker() const;

  void DeliverInput(const std::vector<InputEvent>& events) override;
  // One input event now (window pixels, origin top left, as in InputEvent).
  void Process(const InputEvent& e);

  // The object under a screen point (origin bottom left): a UI element, or a picked scene object.
  GameObject* RaycastObject(Vector2 screen, bool* overUI = nullptr);
  // Whether the pointer is over a UI element that takes hits.
  bool IsPointerOverGameObject(int pointerId = 0) const;
  const PointerEventData* pointer(int id) const;

  // The object that takes the keyboard; none when nothing is selected. Selecting calls OnDeselect on the old
  // object's keyboard handlers and OnSelect on the new one's.
  GameObject* selectedGameObject() const { return selected_.Get(); }
  void SetSelectedGameObject(GameObject* go);

  void SceneUnloading(Scene& scene) override {
    pointers_.clear();
    SetSelectedGameObject(nullptr);
  }

 private:
  // Whether the object or one of its parents has a component that handles a pointer call.
  static bool TakesPointerEvents(const GameObject* go);
  void HandleMove(PointerEventData& p, Vector2 pos);
  void HandleDown(PointerEventData& p, Vector2 pos);
  void HandleUp(PointerEventData& p, Vector2 pos);
  void UpdateHover(PointerEventData& p, GameObject* target);
  void Hit(PointerEventData& p, Vector2 pos);
  void HandleKey(const InputEvent& e);
  void HandleWheel(const InputEvent& e);
  Engine& engine_;
  Ref<GameObject> selected_;
  std::set<std::string> heldModifiers_;
  IPointPicker* picker_ = nullptr;
  std::map<int, PointerEventData> pointers_;
  std::map<int, std::vector<Ref<GameObject>>> hovered_;
};

// The pointer call bits a registered type overrides (see Registry: TypeInfo::pointerHandlers).
enum PointerCall : unsigned {
  kPointerEnter = 1u << 0, kPointerExit = 1u << 1, kPointerDown = 1u << 2, kPointerUp = 1u << 3,
  kPointerClick = 1u << 4, kBeginDrag = 1u << 5, kDrag = 1u << 6, kEndDrag = 1u << 7, kDrop = 1u << 8,
};

}  // namespace qr
