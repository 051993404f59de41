/*
 * Turns marked-up text into styled runs, breaks them into positioned segments and emits draw
 * commands for them. Parse yields the runs, and Layout caches them with the segments and link
 * boxes. Link queries and Emit both go through Layout first, so they work from the same geometry.
 * Segments refer to runs by index, and runs refer to links by index, so the three lists have to be
 * rebuilt together.
 */
#include "runtime/canvas/RichText.h"

#include <algorithm>
#include <cmath>

#include "runtime/Engine.h"
#include "runtime/Transform.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/render/TextMetrics.h"

namespace qr {
namespace {

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through untouched.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Strips one matching pair; a lone or mismatched quote stays part of the value.
std::string Unquote(std::string v) {
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
    return v.substr(1, v.size() - 2);
  return v;
}

// Leaves out unchanged when it returns false. Names and hex digits match in either case because
// the value is lowered first.
bool ParseColor(std::string v, Color& out) {
  v = Lower(Unquote(v));
  struct Named {
    const char* name;
    Color c;
  };
  static const Named names[] = {{"white", {1, 1, 1, 1}},        {"black", {0, 0, 0, 1}},
                                {"red", {1, 0, 0, 1}},          {"green", {0, 1, 0, 1}},
                                {"blue", {0, 0, 1, 1}},         {"yellow", {1, 0.92f, 0.016f, 1}},
                                {"orange", {1, 0.5f, 0, 1}}};
  for (const Named& n : names)
    if (v == n.name) {
      out = n.c;
      return true;
    }
  if (v.empty() || v[0] != '#') return false;
  std::string hex = v.substr(1);
  // Checking the digits here keeps std::stoi below from throwing or stopping early.
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  // #f80 doubles to ff8800, then gains ff as opaque alpha; any other length than 3, 6 or 8 is
  // refused.
  if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
  if (hex.size() == 6) hex += "ff";
  if (hex.size() != 8) return false;
  auto byte = [&](int i) { return static_cast<float>(std::stoi(hex.substr(static_cast<size_t>(i) * 2, 2), nullptr, 16)) / 255.0f; };
  out = {byte(0), byte(1), byte(2), byte(3)};
  return true;
}

// Comparing the link index keeps two adjacent links apart even when they look alike.
bool SameStyle(const RichTextRun& a, const RichTextRun& b) {
  const bool colours = a.color.has_value() == b.color.has_value() && (!a.color || *a.color == *b.color);
  return a.bold == b.bold && a.underline == b.underline && a.link == b.link && colours;
}

}  // namespace

// Scans the source once, collecting text in current until a tag changes the style. Bold and
// underline are depth counters and colours a stack, so closing an inner tag brings back the outer
// style.
std::vector<RichTextRun> RichText::Parse(const std::string& s, std::vector<std::string>* linkIds) {
  std::vector<RichTextRun> runs;
  int boldDepth = 0, underlineDepth = 0, link = -1, links = 0;
  std::vector<Color> colours;
  std::string current;
  // Has to run before a style variable changes, because the pending text takes the style in force
  // at this moment. Text whose style equals the last run's is joined to it, so redundant tags do
  // not split runs.
  auto flush = [&] {
    if (current.empty()) return;
    RichTextRun r;
    r.text = std::move(current);
    current.clear();
    r.bold = boldDepth > 0;
    r.underline = underlineDepth > 0;
    if (!colours.empty()) r.color = colours.back();
    r.link = link;
    if (!runs.empty() && SameStyle(runs.back(), r)) runs.back().text += r.text;
    else runs.push_back(std::move(r));
  };
  // A known tag changes the style (true); anything else is text.
  auto apply = [&](const std::string& tag) {
    // Splits at the first '=', so a link value may itself contain one: link=a?b=c keeps a?b=c.
    const size_t eq = tag.find('=');
    const std::string name = Lower(tag.substr(0, eq));
    const std::string value = eq == std::string::npos ? std::string() : tag.substr(eq + 1);
    if (eq == std::string::npos) {
      if (name == "b" || name == "u") {
        flush();
        ++(name == "b" ? boldDepth : underlineDepth);
      } else if (name == "/b" || name == "/u") {
        flush();
        int& depth = name == "/b" ? boldDepth : underlineDepth;
        // A closing tag with nothing open is swallowed and must not push the depth below zero, or
        // the next opening tag would have no effect.
        if (depth > 0) --depth;
      } else if (name == "/color") {
        flush();
        if (!colours.empty()) colours.pop_back();
      } else if (name == "/link") {
        flush();
        // Links do not stack: an inner link replaces the outer one, and text after its close
        // belongs to no link.
        link = -1;
      } else if (name == "br" || name == "br/") {
        // No flush is needed, as the line break keeps the current style; Layout splits on it
        // later.
        current += '\n';
      } else {
        return false;
      }
      return true;
    }
    if (name == "color") {
      Color c;
      // Tested before anything changes, so an unreadable colour leaves the style alone and the tag
      // is shown as text.
      if (!ParseColor(value, c)) return false;
      flush();
      colours.push_back(c);
      return true;
    }
    if (name == "link") {
      flush();
      // Counts even without linkIds, so run.link equals the position of the identifier in that
      // list when one is passed.
      link = links++;
      if (linkIds) linkIds->push_back(Unquote(value));
      return true;
    }
    return false;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<') {
      const size_t close = s.find('>', i + 1);
      // A second '<' before the '>' means the first is plain text: in "1 < 2 <b>x</b>" the first
      // '<' is kept and <b> still works.
      const size_t reopen = s.find('<', i + 1);
      if (close != std::string::npos && (reopen == std::string::npos || reopen > close) &&
          apply(s.substr(i + 1, close - i - 1))) {
        i = close;
        continue;
      }
    }
    current += s[i];
  }
  flush();
  return runs;
}

