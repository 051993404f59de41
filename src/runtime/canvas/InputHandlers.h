#pragma once

#include <string>

#include "runtime/Input.h"
#include "runtime/Math.h"

namespace qr {

struct PointerEventData;

// A key or typed text as the event system hands it to the selected object. Modifiers are those held when the event
// arrived, in the order events came (a Ctrl released earlier in the same frame is not held).
struct KeyEventData {
  InputEvent::Type type = InputEvent::Type::KeyDown;  // KeyDown, KeyUp or Text
  std::string key;                                    // SDL key name, for KeyDown and KeyUp
  std::string text;                                   // for Text
  bool ctrl = false, shift = false;
  bool used = false;
  void Use() { used = true; }
};

// A component that takes the keyboard while its object is the event system's selected object (a text field).
// A primary pointer-down selects the nearest object, from the hit one up through its ancestors, that carries one;
// a down anywhere else, or on nothing, takes the selection away. Keys and typed text then go to every enabled
// component of the selected object that implements this, in order.
class IKeyboardHandler {
 public:
  virtual ~IKeyboardHandler() = default;
  virtual void OnSelect() {}
  virtual void OnDeselect() {}
  virtual void OnKeyboard(KeyEventData& e) = 0;
};

// A component that takes the mouse wheel: the nearest one from the object under the pointer up through its
// ancestors gets each wheel event. `scroll` is in notches, x to the right, y away from the player.
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& e, Vector2 scroll) = 0;
};

}  // namespace qr
