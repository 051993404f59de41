// Rich-text labels: the markup as a table, the lines it breaks into, what it draws, and the link hit test.
#include <gtest/gtest.h>

#include "runtime/render/RenderFixture.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/RichText.h"

using namespace qr;

namespace {

// Flattens the runs into one string so that a table row can state its whole expectation as a
// literal. Marks come in a fixed order (b, u, colour, link), each followed by a space, then the
// text as it is: a bold red run reads "[b #FF0000FF bold red]". A space belonging to the text
// therefore adds to the one after the mark, as in "[#FF0000FF  outer]".
std::string Describe(const std::vector<RichTextRun>& runs) {
  std::string out;
  for (const RichTextRun& r : runs) {
    out += "[";
    if (r.bold) out += "b ";
    if (r.underline) out += "u ";
    // Printed only when the run carries a colour, so text without a colour tag stays distinct from
    // text explicitly made white.
    if (r.color) {
      char buf[32];
      // Rounded, not truncated: a channel parsed from a hex byte and scaled back by 255 may land
      // just under the whole number and would print one too low.
      std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X ", int(std::lround(r.color->r * 255)),
                    int(std::lround(r.color->g * 255)), int(std::lround(r.color->b * 255)),
                    int(std::lround(r.color->a * 255)));
      out += buf;
    }
    // The number is an index into the ids that Parse fills, so "link1" goes with the second entry
    // of the row's links; a negative index means no link.
    if (r.link >= 0) out += "link" + std::to_string(r.link) + " ";
    out += r.text + "]";
  }
  return out;
}

// Each row gives the markup, the runs as Describe prints them and the link ids in order. Short
// colours double each digit and a missing alpha is full: #0f0 gives #00FF00FF. A rejected opening
// tag stays as text, while a closer with nothing to close vanishes without splitting the run
// around it.
TEST(RichText, MarkupAsATable) {
  struct Case {
    const char* source;
    const char* runs;
    std::vector<std::string> links;
  } cases[] = {
      {"plain text", "[plain text]", {}},
      {"<b>bold</b> and not", "[b bold][ and not]", {}},
      {"<u>under</u>", "[u under]", {}},
      {"<color=#FF0000>red <b>bold red</b></color> plain", "[#FF0000FF red ][b #FF0000FF bold red][ plain]", {}},
      {"<color=#0f0>short</color>", "[#00FF00FF short]", {}},
      {"<color=#11223344>alpha</color>", "[#11223344 alpha]", {}},
      {"<color=white>named</color>", "[#FFFFFFFF named]", {}},
      {"<color=#F00>outer <color=#00F>inner</color> outer</color>", "[#FF0000FF outer ][#0000FFFF inner][#FF0000FF  outer]",
       {}},
      {"see <link=https://example.org/a?b=1>here</link>.", "[see ][link0 here][.]", {"https://example.org/a?b=1"}},
      {"<link=\"an id\">one</link> <link=two>two</link>", "[link0 one][ ][link1 two]", {"an id", "two"}},
      {"line<br>break", "[line\nbreak]", {}},
      {"<i>unknown tags stay</i>", "[<i>unknown tags stay</i>]", {}},
      {"a < b and c > d", "[a < b and c > d]", {}},
      {"<color=#GG0000>bad colour</color>", "[<color=#GG0000>bad colour]", {}},
      {"stray </b>closer", "[stray closer]", {}},
      {"<b>unclosed", "[b unclosed]", {}},
      {"<B>upper</B>", "[b upper]", {}},
  };
  for (const Case& c : cases) {
    // A new list for each row, so rows without links also check that none is reported.
    std::vector<std::string> ids;
    EXPECT_EQ(Describe(RichText::Parse(c.source, &ids)), c.runs) << c.source;
    EXPECT_EQ(ids, c.links) << c.source;
  }
}

// A canvas with one label, built in code. Layout runs last, once size, text and alignment are set,
// so tests can read screen rectangles straight away.
struct LabelStage : render_test::Stage {
  RichText* label = nullptr;
  RectTransform* rt = nullptr;
  explicit LabelStage(Vector2 size, std::string text, TextAnchor alignment = TextAnchor::UpperLeft) {
    GameObject* canvasGo = engine->CreateObject("Canvas");
    canvasGo->AddComponent<RectTransform>();
    canvasGo->AddComponent<Canvas>();
    GameObject* go = engine->CreateObject("Label", canvasGo->transform());
    rt = go->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    label = go->AddComponent<RichText>();
    label->text = std::move(text);
    label->fontSize = 24;
    label->alignment = alignment;
    CanvasSystem::Of(*engine)->Layout();
  }
  Vector2 Centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
};

