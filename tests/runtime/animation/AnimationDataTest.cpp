// Animation files: what a good file turns into, and the one clear line each mistake gives.
#include <gtest/gtest.h>

#include "runtime/Log.h"
#include "runtime/animation/AnimTestSupport.h"
#include "runtime/animation/Animator.h"
#include "support/TestSupport.h"

using namespace qr;

namespace {

// One broken file per case, with a single mistake in it, because the test accepts exactly one
// error line.
struct BadCase {
  const char* name;
  const char* json;
  const char* expected;  // the whole error line after "animations/test.json: "
};
// ctest shows a case by its name, not by its bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class AnimationLoadErrors : public ::testing::TestWithParam<BadCase> {
 protected:
  // The parser looks operations up among the registered component types, so without this "Hit",
  // "Count" and "Say" would be unknown too, and the cases about arguments and component types
  // would fail for the wrong reason.
  void SetUp() override { anim_test::RegisterTypes(); }
};

TEST_P(AnimationLoadErrors, NameFilePathAndReason) {
  std::vector<std::string> errors;
  auto c = ParseAnimatorControllerText(GetParam().json, "animations/test.json", testing_support::TestRegistry(), errors);
  // A file with an error gives no controller at all, not one with the bad part left out.
  EXPECT_FALSE(c);
  // Stops here when the count is wrong, since the lines below read errors[0]. The message has its
  // own check for an empty list for the same reason.
  ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
  // The whole line, except that malformed JSON also carries the parser's own description.
  const std::string expected = std::string("animations/test.json: ") + GetParam().expected;
  // Compares only the beginning, which holds for every case; the full comparison below leaves out
  // the malformed one, whose ending is the parser's own text.
  EXPECT_EQ(errors[0].substr(0, expected.size()), expected);
  if (std::string(GetParam().name) != "malformed") {
    EXPECT_EQ(errors[0], expected);
  }
}

// Wraps states in the smallest valid file by joining neighbouring string literals, so x has to be
// a literal itself and not a variable.
#define STATES(x) R"({"format":1,"states":[)" x "]}"

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationLoadErrors,
    ::testing::Values(
        BadCase{"malformed", "{\"format\":1,\n \"states\": [,]}", "$: malformed JSON at line 2, column 13"},
        BadCase{"noFormat", R"({"states":[]})", "$: missing \"format\" (this version reads format 1)"},
        BadCase{"unknownTopKey", R"({"format":1,"states":[],"stats":[]})", "$.stats: unknown key of an animation file"},
        BadCase{"duplicateState", STATES(R"({"name":"A"},{"name":"A"})"), "$.states[1].name: duplicate state \"A\""},
        BadCase{"badColour", STATES(R"({"name":"A","clip":{"color":[{"time":0,"value":"#FFF"}]}})"),
                "$.states[0].clip.color[0].value: expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] in "
                "0..1, got the string \"#FFF\""},
        BadCase{"keysGoBack",
                STATES(R"({"name":"A","clip":{"position":[{"time":0.5,"value":[0,0]},{"time":0.2,"value":[0,1]}]}})"),
                "$.states[0].clip.position[1].time: times must not decrease: 0.2 comes after 0.5"},
        BadCase{"eventPastTheEnd",
                STATES(R"({"name":"A","clip":{"length":1,"events":[{"time":1.5,"operation":"Hit"}]}})"),
                "$.states[0].clip.length: the clip is 1 s long but has a key or event at 1.5 s"},
        BadCase{"unknownOperation",
                STATES(R"({"name":"A","clip":{"length":1,"events":[{"time":0,"operation":"GoalFinsh"}]}})"),
                "$.states[0].clip.events[0].operation: no component type has an operation \"GoalFinsh\""},
        BadCase{"wrongArgument",
                STATES(R"({"name":"A","clip":{"length":1,"events":[{"time":0,"operation":"Count","argument":"x"}]}})"),
                "$.states[0].clip.events[0].argument: the operation \"Count\" does not take the string \"x\""},
        BadCase{"operationOfAnotherType",
                STATES(R"({"name":"A","clip":{"events":[{"time":0,"operation":"Say","component":"AnimTestOtherReceiver"}]}})"),
                "$.states[0].clip.events[0].operation: AnimTestOtherReceiver has no operation \"Say\""},
        BadCase{"conditionOnMissingParameter",
                R"({"format":1,"states":[{"name":"A"},{"name":"B"}],
                    "transitions":[{"from":"A","to":"B","conditions":[{"parameter":"isGoal","equals":true}]}]})",
                "$.transitions[0].conditions[0].parameter: no parameter \"isGoal\" (line 2)"},
        BadCase{"floatComparedWithEquals",
                R"({"format":1,"parameters":[{"name":"v","type":"float"}],"states":[{"name":"A"},{"name":"B"}],
                    "transitions":[{"from":"A","to":"B","conditions":[{"parameter":"v","equals":1}]}]})",
                "$.transitions[0].conditions[0]: \"v\" is a float: give exactly one of \"greater\" or \"less\" (line 2)"},
        BadCase{"transitionToNowhere",
                R"({"format":1,"states":[{"name":"A"}],"transitions":[{"from":"A","to":"Z","exitTime":1}]})",
                "$.transitions[0].to: no state \"Z\""},
        BadCase{"transitionThatNeverWaits",
                R"({"format":1,"states":[{"name":"A"},{"name":"B"}],"transitions":[{"from":"AnyState","to":"B"}]})",
                "$.transitions[0]: a transition needs \"conditions\" or an \"exitTime\""},
        BadCase{"tinyLoopWithEvents",
                STATES(R"({"name":"A","clip":{"loop":true,"length":1e-20,"events":[{"time":0,"operation":"Hit"}]}})"),
                "$.states[0].clip.length: a looping clip with events must last at least 0.01 s, got 1e-20"},
        BadCase{"eventTimeBeyondAnHour",
                STATES(R"({"name":"A","clip":{"events":[{"time":1e9,"operation":"Hit"}]}})"),
                "$.states[0].clip.events[0].time: expected a number from 0 to 3600, got 1000000000"},
        BadCase{"parameterType",
                R"({"format":1,"parameters":[{"name":"p","type":"int"}],"states":[]})",
                "$.parameters[0].type: expected one of the AnimatorParameterType values (bool, float, trigger), got \"int\""}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is picked so that each checked value differs from what a file that leaves it out would
