/*
 * Edits one line of UTF-8 text and shows the part of it that fits the Text. Keys arrive in
 * OnKeyboard; edits pass through Insert or DeleteRange to Changed, which lays out the view with
 * Refresh before telling listeners. The caret, the anchor and the view's two ends are byte offsets
 * into text_, so code that replaces text_ has to set the caret and call Refresh afterwards.
 * OnSelect opens an edit and EndEdit closes it; in between focused_ is set, and typing, dragging
 * and caret drawing depend on it.
 */
#include "runtime/canvas/InputField.h"

#include <algorithm>
#include <cmath>

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/canvas/EventSystem.h"
#include "runtime/canvas/PointerEventData.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/Text.h"
#include "runtime/render/TextMetrics.h"

namespace qr {
namespace {

// UTF-8 bytes of the form 10xxxxxx continue a character; the helpers below find character starts
// by skipping them.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

size_t Next(const std::string& s, size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

size_t Prev(const std::string& s, size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && IsContinuation(static_cast<unsigned char>(s[i]))) --i;
  return i;
}

// An offset inside a character moves back to its first byte; one past the end becomes s.size(),
// which counts as a boundary.
size_t OnBoundary(const std::string& s, size_t i) {
  i = std::min(i, s.size());
  while (i > 0 && i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]))) --i;
  return i;
}

// Counts the bytes that begin a character, so from and to should lie on boundaries.
size_t CountChars(const std::string& s, size_t from = 0, size_t to = std::string::npos) {
  to = std::min(to, s.size());
  size_t n = 0;
  for (size_t i = from; i < to; ++i)
    if (!IsContinuation(static_cast<unsigned char>(s[i]))) ++n;
  return n;
}

// Letters, digits and every non-ASCII character make up words; the rest (spaces, punctuation) separates them.
bool IsWordByte(unsigned char c) {
  return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Skips separators first, then the word: in "foo, bar" offset 8 goes to 5, and 5 goes to 0.
size_t PrevWord(const std::string& s, size_t i) {
  while (i > 0 && !IsWordByte(static_cast<unsigned char>(s[i - 1]))) i = Prev(s, i);
  while (i > 0 && IsWordByte(static_cast<unsigned char>(s[i - 1]))) i = Prev(s, i);
  return i;
}

// Stops at the end of a word, not at the start of the next: in "foo, bar" offset 0 goes to 3, and
// 3 goes to 8.
size_t NextWord(const std::string& s, size_t i) {
  while (i < s.size() && !IsWordByte(static_cast<unsigned char>(s[i]))) i = Next(s, i);
  while (i < s.size() && IsWordByte(static_cast<unsigned char>(s[i]))) i = Next(s, i);
  return i;
}

// One line of well-formed UTF-8: line breaks and tabs become spaces (a CR LF pair one space), other control
// characters and malformed bytes are dropped.
std::string Sanitize(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      // The CR is dropped without output; the LF on the next pass writes the single space for the
      // pair.
      if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
        ++i;
        continue;
      }
      if (c == '\n' || c == '\r' || c == '\t') out += ' ';
      else if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The lead byte gives the length; 0 marks a byte that cannot start a character, such as a
    // stray continuation byte.
    const size_t len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    bool ok = len > 0 && i + len <= in.size() && !(c >= 0xF5);
    for (size_t k = 1; ok && k < len; ++k) ok = IsContinuation(static_cast<unsigned char>(in[i + k]));
    if (ok) out.append(in, i, len);
    // After a bad sequence just one byte is skipped, so a good character right behind it is still
    // found.
    i += ok ? len : 1;
  }
  return out;
}

// The first `chars` characters of s.
std::string Head(const std::string& s, size_t chars) {
  size_t i = 0;
  for (size_t n = 0; n < chars && i < s.size(); ++n) i = Next(s, i);
  return s.substr(0, i);
}

}  // namespace

// Counted in characters, not bytes; a zero or negative characterLimit leaves kMaxCharacters as the
// bound.
size_t InputField::Limit() const {
  return characterLimit > 0 ? std::min(static_cast<size_t>(characterLimit), kMaxCharacters) : kMaxCharacters;
}

