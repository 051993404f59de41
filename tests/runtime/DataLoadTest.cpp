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

// Gives each test its own engine over the fixture data folder, so scenes and templates loaded by
// one test can't reach another.
class DataLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test types are registered before any JSON that names "Probe" is read. Otherwise the
    // cases would report an unknown component type instead of the error they are about.
    rt_test::RegisterTestTypes();
    engine = MakeEngine(testing_support::FixturesDir() / "data", false);
  }
  std::unique_ptr<Engine> engine;
};

// Holds bare pointers and owns nothing: text built at run time must stay alive and unchanged for
// as long as its case is used.
struct BadCase {
  const char* what;
  const char* json;
  const char* error;  // the one expected line
};

TEST_F(DataLoad, EachKindOfErrorIsOneLineWithFileAndPath) {
  // Array indices in a path count from 0, so stocks[1] is the second record. Lines and columns
  // count from 1: in the first case the stray '}' is the 14th character of the second line.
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
    // All cases share one engine, so a refused file must leave nothing behind that changes the
    // result of the next.
    auto errors = CompileErrors(*engine, c.json);
    // Exactly one line is expected, so a mistake must not set off follow-up errors. The check ends
    // the test at the first wrong count, which also keeps errors[0] below from reading an empty
    // list.
    ASSERT_EQ(errors.size(), 1u) << c.what << ": " << (errors.empty() ? "(none)" : errors[0]);
    EXPECT_EQ(errors[0], c.error) << c.what;
  }
}

// What the reader refuses before anything is built from it: numbers that do not fit, keys given twice, nesting no
// reader should walk, and changes to a template's objects that name nothing.
TEST_F(DataLoad, TheReaderRefusesWhatWouldCrashOrLieWithOneLine) {
  const std::string big(300, 'k');
  std::string deep = R"({"format":1,"objects":[)";
  // Each step opens an object and an array, so 200 steps go well past the limit of 128 levels. The
  // next loop closes them all, so that depth is the only thing wrong with the text.
  for (int i = 0; i < 200; ++i) deep += R"({"children":[)";
  for (int i = 0; i < 200; ++i) deep += "]}";
  deep += "]}";
  const std::string longKey = R"({"format":1,"objects":[{")" + big + R"(":1}]})";
  // The message keeps the first 64 characters of the 300-character key and marks the cut with
  // "...", so an error line stays readable whatever the file holds.
  const std::string longKeyError = "<test>: $.objects[0]." + big.substr(0, 64) + "...: unknown key of an object";
  // Several numbers are chosen to look valid if cut to 32 bits: 4294967297 would become format 1,
  // 4294967302 the number 6 and 4294967304 layer 8. They must be checked at full width first.
  // Likewise, a reader that lets the last key win would accept the doubled "format", as 7 is
  // followed by 1. The cases point into deep, longKey and longKeyError, so those must not change
  // before the loop ends.
  const BadCase cases[] = {
      {"number beyond double", R"({"format":1,"objects":[{"components":[{"type":"Probe","speed":1e400}]}]})",
       "<test>: $: malformed JSON at line 1, column 67: a number beyond the range of numbers"},
      {"key given twice", R"({"format":7,"format":1,"objects":[]})",
       "<test>: $: the key \"format\" is given twice in one object"},
      {"deep nesting", deep.c_str(), "<test>: $: nesting deeper than 128 levels"},
      {"format beyond 32 bits", R"({"format":4294967297,"objects":[]})",
       "<test>: $.format: unsupported format 4294967297 (this version reads formats 1 to 2)"},
      {"integer beyond its type", R"({"format":1,"objects":[{"components":[{"type":"Probe","number":4294967302}]}]})",
       "<test>: $.objects[0].components[0].number: expected an integer from -2147483648 to 2147483647, got 4294967302"},
      {"float beyond single precision", R"({"format":1,"objects":[{"components":[{"type":"Probe","speed":1e39}]}]})",
       "<test>: $.objects[0].components[0].speed: expected a number from -3.40282347e+38 to 3.40282347e+38, got 1e+39"},
      {"layer beyond 32 bits", R"({"format":1,"objects":[{"layer":4294967304}]})",
       "<test>: $.objects[0].layer: expected a layer name from project.json or 0..31, got the integer 4294967304"},
      {"position far off", R"({"format":1,"objects":[{"position":[1e308,0]}]})",
       "<test>: $.objects[0].position[0]: expected a number from -1000000 to 1000000, got 1e+308"},
      {"rotation far off", R"({"format":1,"objects":[{"rotation":-1e30}]})",
       "<test>: $.objects[0].rotation: expected a number from -1000000 to 1000000, got -1e+30"},
      {"scale far off", R"({"format":1,"objects":[{"scale":[1,30000]}]})",
       "<test>: $.objects[0].scale[1]: expected a number from -10000 to 10000, got 30000"},
      {"mask beyond 32 bits", R"({"format":1,"objects":[{"components":[{"type":"Probe","mask":8589934592}]}]})",
       "<test>: $.objects[0].components[0].mask: expected an integer from 0 to 4294967295, got 8589934592"},
      {"a long key is cut", longKey.c_str(),
       longKeyError.c_str()},
      {"override in format 1", R"({"format":1,"objects":[{"instance":"Shelf","override":{"top":{"position":[0,3]}}}]})",
       "<test>: $.objects[0].override: \"override\" needs format 2 (this file says format 1)"},
      {"override of no object", R"({"format":2,"objects":[{"instance":"Shelf","override":{"tpo":{"position":[0,3]}}}]})",
       "<test>: $.objects[0].override.tpo: the template \"Shelf\" has no object with id \"tpo\""},
      {"override of a missing component",
       R"({"format":2,"objects":[{"instance":"Shelf","override":{"top":{"set":{"Camera":{}}}}}]})",
       "<test>: $.objects[0].override.top.set.Camera: that object of the template has no Camera"},
      {"override of the root", R"({"format":2,"objects":[{"instance":"Shelf","override":{"shelf":{"active":false}}}]})",
       "<test>: $.objects[0].override.shelf: that is the template's root: change it on the instance itself"},
  };
  for (const BadCase& c : cases) {
    auto errors = CompileErrors(*engine, c.json);
    ASSERT_EQ(errors.size(), 1u) << c.what << ": " << (errors.empty() ? "(none)" : errors[0]);
    EXPECT_EQ(errors[0], c.error) << c.what;
  }
}

