#pragma once

#include <set>
#include <string>
#include <vector>

#include "runtime/Math.h"

namespace qr {

// One input event, stamped with the frame it is delivered at. Pointer positions are screen pixels with the origin
// at the top left, as windows report them. Keys use SDL's key names ("Escape", "Space", "F").
struct InputEvent {
  enum class Type { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp };
  Type type = Type::PointerMove;
  long long frame = 0;
  Vector2 position;  // pointer events
  int button = 0;    // 0 = primary (left button or the single touch)
  std::string key;   // key events
  // The position is a world point, turned into pixels through the main camera when the event is delivered (replays
  // that must survive a change of screen size give positions this way).
  bool worldUnits = false;
};

const char* InputEventTypeName(InputEvent::Type type);

// Events waiting for their frame. The window feeds it as events arrive (stamped with the coming frame); a replay
// fills it up front. Events of a frame are delivered at the start of that frame, before its fixed steps.
class InputQueue {
 public:
  void Push(InputEvent e);
  // Removes and returns the events stamped with `frame` or earlier, in the order they were pushed.
  std::vector<InputEvent> Take(long long frame);
  bool empty() const { return head_ == events_.size(); }
  long long LastFrame() const;

  // Key state of the current frame, kept by the engine as it delivers events.
  bool GetKeyDown(const std::string& key) const { return downThisFrame_.count(key) > 0; }
  bool GetKey(const std::string& key) const { return held_.count(key) > 0; }
  Vector2 pointerPosition() const { return pointer_; }
  bool pointerPressed() const { return pointerPressed_; }
  void BeginFrame(const std::vector<InputEvent>& delivered);

 private:
  // Taken events are only counted off the front (head_) and dropped in bulk, so a replay of many events costs the
  // same per frame as a short one.
  std::vector<InputEvent> events_;
  size_t head_ = 0;
  std::set<std::string> downThisFrame_, held_;
  Vector2 pointer_;
  bool pointerPressed_ = false;
};

}  // namespace qr