// Cleans before cutting, so dropped characters do not use up the limit.
void InputField::SetTextWithoutNotify(std::string value) {
  value = Sanitize(value);
  value = Head(value, Limit());
  text_ = std::move(value);
  caret_ = anchor_ = text_.size();
  Refresh();
}

// Compares after cleaning and cutting, so a value that ends up as the present text raises nothing.
void InputField::SetText(std::string value) {
  const std::string before = text_;
  SetTextWithoutNotify(std::move(value));
  if (text_ != before) Changed();
}

std::string InputField::selectedText() const {
  const size_t a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
  return text_.substr(a, b - a);
}

void InputField::SetSelection(size_t anchor, size_t caret) {
  anchor_ = OnBoundary(text_, anchor);
  caret_ = OnBoundary(text_, caret);
  blinkStart_ = engine().time().RealTime();
  Refresh();
}

void InputField::ActivateInputField() {
  if (auto* es = EventSystem::Of(engine())) es->SetSelectedGameObject(gameObject());
  else OnSelect();
  // OnSelect sets this flag; left set, the next pointer-down would count as the focusing one and
  // keep the whole text selected.
  focusedByThisDown_ = false;  // no pointer-down follows to place the caret
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  EndEdit(false);
}

void InputField::Awake() {
  Selectable::Awake();
  // One line: the field scrolls its text sideways instead of wrapping it.
  if (Text* t = textComponent.Get()) t->wrap = false;
}

void InputField::Start() {
  // The check on caretGraphic_ keeps a field from getting a second caret object.
  if (Text* t = textComponent.Get(); t && !caretGraphic_) {
    GameObject* go = engine().CreateObject("Caret", t->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* caret = go->AddComponent<InputFieldCaret>();
    caret->field = this;
    // The caret covers the whole Text, so it must not catch pointer hits itself.
    caret->raycastTarget = false;
    caretGraphic_ = caret;
  }
  Refresh();
}

void InputField::LateUpdate() { Refresh(); }

void InputField::OnDisable() {
  Selectable::OnDisable();
  if (focused_) EndEdit(false);
}

void InputField::OnDestroy() {
  // The caret object hangs under the Text, not directly under this field, so it is destroyed
  // explicitly.
  if (InputFieldCaret* c = caretGraphic_.Get()) engine().Destroy(c->gameObject());
}

// Gives the Text's place and font size in screen pixels; ok stays false while there is no Text or
// its rectangle has no size. A rectangle 30 units high drawn 60 pixels high has scale 2, so font
// size 14 becomes 28.
InputField::Metrics InputField::Measure() const {
  Metrics m;
  const Text* t = textComponent.Get();
  const RectTransform* rt = t ? t->rectTransform() : nullptr;
  if (!rt || rt->rect().height <= 0 || rt->screenRect().width <= 0) return m;
  m.screen = rt->screenRect();
  const float scale = m.screen.height / rt->rect().height;
  m.pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(t->fontSize) * scale)));
  m.bold = t->bold;
  // Alignment values run row by row, three columns each: 5 is column 2 here and row 1 in the
  // caret's Emit.
  m.column = static_cast<int>(t->alignment) % 3;
  m.ok = true;
  return m;
}

