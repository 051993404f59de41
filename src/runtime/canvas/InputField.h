#pragma once

#include <optional>
#include <string>

#include "runtime/ActionList.h"
#include "runtime/Event.h"
#include "runtime/canvas/InputHandlers.h"
#include "runtime/canvas/Selectable.h"

namespace qr {

class Text;
class InputFieldCaret;

// A single-line text field (a player's name). The field's own object carries its background (the target graphic
// of its looks, as any Selectable); `textComponent`, a Text inside it, shows the text; `placeholder` (any graphic)
// is shown while the text is empty.
//
// A primary pointer-down on the field gives it the keyboard (the event system's selection; a down anywhere else
// takes it away); the first down selects the whole text when `onFocusSelectAll` is set, later ones place the caret,
// a drag selects. Keys while it has the keyboard:
//   typed text          replaces the selection, or goes in at the caret
//   Backspace / Delete  the selection, or the character before / after the caret (Ctrl: the word)
//   Left / Right        the caret by a character (Ctrl: by a word); Shift extends the selection; without Shift a
//                       selection collapses to its start / end
//   Home / End          the caret to the start / end (Shift extends)
//   Ctrl+A              selects everything; Ctrl+C copies the selection, Ctrl+X cuts it, Ctrl+V pastes the
//                       input queue's clipboard text (the system clipboard in a window)
//   Return              ends the edit and submits (onSubmit, then onEndEdit)
//   Escape              ends the edit and puts back the text it had when the edit began (onEndEdit)
// Line breaks and tabs in typed or pasted text become spaces, other control characters are dropped; the text never
// exceeds `characterLimit` characters (0: none but kMaxCharacters), an insertion that does not fit is cut at the
// limit. A character is a Unicode code point: carets and limits never split one. `readOnly` allows moving,
// selecting and copying only. Losing the keyboard ends the edit (onEndEdit) too.
//
// Changes raise onValueChanged; data calls bound to it, onEndEdit and onSubmit get the text when their operation
// takes a string. The Text shows the part of the text that fits its rectangle around the caret, so a long name
// scrolls sideways as the caret moves; the caret and the selection are drawn by a child the field adds to the Text.
class InputField : public Selectable, public IKeyboardHandler {
 public:
  // However long a paste, no field holds more: one line of a name, not a document (also with no characterLimit).
  static constexpr size_t kMaxCharacters = 1024;

  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  int characterLimit = 0;
  bool readOnly = false;
  bool onFocusSelectAll = true;
  Color caretColor{0.184f, 0.227f, 0.310f, 1};
  Color selectionColor{0.65f, 0.81f, 1.0f, 0.75f};
  float caretWidth = 2;         // canvas units
  float caretBlinkRate = 0.85f;  // blinks per second; 0 = steady
  ActionList onValueChanged, onEndEdit, onSubmit;
  Event<const std::string&> onValueChangedEvent, onEndEditEvent, onSubmitEvent;

  const std::string& text() const { return text_; }
  // Replaces the text (cut to the limit), caret at its end, and raises onValueChanged when it changed.
  void SetText(std::string value);
  void SetTextWithoutNotify(std::string value);

  // Byte offsets into text(), always on character boundaries. The selection runs between the anchor and the caret.
  size_t caretPosition() const { return caret_; }
  size_t selectionAnchor() const { return anchor_; }
  bool hasSelection() const { return caret_ != anchor_; }
  std::string selectedText() const;
  // Clamped into the text and moved back onto character boundaries.
  void SetSelection(size_t anchor, size_t caret);

  bool isFocused() const { return focused_; }
  // Takes the keyboard (through the event system, as a pointer-down would), or gives it away.
  void ActivateInputField();
  void DeactivateInputField();

  // What the Text shows: text()[drawStart() .. drawEnd()).
  size_t drawStart() const { return drawStart_; }
  size_t drawEnd() const { return drawEnd_; }
  // Screen x (pixels) of a caret before byte `pos` of the text, from the last layout; the caret's vertical extent.
  float CaretScreenX(size_t pos) const;
  // The caret position nearest to a screen x.
  size_t PositionAtScreenX(float x) const;

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnSelect() override;
  void OnDeselect() override;
  void OnKeyboard(KeyEventData& e) override;

 private:
  friend class InputFieldCaret;
  void Insert(std::string typed);
  void DeleteRange(size_t from, size_t to);
  void MoveCaret(size_t to, bool extend);
  void Changed();
  void EndEdit(bool submitted);
  void RunCalls(const ActionList& list) const;
  void Refresh();  // what the Text shows, the placeholder, the caret child
  struct Metrics {
    bool ok = false;
    Rect screen;     // the Text's rectangle, pixels, origin bottom left
    int pixelSize = 0;
    bool bold = true;
    int column = 0;  // 0 left, 1 centre, 2 right
  };
  Metrics Measure() const;
  size_t Limit() const;
  struct ShownKey {
    std::string text;
    size_t caret;
    Rect screen;
    int pixelSize;
    bool bold;
    bool operator==(const ShownKey&) const = default;
  };
  std::optional<ShownKey> shownFor_;
  std::string text_;
  std::string editStartText_;
  size_t caret_ = 0, anchor_ = 0;
  size_t drawStart_ = 0, drawEnd_ = 0;
  size_t dragAnchor_ = 0;  // where the last pointer-down was, for a drag that selects from there
  bool focused_ = false;
  bool focusedByThisDown_ = false;
  double blinkStart_ = 0;
  Ref<InputFieldCaret> caretGraphic_;
};

// Draws a field's selection (a box in selectionColor) or its blinking caret (a bar in caretColor) while the field
// has the keyboard. Added by the field as a child of its Text, stretched over it.
class InputFieldCaret : public Graphic {
 public:
  Ref<InputField> field;
  void Emit(DrawList& out, Rect screen, int outputH, Color tint, const Sprite* swap) const override;
};

}  // namespace qr
