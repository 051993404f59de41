// The single-line text field: editing as a table of key sequences, the length limit and what pasted text becomes,
// the events it raises, and the pointer (focus, caret placement, drag selection, losing focus), all through the
// event system as a player's keys and clicks arrive.
#include <gtest/gtest.h>

#include "runtime/render/RenderFixture.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/EventSystem.h"
#include "runtime/canvas/InputField.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/Text.h"

using namespace qr;

namespace {

// A 400x60 field in the middle of a 1280x720 screen (440..840 x 330..390, top-left origin), its text inset 10
// units, left-aligned, and a button-less label elsewhere to click away on.
const char* kFieldScene = R"({"format":1,"objects":[
  {"id":"cam","position":[0,0,-10],"components":[{"type":"Camera","orthographicSize":5}]},
  {"id":"canvas","components":[{"type":"Canvas"},{"type":"RectTransform"},{"type":"GraphicRaycaster"}],
   "children":[
    {"id":"field","components":[
      {"type":"RectTransform","sizeDelta":[400,60]},
      {"type":"Image"},
      {"type":"InputField","textComponent":{"object":"text","component":"Text"},
       "placeholder":{"object":"hint","component":"Text"}, "characterLimit":31,
       "onValueChanged":[{"target":{"object":"echo","component":"Text"},"operation":"SetText","argument":""}]}
    ],"children":[
      {"id":"text","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[-20,0]},
                                 {"type":"Text","fontSize":24,"alignment":"MiddleLeft","raycastTarget":false}]},
      {"id":"hint","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[-20,0]},
                                 {"type":"Text","text":"Your name","fontSize":24,"alignment":"MiddleLeft",
                                  "raycastTarget":false}]}
    ]},
    {"id":"echo","components":[{"type":"RectTransform","anchoredPosition":[0,-200],"sizeDelta":[400,60]},
                               {"type":"Text"}]}
  ]}
]})";

struct FieldStage : render_test::Stage {
  InputField* field = nullptr;
  Text* shown = nullptr;
  FieldStage() {
    EXPECT_TRUE(engine->LoadSceneNow(testing_support::CompileScene(*engine, kFieldScene)));
    field = engine->FindObjectOfType<InputField>();
    shown = engine->Find("text")->GetComponent<Text>();
    engine->Frame();
    CanvasSystem::Of(*engine)->Layout();
  }
  void Event(InputEvent::Type t, std::string key = {}, std::string text = {}) {
    InputEvent e;
    e.type = t;
    e.key = std::move(key);
    e.text = std::move(text);
    EventSystem::Of(*engine)->Process(e);
  }
  // "Ctrl+Shift+Left": the modifiers go down, the key goes down and up, the modifiers come up.
  void Press(const std::string& chord) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t plus; (plus = chord.find('+', from)) != std::string::npos; from = plus + 1)
      parts.push_back(chord.substr(from, plus - from));
    const std::string key = chord.substr(from);
    for (auto& m : parts) Event(InputEvent::Type::KeyDown, m == "Ctrl" ? "Left_Ctrl" : "Left_Shift");
    Event(InputEvent::Type::KeyDown, key);
    Event(InputEvent::Type::KeyUp, key);
    for (auto& m : parts) Event(InputEvent::Type::KeyUp, m == "Ctrl" ? "Left_Ctrl" : "Left_Shift");
  }
  void Type(const std::string& text) { Event(InputEvent::Type::Text, {}, text); }
  void Paste(const std::string& clipboard) {
    Event(InputEvent::Type::Clipboard, {}, clipboard);
    Press("Ctrl+V");
  }
  void Pointer(InputEvent::Type t, float x, float y) {
    InputEvent e;
    e.type = t;
    e.position = {x, y};
    EventSystem::Of(*engine)->Process(e);
  }
  void Click(float x, float y) {
    Pointer(InputEvent::Type::PointerMove, x, y);
    Pointer(InputEvent::Type::PointerDown, x, y);
    Pointer(InputEvent::Type::PointerUp, x, y);
  }
};

// One edit: start from `text` with the selection anchor..caret, run the steps (a chord to press, "type:TEXT" or
// "paste:TEXT"), and expect the text, the selection and the clipboard.
struct EditCase {
  const char* what;
  std::string text;
  size_t anchor, caret;
  std::vector<std::string> steps;
  std::string expected;
  size_t expectedAnchor, expectedCaret;
  std::string clipboard = "";
  int limit = 31;
  bool readOnly = false;
};

