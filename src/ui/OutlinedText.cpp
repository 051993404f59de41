#include "ui/OutlinedText.h"

#include "runtime/canvas/Text.h"

namespace quill {

std::string OutlinedText::text() const {
  if (const qr::Text* t = MainText.Get()) return t->text;
  return _text;
}

void OutlinedText::SetText(std::string value) {
  if (qr::Text* t = MainText.Get()) t->SetText(value);
  if (qr::Text* o = Outline.Get()) o->SetText(value);
  _text = std::move(value);
}

qr::Color OutlinedText::outlineColor() const {
  if (const qr::Text* o = Outline.Get()) return o->color;
  if (const qr::Text* t = MainText.Get()) return t->outlineColor;
  return OutlineColor;
}

void OutlinedText::SetOutlineColor(qr::Color c) {
  if (qr::Text* o = Outline.Get()) o->SetColor(c);
  else if (qr::Text* t = MainText.Get()) t->outlineColor = c;
}

void OutlinedText::Awake() {
  // The authored text and colour are the label's look from the start; an empty text leaves what the Text
  // components were given in data.
  if (!_text.empty()) SetText(_text);
  SetOutlineColor(OutlineColor);
}

}  // namespace quill