TEST_F(DataLoad, ALongFileNamesTheLineOfEachProblem) {
  auto errors = CompileErrors(*engine, "{\n  \"format\": 1,\n  \"objects\": [\n    {\"name\": \"a\"},\n"
                                       "    {\"components\": [{\"type\": \"Probe\",\n      \"number\": \"x\"}]}\n  ]\n}");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "<test>: $.objects[1].components[0].number: expected an integer, got the string \"x\" (line 6)");
}

TEST_F(DataLoad, AnOverrideChangesTheObjectsInsideTheInstanceOnly) {
  // The first instance is changed in two ways: "set" reaches the components on its root, while
  // "override" reaches inner objects by their template ids, top and box. The second instance is
  // left plain for comparison.
  auto def = CompileScene(*engine, R"({"format":2,"objects":[
    {"instance":"Shelf","position":[5,0],"set":{"Probe":{"label":"mine"}},
     "override":{"top":{"position":[0,3],"set":{"Probe":{"number":7}}},"box":{"set":{"Probe":{"label":"boxed"}}}}},
    {"instance":"Shelf","position":[-5,0]}]})");
  ASSERT_TRUE(def);
  ASSERT_TRUE(engine->LoadSceneNow(def));
  std::vector<rt_test::Probe*> probes = engine->FindObjectsOfType<rt_test::Probe>();
  // Both instances hold probes with the same labels, so a probe is picked by label and world x
  // together: the shelves stand at 5 and -5.
  auto find = [&](const std::string& label, float x) -> rt_test::Probe* {
    for (auto* p : probes)
      if (p->label == label && std::abs(p->transform()->position().x - x) < 1e-4f) return p;
    return nullptr;
  };
  ASSERT_TRUE(find("mine", 5));
  rt_test::Probe* top = find("top", 5);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->number, 7);
  // The override gives the position [0, 3] inside a shelf at (5, 0), so x stays 5 and y becomes 3.
  // The plain shelf below keeps 2.
  EXPECT_FLOAT_EQ(top->transform()->position().y, 3);
  // The box sits one unit to the right of its shelf, so it is found at 5 + 1 = 6. Its label was
  // "crate" before the override, and the plain shelf still has that label at -5 + 1 = -4.
  ASSERT_TRUE(find("boxed", 6)) << "an inner object that instances a template takes the change on its root";
  // The other instance keeps the template's own values.
  rt_test::Probe* plainTop = find("top", -5);
  ASSERT_TRUE(plainTop);
  EXPECT_EQ(plainTop->number, 2);
  EXPECT_FLOAT_EQ(plainTop->transform()->position().y, 2);
  EXPECT_TRUE(find("crate", -4));
}