TEST(InputField, EditingKeysAsATable) {
  const std::string e = "\xC3\xA9";  // é, two bytes
  const EditCase cases[] = {
      {"typing into an empty field", "", 0, 0, {"type:Ada"}, "Ada", 3, 3},
      {"typing at the caret", "Ada", 1, 1, {"type:x"}, "Axda", 2, 2},
      {"typing replaces the selection", "Lovelace", 0, 4, {"type:X"}, "Xlace", 1, 1},
      {"backspace removes the character before", "Ada", 3, 3, {"Backspace"}, "Ad", 2, 2},
      {"backspace at the start does nothing", "Ada", 0, 0, {"Backspace"}, "Ada", 0, 0},
      {"backspace removes the selection", "Ada", 0, 2, {"Backspace"}, "a", 0, 0},
      {"delete removes the character after", "Ada", 0, 0, {"Delete"}, "da", 0, 0},
      {"delete at the end does nothing", "Ada", 3, 3, {"Delete"}, "Ada", 3, 3},
      {"ctrl+backspace removes the word before", "Ada Lovelace", 12, 12, {"Ctrl+Backspace"}, "Ada ", 4, 4},
      {"ctrl+delete removes the word after", "Ada Lovelace", 0, 0, {"Ctrl+Delete"}, " Lovelace", 0, 0},
      {"left collapses a selection to its start", "Ada", 3, 1, {"Left"}, "Ada", 1, 1},
      {"right collapses a selection to its end", "Ada", 3, 1, {"Right"}, "Ada", 3, 3},
      {"left moves by one character", "Ada", 2, 2, {"Left"}, "Ada", 1, 1},
      {"shift+left extends the selection", "Ada", 3, 3, {"Shift+Left", "Shift+Left"}, "Ada", 3, 1},
      {"shift+home selects to the start", "Ada", 2, 2, {"Shift+Home"}, "Ada", 2, 0},
      {"end moves to the end", "Ada", 0, 0, {"End"}, "Ada", 3, 3},
      {"ctrl+left jumps a word", "Ada Lovelace", 12, 12, {"Ctrl+Left"}, "Ada Lovelace", 4, 4},
      {"ctrl+right jumps a word", "Ada Lovelace", 0, 0, {"Ctrl+Right"}, "Ada Lovelace", 3, 3},
      {"ctrl+a then typing replaces everything", "Ada", 1, 1, {"Ctrl+A", "type:Bo"}, "Bo", 2, 2},
      {"ctrl+c copies and keeps the text", "Ada Lovelace", 0, 3, {"Ctrl+C"}, "Ada Lovelace", 0, 3, "Ada"},
      {"ctrl+x cuts", "Ada Lovelace", 3, 12, {"Ctrl+X"}, "Ada", 3, 3, " Lovelace"},
      {"copy without a selection leaves the clipboard", "Ada", 1, 1, {"Ctrl+C"}, "Ada", 1, 1, ""},
      {"paste goes in at the caret", "Ada", 3, 3, {"paste: L."}, "Ada L.", 6, 6, " L."},
      {"pasted line breaks and tabs become spaces", "", 0, 0, {"paste:a\r\nb\tc\nd"}, "a b c d", 7, 7,
       "a\r\nb\tc\nd"},
      {"control characters are dropped", "", 0, 0, {"type:a\x01" "b\x7F" "c"}, "abc", 3, 3},
      {"malformed UTF-8 is dropped", "", 0, 0, {"type:a\xC3" "b"}, "ab", 2, 2},
      {"the limit cuts what is typed", "Ada", 3, 3, {"type:Lovelace"}, "AdaLo", 5, 5, "", 5},
      {"a full field still replaces its selection", "Adams", 3, 5, {"type:xyz"}, "Adaxy", 5, 5, "", 5},
      {"a full field takes nothing more", "Adams", 5, 5, {"type:x", "paste:yz"}, "Adams", 5, 5, "yz", 5},
      {"the limit counts characters, not bytes", "", 0, 0, {"type:" + e + e + e + e}, e + e + e, 6, 6, "", 3},
      {"backspace removes a whole character", "a" + e, 3, 3, {"Backspace"}, "a", 1, 1},
      {"left steps over a whole character", "a" + e, 3, 3, {"Left"}, "a" + e, 1, 1},
      {"read-only: typing and deleting do nothing", "Ada", 3, 3, {"type:x", "Backspace", "paste:y"}, "Ada", 3, 3,
       "y", 31, true},
      {"read-only: copying still works", "Ada", 0, 2, {"Ctrl+C", "Ctrl+X"}, "Ada", 0, 2, "Ad", 31, true},
  };
  for (const EditCase& c : cases) {
    FieldStage s;
    s.field->characterLimit = c.limit;
    s.field->readOnly = c.readOnly;
    s.field->SetTextWithoutNotify(c.text);
    s.field->ActivateInputField();
    ASSERT_TRUE(s.field->isFocused()) << c.what;
    s.field->SetSelection(c.anchor, c.caret);
    for (const std::string& step : c.steps) {
      if (step.rfind("type:", 0) == 0) s.Type(step.substr(5));
      else if (step.rfind("paste:", 0) == 0) s.Paste(step.substr(6));
      else s.Press(step);
    }
    EXPECT_EQ(s.field->text(), c.expected) << c.what;
    EXPECT_EQ(s.field->selectionAnchor(), c.expectedAnchor) << c.what;
    EXPECT_EQ(s.field->caretPosition(), c.expectedCaret) << c.what;
    EXPECT_EQ(s.engine->input().clipboardText(), c.clipboard) << c.what;
  }
}