// Brings the placeholder, the offsets and the Text in line with text_. Runs after edits and on
// each LateUpdate, so a moved or resized Text is picked up too.
void InputField::Refresh() {
  Text* t = textComponent.Get();
  if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty());
  caret_ = OnBoundary(text_, caret_);
  anchor_ = OnBoundary(text_, anchor_);
  if (!t) return;
  const Metrics m = Measure();
  // Measuring is the costly part, and most frames change nothing.
  const ShownKey key{text_, caret_, m.screen, m.pixelSize, m.bold};
  // The Text's own string is compared as well, so a change made to it from outside is overwritten.
  if (shownFor_ && *shownFor_ == key && t->text == text_.substr(drawStart_, drawEnd_ - drawStart_)) return;
  shownFor_ = key;
  const std::filesystem::path& fonts = engine().assets().dataDir();  // where the drawing finds its fonts
  auto width = [&](size_t a, size_t b) {
    return TextMetrics::Width(fonts, std::string_view(text_).substr(a, b - a), m.pixelSize, m.bold);
  };
  // Without usable metrics the whole text is shown, since nothing can be fitted.
  if (!m.ok || width(0, text_.size()) <= m.screen.width) {
    drawStart_ = 0;
    drawEnd_ = text_.size();
  } else {
    // Only as much as fits, with the caret inside: the view follows the caret and stays full at the end.
    const float w = m.screen.width;
    // A caret left of the view pulls the start back to it; one too far right pushes the start
    // forward. With 10 pixels a character and room for 5, caret 8 of 8 shows 3 to 8, and moving it
    // to 2 then shows 2 to 7.
    drawStart_ = std::min(OnBoundary(text_, drawStart_), caret_);
    while (drawStart_ < caret_ && width(drawStart_, caret_) > w) drawStart_ = Next(text_, drawStart_);
    size_t end = caret_;
    while (end < text_.size() && width(drawStart_, Next(text_, end)) <= w) end = Next(text_, end);
    // When the view reaches the end of the text, it takes in earlier characters while they fit, so
    // deleting at the end leaves no gap.
    if (end == text_.size())
      while (drawStart_ > 0 && width(Prev(text_, drawStart_), end) <= w) drawStart_ = Prev(text_, drawStart_);
    drawEnd_ = end;
  }
  std::string shown = text_.substr(drawStart_, drawEnd_ - drawStart_);
  if (t->text != shown) t->SetText(std::move(shown));
}

float InputField::CaretScreenX(size_t pos) const {
  const Metrics m = Measure();
  if (!m.ok) return 0;
  // Positions outside the view are pulled to its nearer edge, which also clips a selection box to
  // the visible text.
  pos = std::clamp(OnBoundary(text_, pos), drawStart_, drawEnd_);
  const std::string_view shown = std::string_view(text_).substr(drawStart_, drawEnd_ - drawStart_);
  const std::filesystem::path& fonts = engine().assets().dataDir();
  const float full = TextMetrics::Width(fonts, shown, m.pixelSize, m.bold);
  // Where drawing puts the line: the same alignment and the same rounding to whole pixels.
  float x0 = m.column == 0 ? m.screen.x
             : m.column == 1 ? m.screen.x + (m.screen.width - full) * 0.5f
                             : m.screen.x + m.screen.width - full;
  x0 = std::round(x0);
  return x0 + TextMetrics::Width(fonts, shown.substr(0, pos - drawStart_), m.pixelSize, m.bold);
}