std::string RichText::GetParsedText() const {
  std::string out;
  for (const RichTextRun& r : Parse(text)) out += r.text;
  return out;
}

void RichText::Layout(Rect screen, float scale) const {
  // Colours and outline are absent from this key because Emit applies them at draw time; a new
  // field that affects positions has to be added here and to the copies below.
  if (laidText_ == text && laidRect_ == screen && laidScale_ == scale && laidFontSize_ == fontSize &&
      laidBold_ == bold && laidWrap_ == wrap && laidAlignment_ == alignment)
    return;
  laidText_ = text;
  laidRect_ = screen;
  laidScale_ = scale;
  laidFontSize_ = fontSize;
  laidBold_ = bold;
  laidWrap_ = wrap;
  laidAlignment_ = alignment;
  std::vector<std::string> ids;
  runs_ = Parse(text, &ids);
  links_.clear();
  // One entry per identifier in source order, so a run's link indexes links_ directly.
  for (auto& id : ids) links_.push_back({id, {}, {}});
  segments_.clear();
  // Font size 24 at scale 1.5 gives 36 pixels; the floor of 1 keeps tiny scales from asking for
  // size 0.
  pixelSize_ = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * scale)));
  const std::filesystem::path& fonts = engine().assets().dataDir();  // where the drawing finds its fonts
  // Takes the taller of the regular and bold heights, so lines are evenly spaced whatever they
  // mix.
  lineHeight_ = std::max(TextMetrics::LineHeight(fonts, pixelSize_, false), TextMetrics::LineHeight(fonts, pixelSize_, true));
  auto isBold = [&](int run) { return bold || runs_[static_cast<size_t>(run)].bold; };

  // Words (pieces of one or more runs with no space between), spaces and line breaks, in order.
  struct Piece {
    int run;
    std::string text;
  };
  struct Item {
    enum Kind { Word, Space, Break } kind;
    std::vector<Piece> pieces;
    float width = 0;
  };
  std::vector<Item> items;
  // Each space becomes its own item, while a word may collect pieces from several runs:
  // foo<b>bar</b> is one word of two pieces and cannot be broken at the style change.
  for (size_t r = 0; r < runs_.size(); ++r) {
    const std::string& t = runs_[r].text;
    for (size_t i = 0; i < t.size();) {
      if (t[i] == '\n') {
        items.push_back({Item::Break, {}, 0});
        ++i;
      } else if (t[i] == ' ') {
        items.push_back({Item::Space, {{static_cast<int>(r), " "}}, 0});
        ++i;
      } else {
        size_t j = i;
        while (j < t.size() && t[j] != ' ' && t[j] != '\n') ++j;
        Piece p{static_cast<int>(r), t.substr(i, j - i)};
        // A word that began in the run before goes on in this one.
        if (i == 0 && !items.empty() && items.back().kind == Item::Word) items.back().pieces.push_back(std::move(p));
        else items.push_back({Item::Word, {std::move(p)}, 0});
        i = j;
      }
    }
  }
  for (Item& it : items)
    for (const Piece& p : it.pieces) it.width += TextMetrics::Width(fonts, p.text, pixelSize_, isBold(p.run));

  // Lines: words go on while they fit; a space at the end of a line takes no room.
  std::vector<std::vector<Piece>> lines(1);
  float x = 0;
  bool lineHasWord = false;
  const bool breakAtWidth = wrap && screen.width > 0;
  // Leaves x as it is, so it may only be called when the line is finished.
  auto trimTrailingSpaces = [&] {
    auto& l = lines.back();
    while (!l.empty() && l.back().text == " ") l.pop_back();
  };
  for (const Item& it : items) {
    if (it.kind == Item::Break) {
      trimTrailingSpaces();
      lines.emplace_back();
      x = 0;
      lineHasWord = false;
      continue;
    }
    // With width 100 and x at 60, a word of 45 moves to a new line. Requiring a word on the line
    // already stops an overlong word from leaving an empty line before it.
    if (it.kind == Item::Word && breakAtWidth && lineHasWord && x + it.width > screen.width) {
      trimTrailingSpaces();
      lines.emplace_back();
      x = 0;
      lineHasWord = false;
    }
    // When wrapping, spaces that would open any line after the first are dropped; those opening
    // the first line stay as an indent.
    if (it.kind == Item::Space && !lineHasWord && x == 0 && lines.size() > 1 && breakAtWidth) continue;
    for (const Piece& p : it.pieces) lines.back().push_back(p);
    x += it.width;
    if (it.kind == Item::Word) lineHasWord = true;
  }
  trimTrailingSpaces();

  // Relies on TextAnchor running in rows of three, left to right and top to bottom: value 5 is
  // column 2, row 1, which is right and middle.
  const int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
  const float total = lineHeight_ * static_cast<float>(lines.size());
  // top is the upper edge of the first line, with y growing upwards. For a middle row, y 0, height
  // 100 and total 40 give 70, so the text covers 30 to 70.
  float top = row == 0 ? screen.y + screen.height
              : row == 1 ? screen.y + (screen.height + total) * 0.5f
                         : screen.y + total;
  for (auto& line : lines) {
    // Neighbouring pieces of one style are drawn as one piece of text.
    std::vector<Segment> segs;
    for (Piece& p : line) {
      if (!segs.empty() && segs.back().run == p.run) segs.back().text += p.text;
      else segs.push_back({std::move(p.text), p.run, {}});
    }
    float lineWidth = 0;
    for (Segment& s : segs) {
      // Measured again on the joined text, since that is the string Emit draws in one piece.
      s.box.width = TextMetrics::Width(fonts, s.text, pixelSize_, isBold(s.run));
      lineWidth += s.box.width;
    }
    float sx = column == 0 ? screen.x : column == 1 ? screen.x + (screen.width - lineWidth) * 0.5f
                                                    : screen.x + screen.width - lineWidth;
    sx = std::round(sx);
    const float lineTop = std::round(top);
    for (Segment& s : segs) {
      s.box = {sx, lineTop - lineHeight_, s.box.width, lineHeight_};
      sx += s.box.width;
      const int link = runs_[static_cast<size_t>(s.run)].link;
      if (link >= 0 && link < static_cast<int>(links_.size())) {
        // Segments of a line share the same y, so the exact comparison separates lines; the x
        // tolerance absorbs float error in the summed widths.
        RichTextLink& l = links_[static_cast<size_t>(link)];
        l.text += s.text;
        // One box per line: pieces of the link side by side on a line make one box.
        if (!l.boxes.empty() && l.boxes.back().y == s.box.y &&
            std::abs(l.boxes.back().x + l.boxes.back().width - s.box.x) < 0.5f)
          l.boxes.back().width += s.box.width;
        else
          l.boxes.push_back(s.box);
      }
      segments_.push_back(std::move(s));
    }
    top -= lineHeight_;
  }
}