TEST(InputField, ChangesRaiseValueChangedAndReachDataCalls) {
  FieldStage s;
  std::vector<std::string> seen;
  s.field->onValueChangedEvent.AddListener([&](const std::string& t) { seen.push_back(t); });
  s.field->ActivateInputField();
  s.Type("Ad");
  s.Press("Left");  // moving changes nothing
  s.Press("Delete");
  s.Press("Delete");  // nothing left after the caret: no change, no event
  EXPECT_EQ(seen, (std::vector<std::string>{"Ad", "A"}));
  // The call bound in data gets the text as its argument.
  EXPECT_EQ(s.engine->Find("echo")->GetComponent<Text>()->text, "A");
  // Code that sets the same text again raises nothing.
  s.field->SetText("A");
  EXPECT_EQ(seen.size(), 2u);
}

TEST(InputField, ReturnSubmitsAndEscapeRestoresBothEndTheEdit) {
  FieldStage s;
  s.field->SetTextWithoutNotify("Ada");
  std::vector<std::string> log;
  s.field->onSubmitEvent.AddListener([&](const std::string& t) { log.push_back("submit " + t); });
  s.field->onEndEditEvent.AddListener([&](const std::string& t) { log.push_back("end " + t); });

  s.field->ActivateInputField();
  EXPECT_TRUE(s.engine->input().textInputWanted()) << "a focused field asks for text input";
  s.Press("End");
  s.Type(" L");
  s.Press("Return");
  EXPECT_FALSE(s.field->isFocused());
  EXPECT_FALSE(s.engine->input().textInputWanted());
  EXPECT_EQ(EventSystem::Of(*s.engine)->selectedGameObject(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"submit Ada L", "end Ada L"}));

  log.clear();
  s.field->ActivateInputField();
  s.Type("Grace");  // replaces the whole text, selected on focus
  EXPECT_EQ(s.field->text(), "Grace");
  s.Press("Escape");
  EXPECT_EQ(s.field->text(), "Ada L") << "escape puts back the text the edit began with";
  EXPECT_EQ(log, (std::vector<std::string>{"end Ada L"}));
  // Keys reach no field that does not have the keyboard.
  s.Type("x");
  EXPECT_EQ(s.field->text(), "Ada L");
}

TEST(InputField, TextIsCutToTheLimitAndCleanedWhenSetByCode) {
  FieldStage s;
  s.field->characterLimit = 4;
  s.field->SetText("Ada\nLovelace");
  EXPECT_EQ(s.field->text(), "Ada ");
  EXPECT_EQ(s.field->caretPosition(), 4u);
  EXPECT_EQ(s.shown->text, "Ada ");
}

// A paste of a whole document into a field without a limit still leaves one line of a name, at once.
TEST(InputField, AFieldWithoutALimitStillHoldsNoDocument) {
  FieldStage s;
  s.field->characterLimit = 0;
  s.field->ActivateInputField();
  s.Paste(std::string(200000, 'a'));
  EXPECT_EQ(s.field->text().size(), InputField::kMaxCharacters);
  s.engine->Frame();
  EXPECT_EQ(s.field->drawEnd(), s.field->text().size());
}

TEST(InputField, PlaceholderShowsOnlyWhileEmpty) {
  FieldStage s;
  auto* hint = s.engine->Find("hint")->GetComponent<Text>();
  EXPECT_TRUE(hint->enabled());
  s.field->ActivateInputField();
  s.Type("A");
  EXPECT_FALSE(hint->enabled());
  s.Press("Backspace");
  EXPECT_TRUE(hint->enabled());
}

