// The two small result-screen components: the totals label's formatting, and the link to the game instance when
// there is none.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "results/GameInstanceLink.h"
#include "results/ResultSummaryLabel.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/canvas/Text.h"
#include "support/TestSupport.h"

namespace {

// The totals label is checked twice: its static Format runs over a table of formats and point
// lists without an engine, and the component itself runs in a small scene that has no game
// instance. That scene also holds the link component, whose operations are called one by one to
// show that each logs a single warning and leaves no scene load pending.
TEST(ResultSummaryLabel, FormatsTheTotals) {
  struct Case {
    const char* format;
    std::vector<int32_t> finished;
    const char* expected;
  };
  // The points are summed, entries above zero count as finished, and the length of the list is the
  // number of ideas: {40, 0, 40, 0, 40, 0} gives 120, 3 and 6. In the last row -10 still lowers
  // the sum to 20 but is not counted as finished.
  const Case cases[] = {
      {"{points}", {40, 0, 40, 0, 40, 0}, "120"},
      {"{finished} of {ideas}", {40, 0, 40, 0, 40, 0}, "3 of 6"},
      {"{points}", {}, "0"},
      {"{finished} of {ideas}", {}, "0 of 0"},
      {"{finished}/{ideas}", {0, 0, 10}, "1/3"},
      // Repeated, adjacent, unknown and unclosed placeholders: only exact names are replaced.
      {"{points}{points}", {5}, "55"},
      {"{score} {points", {5}, "{score} {points"},
      {"", {5}, ""},
      // Finish points are never negative in play; odd data must not count as a finished idea.
      {"{points} {finished}", {-10, 30}, "20 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quill::ResultSummaryLabel::Format(c.format, c.finished), c.expected)
        << c.format << " over " << testing::PrintToString(c.finished);
  }
}

class NoGameInstance : public testing::Test {
 protected:
  void SetUp() override {
    engine = testing_support::MakeEngine();
    // The label's text starts as "x", so reading zeros later proves that the component wrote it.
    auto def = testing_support::CompileScene(*engine, R"({"format": 1, "objects": [
      {"id": "canvas", "components": [{"type": "Canvas"}, {"type": "GameInstanceLink"}], "children": [
        {"id": "label", "name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "x"},
          {"type": "ResultSummaryLabel", "format": "{points} / {finished} of {ideas}"}]}]}]})");
    ASSERT_TRUE(def);
    ASSERT_TRUE(engine->LoadSceneNow(def));
    // One frame lets the components start and the label fill in its text before a test looks.
    engine->Frame();
  }
  std::unique_ptr<qr::Engine> engine;
};

TEST_F(NoGameInstance, LabelReadsZeros) {
  EXPECT_EQ(engine->Find("Label")->GetComponent<qr::Text>()->text, "0 / 0 of 0");
}

TEST_F(NoGameInstance, EveryLinkOperationWarnsOnceAndDoesNothing) {
  auto* link = engine->FindObjectOfType<quill::GameInstanceLink>();
  ASSERT_NE(link, nullptr);
  // The name has to match the method exactly, since it becomes part of the expected warning.
  struct Case {
    const char* name;
    void (quill::GameInstanceLink::*op)();
  };
  const Case cases[] = {
      {"SetLastPlayed", &quill::GameInstanceLink::SetLastPlayed},
      {"TransitionToNextWithoutSound", &quill::GameInstanceLink::TransitionToNextWithoutSound},
      {"TransitionToNextLVL", &quill::GameInstanceLink::TransitionToNextLVL},
      {"TransitionToMainMenu", &quill::GameInstanceLink::TransitionToMainMenu},
      {"OpenMainMenuLevel", &quill::GameInstanceLink::OpenMainMenuLevel},
      {"ResetAll", &quill::GameInstanceLink::ResetAll},
      {"ResetAllIfEveryLevelCompleted", &quill::GameInstanceLink::ResetAllIfEveryLevelCompleted},
  };
  for (const Case& c : cases) {
    // A new capture for each operation keeps earlier warnings out of its count.
    qr::LogCapture log;
    (link->*c.op)();
    // The frame runs before the checks, so a message logged a step later would be counted too.
    engine->Frame();
    // Counts lines of every level, so one extra message of any kind fails the case.
    EXPECT_EQ(log.Lines().size(), 1u) << c.name;
    EXPECT_TRUE(log.Contains(qr::LogLevel::Warning, std::string("No game instance: ") + c.name + " does nothing"));
    EXPECT_FALSE(engine->SceneLoadPending());
  }
}

}  // namespace
