#include "runtime/Input.h"

#include <algorithm>

namespace qr {

const char* InputEventTypeName(InputEvent::Type type) {
  switch (type) {
    case InputEvent::Type::PointerDown: return "down";
    case InputEvent::Type::PointerUp: return "up";
    case InputEvent::Type::PointerMove: return "move";
    case InputEvent::Type::KeyDown: return "keydown";
    case InputEvent::Type::KeyUp: return "keyup";
    case InputEvent::Type::Text: return "text";
    case InputEvent::Type::Wheel: return "wheel";
    case InputEvent::Type::Clipboard: return "clipboard";
  }
  return "?";
}

void InputQueue::Push(InputEvent e) {
  // Keep frame order while preserving push order inside a frame.
  auto it = std::upper_bound(events_.begin(), events_.end(), e.frame,
                             [](long long f, const InputEvent& x) { return f < x.frame; });
  events_.insert(it, std::move(e));
}

std::vector<InputEvent> InputQueue::Take(long long frame) {
  auto end = std::upper_bound(events_.begin(), events_.end(), frame,
                              [](long long f, const InputEvent& x) { return f < x.frame; });
  std::vector<InputEvent> out(std::make_move_iterator(events_.begin()), std::make_move_iterator(end));
  events_.erase(events_.begin(), end);
  return out;
}

void InputQueue::SetClipboardText(std::string text) {
  clipboard_ = std::move(text);
  if (clipboardSink_) clipboardSink_(clipboard_);
}

long long InputQueue::LastFrame() const { return events_.empty() ? -1 : events_.back().frame; }

void InputQueue::BeginFrame(const std::vector<InputEvent>& delivered) {
  downThisFrame_.clear();
  buttonsDownThisFrame_.clear();
  for (const InputEvent& e : delivered) {
    if (e.type == InputEvent::Type::PointerDown) buttonsDownThisFrame_.insert(e.button);
    switch (e.type) {
      // Text, the wheel and the clipboard reach the event system in order; they change no polled state.
      case InputEvent::Type::Text:
      case InputEvent::Type::Wheel:
      case InputEvent::Type::Clipboard: break;
      case InputEvent::Type::KeyDown:
        if (!held_.count(e.key)) downThisFrame_.insert(e.key);
        held_.insert(e.key);
        break;
      case InputEvent::Type::KeyUp: held_.erase(e.key); break;
      case InputEvent::Type::PointerDown:
        pointer_ = e.position;
        pointerPressed_ = true;
        break;
      case InputEvent::Type::PointerUp:
        pointer_ = e.position;
        pointerPressed_ = false;
        break;
      case InputEvent::Type::PointerMove: pointer_ = e.position; break;
    }
  }
}

}  // namespace qr
