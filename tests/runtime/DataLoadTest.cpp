// Bad data gets one clear error line naming the file, the JSON path and the reason, and loads nothing.
#include <gtest/gtest.h>

#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/TestComponents.h"
#include "support/TestSupport.h"

using namespace qr;
using testing_support::CompileErrors;
using testing_support::CompileScene;
using testing_support::MakeEngine;

namespace {

class DataLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_test::RegisterTestTypes();
    engine = MakeEngine(testing_support::FixturesDir() / "data", false);
  }
  std::unique_ptr<Engine> engine;
};

struct BadCase {
  const char* what;
  const char* json;
  const char* error;  // the one expected line
};

TEST_F(DataLoad, EachKindOfErrorIsOneLineWithFileAndPath) {
  const BadCase cases[] = {
      {"malformed JSON", "{\"format\":1,\n \"objects\": [}", "<test>: $: malformed JSON at line 2, column 14: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal"},
      {"no format", R"({"objects":[]})", "<test>: $: missing \"format\" (this version reads formats 1 to 2)"},
      {"wrong format", R"({"format":3,"objects":[]})", "<test>: $.format: unsupported format 3 (this version reads formats 1 to 2)"},
      {"unknown top key", R"({"format":1,"objects":[],"object":[]})", "<test>: $.object: unknown key of a scene file"},
      {"unknown component", R"({"format":1,"objects":[{"components":[{"type":"Nope"}]}]})",
       "<test>: $.objects[0].components[0].type: unknown component type \"Nope\""},
      {"unknown field", R"({"format":1,"objects":[{"components":[{"type":"Probe","lable":"x"}]}]})",
       "<test>: $.objects[0].components[0].lable: unknown field of Probe"},
      {"wrong type", R"({"format":1,"objects":[{"components":[{"type":"Probe","number":"five"}]}]})",
       "<test>: $.objects[0].components[0].number: expected an integer, got the string \"five\""},
      {"float for int", R"({"format":1,"objects":[{"components":[{"type":"Probe","number":1.5}]}]})",
       "<test>: $.objects[0].components[0].number: expected an integer, got the number 1.5"},
      {"bad enum", R"({"format":1,"objects":[{"components":[{"type":"Probe","mood":"Angry"}]}]})",
       "<test>: $.objects[0].components[0].mood: expected one of the Mood values (Calm, Busy), got \"Angry\""},
      {"bad record field", R"({"format":1,"objects":[{"components":[{"type":"Probe","stocks":[{"amount":1},{"amout":2}]}]}]})",
       "<test>: $.objects[0].components[0].stocks[1].amout: unknown field of Stock"},
      {"dangling reference", R"({"format":1,"objects":[{"components":[{"type":"Probe","other":{"object":"ghost"}}]}]})",
       "<test>: $.objects[0].components[0].other: the reference points nowhere: no object with id \"ghost\" in this file"},
      {"reference to a missing component",
       R"({"format":1,"objects":[{"id":"a"},{"components":[{"type":"Probe","otherProbe":{"object":"a"}}]}]})",
       "<test>: $.objects[1].components[0].otherProbe: the reference points nowhere: object \"a\" has no component of the field's type"},
      {"missing template", R"({"format":1,"objects":[{"components":[{"type":"Probe","spawn":{"template":"Nope"}}]}]})",
       "<test>: $.objects[0].components[0].spawn: the reference points nowhere: no template \"Nope\" in templates/"},
      {"unknown operation",
       R"({"format":1,"objects":[{"id":"a","components":[{"type":"Probe","onPing":[{"target":{"object":"a","component":"Probe"},"operation":"Pong"}]}]}]})",
       "<test>: $.objects[0].components[0].onPing[0].operation: unknown operation \"Pong\" of Probe"},
      {"duplicate id", R"({"format":1,"objects":[{"id":"a"},{"id":"a"}]})", "<test>: $.objects[1].id: duplicate object id \"a\""},
      {"unknown tag", R"({"format":1,"objects":[{"tag":"Plyer"}]})",
       "<test>: $.objects[0].tag: unknown tag \"Plyer\" (tags are listed in project.json)"},
      {"unknown layer", R"({"format":1,"objects":[{"layer":"Sky"}]})",
       "<test>: $.objects[0].layer: expected a layer name from project.json or 0..31, got the string \"Sky\""},
      {"bad vector", R"({"format":1,"objects":[{"position":[1]}]})",
       "<test>: $.objects[0].position: expected an array of 2 to 3 numbers, got an array"},
      {"bad colour", R"({"format":1,"objects":[{"components":[{"type":"Probe","tint":"red"}]}]})",
       "<test>: $.objects[0].components[0].tint: expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] in 0..1, got the string \"red\""},
      {"unknown object key", R"({"format":1,"objects":[{"positon":[1,2]}]})", "<test>: $.objects[0].positon: unknown key of an object"},
      {"missing instance", R"({"format":1,"objects":[{"instance":"Nope"}]})",
       "<test>: $.objects[0].instance: the reference points nowhere: no template \"Nope\" in templates/"},
  };
  for (const BadCase& c : cases) {
    auto errors = CompileErrors(*engine, c.json);
    ASSERT_EQ(errors.size(), 1u) << c.what << ": " << (errors.empty() ? "(none)" : errors[0]);
    EXPECT_EQ(errors[0], c.error) << c.what;
  }
}