void RichText::LayoutForCurrentRect() const {
  const RectTransform* rt = rectTransform();
  if (!rt) return;
  const Rect screen = rt->screenRect();
  // Screen pixels per canvas unit, with 1 standing in while the rectangle has no height.
  const float scale = rt->rect().height > 0 ? screen.height / rt->rect().height : 1.0f;
  Layout(screen, scale);
}

const std::vector<RichTextLink>& RichText::links() const {
  LayoutForCurrentRect();
  return links_;
}

int RichText::FindIntersectingLink(Vector2 screen) const {
  LayoutForCurrentRect();
  for (size_t i = 0; i < links_.size(); ++i)
    for (const Rect& box : links_[i].boxes)
      if (box.Contains(screen)) return static_cast<int>(i);
  return -1;
}

void RichText::Emit(DrawList& out, Rect screen, int outputH, Color tint, const Sprite*) const {
  if (text.empty() || screen.width <= 0 || screen.height <= 0) return;
  const RectTransform* rt = rectTransform();
  // Without a usable rectangle the scale comes from the Transform, made positive for mirrored
  // objects.
  const float scale = rt && rt->rect().height > 0 ? screen.height / rt->rect().height : std::abs(transform()->lossyScale().y);
  Layout(screen, scale);
  const int outline = outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(outlineWidth * scale))) : 0;
  for (const Segment& s : segments_) {
    const RichTextRun& run = runs_[static_cast<size_t>(s.run)];
    // The label's alpha multiplies the run's own, so fading the label fades its coloured parts
    // too.
    Color c = run.color ? Color{run.color->r, run.color->g, run.color->b, run.color->a * color.a} : color;
    c = c * tint;
    if (c.a <= 0) continue;
    // Draw commands measure y from the top: output height 720 with a box at y 100 and height 30
    // gives 590.
    const float y = static_cast<float>(outputH) - s.box.y - s.box.height;
    // A segment of spaces needs no text command but still gets its underline below.
    if (s.text.find_first_not_of(' ') != std::string::npos) {
      DrawText t;
      t.text = s.text;
      t.fontSize = pixelSize_;
      t.bold = bold || run.bold;
      // Layout has already broken the lines, and wrapping again could split a segment.
      t.wrap = false;
      t.alignment = TextAnchor::UpperLeft;
      // Opaque here because the alpha travels in the command's colour; setting it in both would
      // record it twice.
      t.color = {c.r, c.g, c.b, 1};
      t.outlineColor = outlineColor;
      t.outlineWidth = outline;
      DrawCommand d;
      d.kind = DrawCommand::Kind::Text;
      d.x = s.box.x;
      d.y = y;
      d.w = s.box.width;
      d.h = s.box.height;
      d.color = {1, 1, 1, c.a};
      // The index has to be taken before the push, while size() is still the slot the text will
      // get.
      d.text = static_cast<int>(out.texts.size());
      out.texts.push_back(std::move(t));
      out.commands.push_back(d);
    }
    if (run.underline) {
      DrawCommand u;
      u.kind = DrawCommand::Kind::Fill;
      // One fourteenth of the font size, at least a pixel: 28 gives 2, and 10 gives 1.
      u.h = std::max(1.0f, std::round(static_cast<float>(pixelSize_) / 14.0f));
      u.x = s.box.x;
      u.w = s.box.width;
      u.y = std::round(y + s.box.height * 0.88f);
      u.color = c;
      out.commands.push_back(u);
    }
  }
}

}  // namespace qr