TEST(InputField, PointerFocusesPlacesTheCaretSelectsByDragAndClickingAwayEndsTheEdit) {
  FieldStage s;
  s.field->SetTextWithoutNotify("Ada Lovelace");
  int ends = 0;
  s.field->onEndEditEvent.AddListener([&](const std::string&) { ++ends; });

  // The first down gives it the keyboard with everything selected, ready to be typed over.
  s.Click(600, 360);
  ASSERT_TRUE(s.field->isFocused());
  EXPECT_EQ(s.field->selectionAnchor(), 0u);
  EXPECT_EQ(s.field->caretPosition(), 12u);

  // A second click puts the caret at the boundary nearest the pointer: just after "Ada".
  const float afterAda = s.field->CaretScreenX(3);
  EXPECT_GT(afterAda, 450);
  EXPECT_LT(afterAda, s.field->CaretScreenX(4));
  s.Click(afterAda + 1, 360);
  EXPECT_EQ(s.field->caretPosition(), 3u);
  EXPECT_FALSE(s.field->hasSelection());

  // Pressing at the start of "Lovelace" and dragging to the end selects it.
  const float start = s.field->CaretScreenX(4), end = s.field->CaretScreenX(12);
  s.Pointer(InputEvent::Type::PointerDown, start, 360);
  s.Pointer(InputEvent::Type::PointerMove, (start + end) / 2, 360);
  s.Pointer(InputEvent::Type::PointerMove, end + 30, 360);
  s.Pointer(InputEvent::Type::PointerUp, end + 30, 360);
  EXPECT_EQ(s.field->selectedText(), "Lovelace");

  // A down anywhere else takes the keyboard away and ends the edit once.
  s.Click(100, 100);
  EXPECT_FALSE(s.field->isFocused());
  EXPECT_FALSE(s.engine->input().textInputWanted());
  EXPECT_EQ(ends, 1);
  s.Type("x");
  EXPECT_EQ(s.field->text(), "Ada Lovelace");
}

TEST(InputField, ANonInteractableFieldTakesNoKeyboard) {
  FieldStage s;
  s.field->SetInteractable(false);
  s.Click(600, 360);
  EXPECT_FALSE(s.field->isFocused());
  s.Type("x");
  EXPECT_EQ(s.field->text(), "");
}

// A text longer than the field shows the part around the caret, and the caret stays inside the Text's rectangle.
TEST(InputField, ALongTextScrollsSidewaysWithTheCaret) {
  FieldStage s;
  s.field->characterLimit = 0;
  s.field->ActivateInputField();
  const std::string longName = "Wolfgang Amadeus Mozart the Composer of Salzburg";
  s.Type(longName);
  CanvasSystem::Of(*s.engine)->Layout();
  s.engine->Frame();
  const Rect r = s.engine->Find("text")->GetComponent<RectTransform>()->screenRect();
  EXPECT_LT(s.field->drawEnd() - s.field->drawStart(), longName.size()) << "only a part fits";
  EXPECT_EQ(s.field->drawEnd(), longName.size()) << "the caret is at the end, so is the view";
  EXPECT_EQ(s.shown->text, longName.substr(s.field->drawStart(), s.field->drawEnd() - s.field->drawStart()));
  EXPECT_LE(s.field->CaretScreenX(s.field->caretPosition()), r.x + r.width + 0.5f);

  s.Press("Home");
  s.engine->Frame();
  EXPECT_EQ(s.field->drawStart(), 0u);
  EXPECT_EQ(s.shown->text.rfind("Wolfgang", 0), 0u);
  EXPECT_GE(s.field->CaretScreenX(0), r.x - 0.5f);
}

// The caret and the selection are drawn over the text while the field has the keyboard, and not otherwise.
TEST(InputField, DrawsItsSelectionOnlyWhileFocused) {
  FieldStage s;
  s.field->SetTextWithoutNotify("Ada");
  auto fills = [&] {
    DrawList list;
    RenderSystem::Of(*s.engine)->BuildDrawList(1280, 720, list);
    int n = 0;
    for (auto& c : list.commands)
      if (c.kind == DrawCommand::Kind::Fill && c.color.b > 0.9f && c.color.r > 0.6f && c.color.r < 0.7f) ++n;
    return n;
  };
  EXPECT_EQ(fills(), 0);
  s.field->ActivateInputField();  // selects all: the selection box
  EXPECT_EQ(fills(), 1);
  s.field->DeactivateInputField();
  EXPECT_EQ(fills(), 0);
}

}  // namespace
