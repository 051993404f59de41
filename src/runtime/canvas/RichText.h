#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/canvas/Graphic.h"

namespace qr {

// One stretch of a rich text in one style.
struct RichTextRun {
  std::string text;
  bool bold = false;
  bool underline = false;
  std::optional<Color> color;  // none: the label's colour
  int link = -1;               // index into the label's links, or -1
};

// A link of a rich text: its identifier (the value in its markup, such as an address), its plain text, and where
// the last layout put it, one box per line it spans (screen pixels, origin bottom left).
struct RichTextLink {
  std::string id;
  std::string text;
  std::vector<Rect> boxes;
};

// A text label with markup, laid out inside its rectangle in DejaVu Sans:
//   <b>bold</b>   <u>underlined</u>   <color=#2F3A4F>colour</color> (#RGB, #RRGGBB, #RRGGBBAA or a plain name:
//   white, black, red, green, blue, yellow, orange)   <link=https://example.org>a link</link> (the value may be
//   quoted: <link="an id">)   <br> or a line break for a new line.
// Tags nest; a colour ends at its </color>, a link at its </link>. A '<' that starts no known tag, or a tag with a
// value it cannot read, is shown as written. Lines break at spaces when `wrap` is set (a word longer than the line
// stands alone on it). fontSize is in canvas units; `bold` is the weight of text outside <b>.
//
// The source text, markup and all, is `text` (what a localizing component reads and writes); links() and
// FindIntersectingLink answer for the rectangle of the last layout pass, laid out when first asked.
class RichText : public Graphic {
 public:
  std::string text;
  int fontSize = 24;
  bool bold = false;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  Color outlineColor = Color::Black();
  float outlineWidth = 0;

  RichText() { color = Color{0.184f, 0.227f, 0.310f, 1}; }
  void SetText(std::string t) { text = std::move(t); }
  const std::string& GetText() const { return text; }
  // The text without markup.
  std::string GetParsedText() const;

  // The links and their boxes for the element's current rectangle.
  const std::vector<RichTextLink>& links() const;
  // The index of the link under a screen point (pixels, origin bottom left), or -1.
  int FindIntersectingLink(Vector2 screen) const;

  static std::vector<RichTextRun> Parse(const std::string& source, std::vector<std::string>* linkIds = nullptr);

  void Emit(DrawList& out, Rect screen, int outputH, Color tint, const Sprite* swap) const override;

 private:
  struct Segment {
    std::string text;
    int run = 0;          // style: index into runs_
    Rect box;             // screen pixels, origin bottom left
  };
  // Lays the text out for a rectangle and pixel scale; cached until the text, style or rectangle changes.
  void Layout(Rect screen, float scale) const;
  void LayoutForCurrentRect() const;
  mutable std::string laidText_;
  mutable Rect laidRect_;
  mutable float laidScale_ = -1;
  mutable int laidFontSize_ = 0;
  mutable bool laidBold_ = false, laidWrap_ = false;
  mutable TextAnchor laidAlignment_ = TextAnchor::UpperLeft;
  mutable int pixelSize_ = 0;
  mutable float lineHeight_ = 0;
  mutable std::vector<RichTextRun> runs_;
  mutable std::vector<Segment> segments_;
  mutable std::vector<RichTextLink> links_;
};

}  // namespace qr