TEST_F(DataLoad, EveryErrorOfAFileIsListed) {
  auto errors = CompileErrors(*engine, R"({"format":1,"objects":[
    {"components":[{"type":"Probe","number":"x","flag":3}]},{"components":[{"type":"Nope"}]}]})");
  // Two bad fields in one component and an unknown type in another object make three errors:
  // reading goes on after a problem, within a component and across objects.
  EXPECT_EQ(errors.size(), 3u);
}

TEST_F(DataLoad, ABrokenSceneDoesNotLoadAndLeavesNothingBehind) {
  // A working scene is loaded first, so there is something that the failed load could damage.
  ASSERT_TRUE(engine->LoadSceneNow("First"));
  size_t before = engine->ObjectCount();
  // The capture starts after the good load, so the errors found below come from loading "Broken".
  LogCapture log;
  EXPECT_FALSE(engine->LoadSceneNow("Broken"));
  EXPECT_EQ(engine->ActiveSceneName(), "First");
  // The object count is compared as well as the name, because objects left over from a half-built
  // scene wouldn't show in the name.
  EXPECT_EQ(engine->ObjectCount(), before);
  // Two lines are logged: one says where the data is wrong, and the other says which scene didn't
  // load as a result.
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
  // The file gives 2 without a decimal point: a whole number is fine for a float field, while 1.5
  // for an integer field is an error.
  EXPECT_FLOAT_EQ(p->speed, 2);
  EXPECT_TRUE(p->flag);
  // Two numbers are enough for a vector, and the missing z becomes 0.
  EXPECT_EQ(p->offset, (Vector3{1, 2, 0}));
  EXPECT_FLOAT_EQ(p->tint.r, 1);
  // The last two hex digits of "#FF000080" are the alpha: 80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(p->mood, rt_test::Mood::Busy);
  EXPECT_EQ(p->list, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(p->stocks.size(), 1u);
  EXPECT_EQ(p->stocks[0].amount, 4);
  EXPECT_EQ(p->stocks[0].names, (std::vector<std::string>{"n"}));
  // A mask may be given as layer names. Each name sets the bit of its layer, here 8 for Ground and
  // 9 for Ideas, which gives 256 + 512 = 768.
  EXPECT_EQ(p->mask.value, (1u << 8) | (1u << 9));
  // An explicit null is accepted for a reference and leaves it empty, unlike an id that doesn't
  // exist, which is an error.
  EXPECT_FALSE(p->other);
}

TEST_F(DataLoad, TemplateThatInstancesItselfIsAnError) {
  std::vector<std::string> errors;
  // Expanding such a template would never end, so GetTemplate has to notice the loop, return null
  // and add the reason to the errors.
  EXPECT_EQ(engine->assets().GetTemplate("Loop", errors), nullptr);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.back().find("instances itself"), std::string::npos) << errors.back();
}

TEST_F(DataLoad, AssetPathsStayInsideTheDataFolder) {
  std::filesystem::path out;
  // Both ways out are refused, a path that climbs with ".." and an absolute one.
  EXPECT_FALSE(engine->assets().ResolveDataPath("../secret", out));
  EXPECT_FALSE(engine->assets().ResolveDataPath("/etc/passwd", out));
  // Template names follow the same rule: the scene "First" does exist, but it can't be reached as
  // a template by climbing out of the templates folder.
  EXPECT_FALSE(engine->assets().TemplateExists("../scenes/First"));
  // An ordinary relative path must still resolve, so the checks above can't be met by refusing
  // everything.
  EXPECT_TRUE(engine->assets().ResolveDataPath("sprites/a.svg", out));
}

}  // namespace