// Measures each boundary in the view and keeps the nearest; on a tie the earlier one stays. With
// boundaries at 100 and 110, x 104 picks the first and 106 the second.
size_t InputField::PositionAtScreenX(float x) const {
  size_t best = drawStart_;
  float bestDistance = std::abs(CaretScreenX(best) - x);
  for (size_t i = drawStart_; i < drawEnd_;) {
    i = Next(text_, i);
    const float d = std::abs(CaretScreenX(i) - x);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

void InputField::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (e.button != 0 || !focused_) return;
  const size_t at = PositionAtScreenX(e.position.x);
  // Kept even when the select-all below leaves the selection alone, so that a drag can still start
  // from this point.
  dragAnchor_ = at;
  if (focusedByThisDown_ && onFocusSelectAll) {
    focusedByThisDown_ = false;
    return;  // the whole text stays selected, ready to be typed over
  }
  focusedByThisDown_ = false;
  SetSelection(at, at);
}

void InputField::OnBeginDrag(PointerEventData& e) {
  if (e.button != 0 || !focused_) return;
  // Starts from dragAnchor_, because after a focusing click anchor_ is 0 with the whole text
  // selected. OnDrag can then keep anchor_ and move just the caret.
  SetSelection(dragAnchor_, PositionAtScreenX(e.position.x));
}

void InputField::OnDrag(PointerEventData& e) {
  if (e.button != 0 || !focused_) return;
  SetSelection(anchor_, PositionAtScreenX(e.position.x));
}

void InputField::OnEndDrag(PointerEventData&) {}

void InputField::OnSelect() {
  // A repeated select must not pass, or editStartText_ would be overwritten in mid-edit and Escape
  // would restore the wrong text.
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  focusedByThisDown_ = true;
  editStartText_ = text_;
  engine().input().SetTextInputWanted(true);
  if (onFocusSelectAll) SetSelection(0, text_.size());
  else SetSelection(text_.size(), text_.size());
}

void InputField::OnDeselect() {
  if (focused_) EndEdit(false);
}

// Closes an edit for all ways out: Return, Escape, losing the selection, or being disabled. The
// text is kept as it stands.
void InputField::EndEdit(bool submitted) {
  // Cleared before the event system's selection is dropped, so an OnDeselect caused by that finds
  // no focus and does not end the edit twice.
  focused_ = false;
  focusedByThisDown_ = false;
  engine().input().SetTextInputWanted(false);
  anchor_ = caret_;
  if (auto* es = EventSystem::Of(engine()); es && es->selectedGameObject() == gameObject())
    es->SetSelectedGameObject(nullptr);
  if (submitted) {
    RunCalls(onSubmit);
    onSubmitEvent.Invoke(text_);
  }
  RunCalls(onEndEdit);
  onEndEditEvent.Invoke(text_);
  Refresh();
}

void InputField::RunCalls(const ActionList& list) const {
  // Each call is copied, so putting the text into its argument leaves the list's stored argument
  // unchanged.
  for (auto call : list.calls) {
    if (!call.target || !call.operation) continue;
    if (call.operation->arg == ArgKind::String) call.argument = text_;
    call.operation->Call(*call.target.Get(), call.argument);
  }
}

// The layout comes first, so listeners find the Text already showing the new value. Restarting the
// blink keeps the caret visible while typing.
void InputField::Changed() {
  blinkStart_ = engine().time().RealTime();
  Refresh();
  RunCalls(onValueChanged);
  onValueChangedEvent.Invoke(text_);
}

void InputField::DeleteRange(size_t from, size_t to) {
  // An empty range, such as Backspace at the start of the text, raises no change.
  if (from >= to) return;
  text_.erase(from, to - from);
  caret_ = anchor_ = from;
  Changed();
}

void InputField::Insert(std::string typed) {
  typed = Sanitize(typed);
  const size_t a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
  // The selected characters are about to go, so they free room: with a limit of 10, a full text
  // and 3 selected, 7 are kept and 3 may come in.
  const size_t kept = CountChars(text_) - CountChars(text_, a, b);
  typed = Head(typed, Limit() > kept ? Limit() - kept : 0);
  if (typed.empty() && a == b) return;
  text_.replace(a, b - a, typed);
  caret_ = anchor_ = a + typed.size();
  Changed();
}

// Without extend the anchor follows the caret and the selection is gone; with it the anchor stays
// put.
void InputField::MoveCaret(size_t to, bool extend) {
  caret_ = OnBoundary(text_, to);
  if (!extend) anchor_ = caret_;
  blinkStart_ = engine().time().RealTime();
  Refresh();
}

void InputField::OnKeyboard(KeyEventData& e) {
  if (!focused_) return;
  const bool editable = !readOnly && IsInteractable();
  if (e.type == InputEvent::Type::Text) {
    if (editable) Insert(e.text);
    // Typed text is used up even when the field is read-only.
    e.Use();
    return;
  }
  if (e.type != InputEvent::Type::KeyDown) return;
  const std::string& k = e.key;
  const size_t a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
  // Marked as used in advance, so that the early returns below count as handled; the last branch
  // takes it back for keys the field does not know.
  e.Use();
  if (k == "Backspace" || k == "Delete") {
    if (!editable) return;
    if (a != b) DeleteRange(a, b);
    else if (k == "Backspace") DeleteRange(e.ctrl ? PrevWord(text_, caret_) : Prev(text_, caret_), caret_);
    else DeleteRange(caret_, e.ctrl ? NextWord(text_, caret_) : Next(text_, caret_));
  } else if (k == "Left") {
    // A plain arrow on a selection goes to its edge and does not step further.
    if (a != b && !e.shift) MoveCaret(a, false);
    else MoveCaret(e.ctrl ? PrevWord(text_, caret_) : Prev(text_, caret_), e.shift);
  } else if (k == "Right") {
    if (a != b && !e.shift) MoveCaret(b, false);
    else MoveCaret(e.ctrl ? NextWord(text_, caret_) : Next(text_, caret_), e.shift);
  } else if (k == "Home") {
    MoveCaret(0, e.shift);
  } else if (k == "End") {
    MoveCaret(text_.size(), e.shift);
  } else if (e.ctrl && k == "A") {
    SetSelection(0, text_.size());
  } else if (e.ctrl && (k == "C" || k == "X")) {
    if (a == b) return;
    engine().input().SetClipboardText(selectedText());
    if (k == "X" && editable) DeleteRange(a, b);
  } else if (e.ctrl && k == "V") {
    if (editable) Insert(engine().input().clipboardText());
  } else if (k == "Return" || k == "Keypad_Enter") {
    EndEdit(true);
  } else if (k == "Escape") {
    // Compared before the text is put back. Listeners get onValueChanged with the restored text
    // first, then onEndEdit from EndEdit, and no submit.
    const bool changed = text_ != editStartText_;
    text_ = editStartText_;
    caret_ = anchor_ = text_.size();
    if (changed) Changed();
    EndEdit(false);
  } else {
    e.used = false;
  }
}

// Takes its place from the field's own measurements, not from the passed rectangle, so that caret
// and text line up.
void InputFieldCaret::Emit(DrawList& out, Rect, int outputH, Color tint, const Sprite*) const {
  const InputField* f = field.Get();
  if (!f || !f->focused_) return;
  const InputField::Metrics m = f->Measure();
  if (!m.ok) return;
  const Text* t = f->textComponent.Get();
  const float lineH = TextMetrics::LineHeight(f->engine().assets().dataDir(), m.pixelSize, m.bold);
  // The line's place inside the Text's rectangle, as drawing places it (top-left origin).
  const int row = t ? static_cast<int>(t->alignment) / 3 : 1;
  // Turns the bottom-left origin of the screen rectangle into the top-left one that drawing uses.
  const float top = static_cast<float>(outputH) - m.screen.y - m.screen.height;
  float y = row == 0 ? top : row == 1 ? top + (m.screen.height - lineH) * 0.5f : top + m.screen.height - lineH;
  y = std::round(y);
  DrawCommand d;
  d.kind = DrawCommand::Kind::Fill;
  d.y = y;
  d.h = lineH;
  if (f->hasSelection()) {
    const float x0 = f->CaretScreenX(std::min(f->caret_, f->anchor_));
    const float x1 = f->CaretScreenX(std::max(f->caret_, f->anchor_));
    d.x = x0;
    d.w = x1 - x0;
    d.color = f->selectionColor * tint;
  } else {
    if (f->caretBlinkRate > 0) {
      const double period = 1.0 / f->caretBlinkRate;
      const double since = f->engine().time().RealTime() - f->blinkStart_;
      // Visible for the first half of each period: at 0.85 blinks per second that is about 0.59 of
      // 1.18 seconds, counted from the last edit or move.
      if (std::fmod(std::max(0.0, since), period) >= period * 0.5) return;
    }
    const float scale = m.screen.height / std::max(1.0f, f->textComponent->rectTransform()->rect().height);
    // At least one pixel wide, so a small canvas scale does not make the caret vanish.
    d.w = std::max(1.0f, std::round(f->caretWidth * scale));
    d.x = f->CaretScreenX(f->caret_) - d.w * 0.5f;
    d.color = f->caretColor * tint;
  }
  // A selection wholly outside the view has both ends at the same edge, giving width 0 and no box.
  if (d.w > 0 && d.color.a > 0) out.commands.push_back(d);
}

}  // namespace qr
