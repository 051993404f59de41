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
  // Keep frame order while preserving push order inside a frame. Events arrive in frame order (a window stamps
  // them with the coming frame, a replay is sorted), so this is nearly always an append.
  auto first = events_.begin() + static_cast<std::ptrdiff_t>(head_);
  auto it = events_.empty() || events_.back().frame <= e.frame
                ? events_.end()
                : std::upper_bound(first, events_.end(), e.frame,
                                   [](long long f, const InputEvent& x) { return f < x.frame; });
  events_.insert(it, std::move(e));
}

std::vector<InputEvent> InputQueue::Take(long long frame) {
  auto first = events_.begin() + static_cast<std::ptrdiff_t>(head_);
  auto end = std::upper_bound(first, events_.end(), frame,
                              [](long long f, const InputEvent& x) { return f < x.frame; });
  std::vector<InputEvent> out(std::make_move_iterator(first), std::make_move_iterator(end));
  head_ = static_cast<size_t>(end - events_.begin());
  if (head_ == events_.size()) {
    events_.clear();
    head_ = 0;
  } else if (head_ > 1024 && head_ * 2 > events_.size()) {
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  return out;
}

void InputQueue::SetClipboardText(std::string text) {
  clipboard_ = std::move(text);
  if (clipboardSink_) clipboardSink_(clipboard_);
}

long long InputQueue::LastFrame() const { return empty() ? -1 : events_.back().frame; }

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
        if (!e.worldUnits) pointer_ = e.position;  // world points become pixels only in the event system
        pointerPressed_ = true;
        break;
      case InputEvent::Type::PointerUp:
        if (!e.worldUnits) pointer_ = e.position;
        pointerPressed_ = false;
        break;
      case InputEvent::Type::PointerMove:
        if (!e.worldUnits) pointer_ = e.position;
        break;
    }
  }
}

}  // namespace qr