// most likely give: the default state is the second one, a bool starts true and a speed is not 1.
TEST(AnimationData, ParsedControllerKeepsWhatTheFileSays) {
  anim_test::RegisterTypes();
  auto c = anim_test::Controller(R"({"format":1,
    "parameters":[{"name":"isDead","type":"bool","default":true},{"name":"v","type":"float","default":0.5},
                  {"name":"t","type":"trigger"}],
    "defaultState":"B",
    "states":[{"name":"A","clip":{"position":[{"time":0,"value":[0,0]},{"time":0.75,"value":[1,0]}]}},
              {"name":"B","speed":0.5,"clip":{"length":2,"loop":true}}],
    "transitions":[{"from":"AnyState","to":"A","conditions":[{"parameter":"t"}],"canTransitionToSelf":true}]})");
  ASSERT_TRUE(c);
  // The name "B" has been turned into its index in the list of states.
  EXPECT_EQ(c->defaultState, 1);
  EXPECT_FLOAT_EQ(c->states[0].clip.length, 0.75f);  // no length: until the last key
  EXPECT_FALSE(c->states[0].clip.loop);
  EXPECT_FLOAT_EQ(c->states[1].speed, 0.5f);
  EXPECT_TRUE(c->parameters[0].defaultBool);
  EXPECT_FLOAT_EQ(c->parameters[1].defaultFloat, 0.5f);
  ASSERT_EQ(c->transitions.size(), 1u);
  // "AnyState" is no entry in the list of states, so it is kept as a special value instead of an
  // index.
  EXPECT_EQ(c->transitions[0].from, AnimatorTransition::kAnyState);
  EXPECT_TRUE(c->transitions[0].canTransitionToSelf);
}

// Loads the same bad file twice, first directly and then through a scene that refers to it, and
// checks that the second error puts the place in the scene in front of the place in the animation
// file.
TEST(AnimationData, ErrorsThroughTheAssetDatabaseAndASceneNameBothFiles) {
  anim_test::RegisterTypes();
  auto dir = testing_support::TempDir("anim-data");
  // Valid but for the sprite, whose file is never written to the folder.
  anim_test::WriteFile(dir / "animations/bad.json",
                       R"({"format":1,"states":[{"name":"A","clip":{"sprites":[{"time":0,"sprite":"sprites/none.svg"}]}}]})");
  // The engine takes the temporary folder as its data folder, so the asset paths below are
  // relative to it.
  auto e = testing_support::MakeEngine(dir);
  std::vector<std::string> errors;
  EXPECT_FALSE(e->assets().Load<AnimatorController>("animations/bad.json", errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "animations/bad.json: $.states[0].clip.sprites[0].sprite: the reference points nowhere: no sprite file "
            "\"sprites/none.svg\"");
  auto sceneErrors = testing_support::CompileErrors(
      *e, R"({"format":1,"objects":[{"components":[{"type":"Animator","controller":{"asset":"animations/bad.json"}}]}]})");
  ASSERT_EQ(sceneErrors.size(), 1u);
  // rfind with position 0 can only match at the very start, so this tests a prefix. The rest of
  // the line is the sprite error already checked in full above.
  EXPECT_EQ(sceneErrors[0].rfind("<test>: $.objects[0].components[0].controller: animations/bad.json: $.states[0]", 0), 0u)
      << sceneErrors[0];
  // The engine goes first because it was made on this folder, which the next line deletes.
  e.reset();
  std::filesystem::remove_all(dir);
}

// Everything shipped under data/animations loads, through the same folder list --validate walks.
TEST(AnimationData, ShippedAnimationsLoad) {
  auto e = testing_support::MakeEngine();
  int files = 0;
  for (auto& kind : testing_support::TestRegistry().Folders()) {
    // The registry lists the folders of all asset kinds; only the one that holds animator
    // controllers matters here.
    if (kind.type != std::type_index(typeid(AnimatorController))) continue;
    for (const std::string& rel : e->assets().FilesOf(kind)) {
      // Counted before the load, so a file that fails still counts and shows up as a load error,
      // not as a missing file.
      ++files;
      std::vector<std::string> errors;
      EXPECT_TRUE(e->assets().LoadAs(kind.type, rel, errors)) << rel;
      for (auto& err : errors) ADD_FAILURE() << err;
    }
  }
  // Without this, a wrong or empty folder would pass, as the loops above would have checked
  // nothing.
  EXPECT_GE(files, 2);
}

}  // namespace
