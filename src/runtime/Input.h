#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "runtime/Math.h"

namespace qr {

// One input event, stamped with the frame it is delivered at. Pointer positions are screen pixels with the origin
// at the top left, as windows report them. Keys use SDL's key names ("Escape", "Space", "F").
//
// Text is what the keyboard typed (UTF-8, after the layout and any input method), for the text field that has the
// keyboard; a held key may repeat its KeyDown while a field has it. Wheel is the mouse wheel or a two-finger
// swipe, in notches (x to the right, y away from the player), at the pointer's last position. Clipboard carries
// the system clipboard's text as it was when a paste key went down, so a recorded paste replays the same text.
struct InputEvent {
  enum class Type { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp, Text, Wheel, Clipboard };
  Type type = Type::PointerMove;
  long long frame = 0;
  Vector2 position;  // pointer events
  int button = 0;    // 0 = primary (left button or the single touch)
  std::string key;   // key events
  // The position is a world point, turned into pixels through the main camera when the event is delivered (replays
  // that must survive a change of screen size give positions this way).
  bool worldUnits = false;
  std::string text = {};  // Text, Clipboard
  Vector2 scroll = {};    // Wheel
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
  // A pointer button (0 primary, 1 right, 2 middle) went down in the current frame.
  bool GetPointerButtonDown(int button) const { return buttonsDownThisFrame_.count(button) > 0; }
  void BeginFrame(const std::vector<InputEvent>& delivered);

  // Text entry: a text field that takes the keyboard asks for it, and the window turns the system's text input
  // (and a phone's on-screen keyboard) on exactly while it is asked for. Off, no Text events arrive.
  void SetTextInputWanted(bool wanted) { textInputWanted_ = wanted; }
  bool textInputWanted() const { return textInputWanted_; }

  // The clipboard as the game sees it. Copy and cut write it with SetClipboardText, which also hands the text to
  // the sink (the window's: the system clipboard); a Clipboard event replaces it with the system's text without
  // writing back. Headless runs keep it in memory only.
  const std::string& clipboardText() const { return clipboard_; }
  void SetClipboardText(std::string text);
  void ReceiveClipboard(std::string text) { clipboard_ = std::move(text); }
  void SetClipboardSink(std::function<void(const std::string&)> sink) { clipboardSink_ = std::move(sink); }

 private:
  std::set<int> buttonsDownThisFrame_;
  bool textInputWanted_ = false;
  std::string clipboard_;
  std::function<void(const std::string&)> clipboardSink_;
  // Taken events are only counted off the front (head_) and dropped in bulk, so a replay of many events costs the
  // same per frame as a short one.
  std::vector<InputEvent> events_;
  size_t head_ = 0;
  std::set<std::string> downThisFrame_, held_;
  Vector2 pointer_;
  bool pointerPressed_ = false;
};

}  // namespace qr