TEST_F(DataLoad, EveryErrorOfAFileIsListed) {
  auto errors = CompileErrors(*engine, R"({"format":1,"objects":[
    {"components":[{"type":"Probe","number":"x","flag":3}]},{"components":[{"type":"Nope"}]}]})");
  EXPECT_EQ(errors.size(), 3u);
}

TEST_F(DataLoad, ABrokenSceneDoesNotLoadAndLeavesNothingBehind) {
  ASSERT_TRUE(engine->LoadSceneNow("First"));
  size_t before = engine->ObjectCount();
  LogCapture log;
  EXPECT_FALSE(engine->LoadSceneNow("Broken"));
  EXPECT_EQ(engine->ActiveSceneName(), "First");
  EXPECT_EQ(engine->ObjectCount(), before);
  EXPECT_TRUE(log.Contains(LogLevel::Error,
                           "scenes/Broken.json: $.objects[1].components[0].number: expected an integer, got true (line 5)"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Scene 'Broken' couldn't be loaded."));
}

TEST_F(DataLoad, AcceptedValuesDecodeAsWritten) {
  auto def = CompileScene(*engine, R"({"format":1,"objects":[{"id":"a","components":[{"type":"Probe",
      "label":"x","number":-3,"speed":2,"flag":true,"offset":[1,2],"tint":"#FF000080","mood":"Busy","list":[1,2,3],
      "stocks":[{"amount":4,"enabled":true,"names":["n"]}],"mask":["Ground","Ideas"],"other":null}]}]})");
  ASSERT_TRUE(engine->LoadSceneNow(def));
  auto* p = engine->FindObjectOfType<rt_test::Probe>();
  EXPECT_EQ(p->label, "x");
  EXPECT_EQ(p->number, -3);
  EXPECT_FLOAT_EQ(p->speed, 2);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->offset, (Vector3{1, 2, 0}));
  EXPECT_FLOAT_EQ(p->tint.r, 1);
  EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(p->mood, rt_test::Mood::Busy);
  EXPECT_EQ(p->list, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(p->stocks.size(), 1u);
  EXPECT_EQ(p->stocks[0].amount, 4);
  EXPECT_EQ(p->stocks[0].names, (std::vector<std::string>{"n"}));
  EXPECT_EQ(p->mask.value, (1u << 8) | (1u << 9));
  EXPECT_FALSE(p->other);
}

TEST_F(DataLoad, TemplateThatInstancesItselfIsAnError) {
  std::vector<std::string> errors;
  EXPECT_EQ(engine->assets().GetTemplate("Loop", errors), nullptr);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.back().find("instances itself"), std::string::npos) << errors.back();
}

TEST_F(DataLoad, AssetPathsStayInsideTheDataFolder) {
  std::filesystem::path out;
  EXPECT_FALSE(engine->assets().ResolveDataPath("../secret", out));
  EXPECT_FALSE(engine->assets().ResolveDataPath("/etc/passwd", out));
  EXPECT_FALSE(engine->assets().TemplateExists("../scenes/First"));
  EXPECT_TRUE(engine->assets().ResolveDataPath("sprites/a.svg", out));
}

}  // namespace