// Link boxes and the label's rectangle share one coordinate space with y growing upwards, so y +
// height is a top edge. The hit test returns the link's index, or -1 for a miss.
TEST(RichText, LinksAreFoundWhereTheyAreDrawn) {
  LabelStage s({600, 100}, "Read our <link=https://example.org/privacy>privacy page</link> today.");
  const auto& links = s.label->links();
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].id, "https://example.org/privacy");
  EXPECT_EQ(links[0].text, "privacy page");
  ASSERT_EQ(links[0].boxes.size(), 1u);
  const Rect box = links[0].boxes[0];
  const Rect area = s.rt->screenRect();
  EXPECT_GT(box.x, area.x + 20) << "after \"Read our \"";
  EXPECT_FLOAT_EQ(box.y + box.height, area.y + area.height) << "on the first line, at the top";
  EXPECT_EQ(s.label->FindIntersectingLink(s.Centre(box)), 0);
  EXPECT_EQ(s.label->FindIntersectingLink({area.x + 5, box.y + box.height / 2}), -1) << "on \"Read\"";
  EXPECT_EQ(s.label->FindIntersectingLink({box.x + box.width + 40, box.y + box.height / 2}), -1) << "on \"today\"";
  // Still inside the label, which is 100 high, but near its bottom edge and so beneath the only
  // line.
  EXPECT_EQ(s.label->FindIntersectingLink({box.x + 5, area.y + 5}), -1) << "below the line";
  EXPECT_EQ(s.label->GetParsedText(), "Read our privacy page today.");
}

TEST(RichText, WrappingBreaksAtSpacesAndALinkOverTwoLinesHasTwoBoxes) {
  LabelStage s({200, 200}, "Tap <link=imprint>the imprint of this little game</link>");
  const auto& links = s.label->links();
  ASSERT_EQ(links.size(), 1u);
  ASSERT_GE(links[0].boxes.size(), 2u) << "the link text is wider than the label";
  const Rect first = links[0].boxes[0], second = links[0].boxes[1];
  EXPECT_LT(second.y, first.y) << "the second box is on a lower line";
  EXPECT_EQ(s.label->FindIntersectingLink(s.Centre(first)), 0);
  EXPECT_EQ(s.label->FindIntersectingLink(s.Centre(second)), 0);
  // The label is 200 wide; the extra half unit allows for rounding.
  for (const Rect& b : links[0].boxes) EXPECT_LE(b.x + b.width, s.rt->screenRect().x + 200.5f);

  // Without wrapping it stays on one line, running past the rectangle.
  s.label->wrap = false;
  // The boxes are asked for again with no Layout() call in between, so links() itself has to
  // reflect the changed wrap.
  ASSERT_EQ(s.label->links()[0].boxes.size(), 1u);
  EXPECT_GT(s.label->links()[0].boxes[0].x + s.label->links()[0].boxes[0].width, s.rt->screenRect().x + 200);
}

TEST(RichText, LineBreaksAndAlignment) {
  LabelStage s({600, 300}, "<link=a>one</link><br><link=b>two</link>", TextAnchor::MiddleCenter);
  const auto& links = s.label->links();
  ASSERT_EQ(links.size(), 2u);
  const Rect a = links[0].boxes[0], b = links[1].boxes[0];
  const Rect area = s.rt->screenRect();
  // The bottom of the upper box equals the top of the lower one: lines touch without a gap.
  EXPECT_FLOAT_EQ(a.y, b.y + b.height) << "one line above the other";
  // Centred as a block: the space above the first line equals the space below the last, to a pixel.
  EXPECT_NEAR((area.y + area.height) - (a.y + a.height), b.y - area.y, 1.0f);
  EXPECT_NEAR(a.x + a.width / 2, area.x + area.width / 2, 1.0f);
}

// Follows the label into the draw list, where text runs and underline fills are separate entries.
TEST(RichText, DrawsEachStyleAsItsOwnRunWithUnderlines) {
  LabelStage s({800, 100}, "plain <b>bold</b> <color=#FF0000><u>red</u></color>");
  DrawList list;
  RenderSystem::Of(*s.engine)->BuildDrawList(1280, 720, list);
  std::vector<std::string> texts;
  // Both start false, so a run that is missing from the list fails the checks below as well.
  bool boldRun = false, redRun = false;
  for (const DrawText& t : list.texts) {
    texts.push_back(t.text);
    if (t.text == "bold") boldRun = t.bold;
    if (t.text == "red") redRun = t.color.r > 0.99f && t.color.g < 0.01f;
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"plain ", "bold", "red"}))
      << "a lone space between two styles is not drawn";
  EXPECT_TRUE(boldRun);
  EXPECT_TRUE(redRun);
  // An underline is a fill in its run's colour. Counting only red fills leaves out others, and the
  // single underlined run should give exactly one.
  int underlines = 0;
  for (auto& c : list.commands)
    if (c.kind == DrawCommand::Kind::Fill && c.color.r > 0.99f && c.color.g < 0.01f) ++underlines;
  EXPECT_EQ(underlines, 1);
}

}  // namespace
