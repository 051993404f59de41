// Animator behaviour: event timing, transitions and parameters, holding, and what clips write onto the object.
#include <gtest/gtest.h>

#include "runtime/Log.h"
#include "runtime/animation/Animator.h"
#include "runtime/animation/AnimTestSupport.h"
#include "support/TestSupport.h"

using namespace qr;
using anim_test::Controller;
using anim_test::FakeVisual;
using anim_test::Receiver;
using anim_test::RunFrames;

namespace {

// Gives each test a fresh engine with one object that carries a receiver and an animator. The
// types are registered before the engine is made, since only engines made afterwards know them.
class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    anim_test::RegisterTypes();
    engine = testing_support::MakeEngine();
    go = engine->CreateObject("Bulb");
    receiver = go->AddComponent<Receiver>();
    animator = go->AddComponent<Animator>();
  }
  // Parse errors fail the test inside Controller(), so a typing mistake in a test's JSON shows up
  // as such and not as odd animator behaviour.
  void Use(const std::string& json) { animator->SetController(Controller(json)); }

  std::unique_ptr<Engine> engine;
  // Plain pointers to things that live in the engine: they are good only while the object exists.
  // A test that destroys the object has to watch it through a Ref.
  GameObject* go = nullptr;
  Receiver* receiver = nullptr;
  Animator* animator = nullptr;
};

// One state whose clip has one event calling Hit.
std::string OneEvent(float length, bool loop, float at, float speed = 1) {
  // std::to_string writes six decimals, so 0.5 becomes 0.500000, which is valid JSON. A length or
  // time below about 0.0000005 would turn into 0.
  return R"({"format":1,"states":[{"name":"S","speed":)" + std::to_string(speed) +
         R"(,"clip":{"length":)" + std::to_string(length) + R"(,"loop":)" + (loop ? "true" : "false") +
         R"(,"events":[{"time":)" + std::to_string(at) + R"(,"operation":"Hit"}]}}]})";
}

struct EventCase {
  const char* name;
  float length;
  bool loop;
  float at;
  float speed;
  int frames;  // of 0.02 s
  int expectedHits;
  long long firstFrame;  // frame counter of the first call (0-based), -1 when none
};
// ctest shows a case by its name, not by its bytes.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }


// Joins the fixture with the parameter interface, so that TEST_P can use the same engine and
// animator as the plain tests.
class AnimatorEventTiming : public AnimatorTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(AnimatorEventTiming, FiresOncePerCrossing) {
  const EventCase& c = GetParam();
  Use(OneEvent(c.length, c.loop, c.at, c.speed));
  RunFrames(*engine, c.frames);
  EXPECT_EQ(receiver->Hits(), c.expectedHits);
  // Cases that expect no call give -1 and have no first call to look at.
  if (c.firstFrame >= 0) {
    ASSERT_FALSE(receiver->calls.empty());
    EXPECT_EQ(receiver->calls.front().frame, c.firstFrame);
  }
}

// Looping cases: 100 frames are 2 s, four loops of 0.5 s, so the event at 0.25 s comes four times;
// 0.25 / 0.02 is 12.5, so it first falls in the 13th frame, whose counter is 12. An event at 0
// fires as each loop begins, at 0, 0.5, 1 and 1.5 s within the 1.8 s of 90 frames. At speed 2 the
// clip reaches 0.25 s after 0.125 s, in the 7th frame, counter 6. A clip that stops reaches its
// end in the 50th frame and does not fire again in the 70 that follow.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorEventTiming,
    ::testing::Values(
        // 25 frames of 0.02 s reach 0.5 only up to rounding: the event still fires in the 25th frame.
        EventCase{"midClipOnce", 1, false, 0.5f, 1, 60, 1, 24},
        EventCase{"notYetBeforeItsTime", 1, false, 0.5f, 1, 24, 0, -1},
        EventCase{"atZeroInFirstFrame", 1, false, 0, 1, 10, 1, 0},
        EventCase{"atTheEndOfAClipThatStops", 1, false, 1, 1, 120, 1, 49},
        EventCase{"oncePerLoop", 0.5f, true, 0.25f, 1, 100, 4, 12},
        EventCase{"atZeroOncePerLoop", 0.5f, true, 0, 1, 90, 4, 0},
        EventCase{"stateSpeedDoublesTheRate", 0.5f, true, 0.25f, 2, 50, 4, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimatorTest, OneLongAdvanceFiresEveryCycleInOrder) {
  Use(R"({"format":1,"states":[{"name":"S","clip":{"length":0.25,"loop":true,"events":[
        {"time":0.05,"operation":"Count","argument":1},{"time":0.2,"operation":"Count","argument":2}]}}]})");
  animator->Advance(0.6f);  // cycles at 0, 0.25, 0.5 -> events at .05 .2 .3 .45 .55
  std::vector<std::string> what;
  for (auto& c : receiver->calls) what.push_back(c.what);
  // The third cycle gets only 0.1 s into the clip, past the event at 0.05 but short of the one at
  // 0.2, so the list ends with Count=1.
  EXPECT_EQ(what, (std::vector<std::string>{"Count=1", "Count=2", "Count=1", "Count=2", "Count=1"}));
}

TEST_F(AnimatorTest, EventArgumentsAndReceivers) {
  // A second type with an operation "Hit" on the same object, so an event that names only the
  // operation has two receivers.
  auto* other = go->AddComponent<anim_test::OtherReceiver>();
  Use(R"({"format":1,"states":[{"name":"S","clip":{"length":1,"events":[
        {"time":0,"operation":"Say","argument":"hello"},
        {"time":0,"operation":"Hit"},
        {"time":0,"operation":"Hit","component":"AnimTestOtherReceiver"}]}}]})");
  engine->Frame();
  // All three events are due at time 0 and arrive in the order of the file. The third one names
  // the other type, so only two calls reach this receiver.
  ASSERT_EQ(receiver->calls.size(), 2u);
  EXPECT_EQ(receiver->calls[0].what, "Say=hello");
  EXPECT_EQ(receiver->calls[1].what, "Hit");
  // Without "component" every component with the operation receives it; with it only that type.
  EXPECT_EQ(other->hits, 2);
}

TEST_F(AnimatorTest, EventWithoutReceiverIsReportedOnce) {
  auto* bare = engine->CreateObject("Bare");
  auto* a = bare->AddComponent<Animator>();
  // Starts capturing before the controller is set, so an error reported at that point would be
  // counted as well.
  LogCapture log;
  a->SetController(Controller(OneEvent(0.1f, true, 0.05f)));
  // 30 frames are 0.6 s, six cycles of 0.1 s, so the event comes due six times for the single
  // error expected.
  RunFrames(*engine, 30);
  ASSERT_EQ(log.CountLevel(LogLevel::Error), 1);
  EXPECT_NE(log.Lines()[0].text.find("\"Hit\""), std::string::npos) << log.Lines()[0].text;
  EXPECT_NE(log.Lines()[0].text.find("\"Bare\""), std::string::npos) << log.Lines()[0].text;
}

TEST_F(AnimatorTest, EventThatDestroysItsObjectEndsTheFrameSafely) {
  Use(R"({"format":1,"states":[{"name":"S","clip":{"length":1,"events":[
        {"time":0.1,"operation":"Hit"},{"time":0.1,"operation":"Count","argument":9}]}}]})");
  // Destroys the object in the middle of the animator's own event call, while a second event of
  // the same time is still waiting.
  receiver->onHit = [](Receiver& r) { r.engine().Destroy(r.gameObject()); };
  // The Ref turns false once the receiver is gone; the plain pointer gives no such sign and must
  // not be used after the frames below.
  Ref<Receiver> handle(receiver);
  RunFrames(*engine, 10);
  EXPECT_FALSE(handle);
  // More frames after the destruction, to catch an engine that still updates the animator it has
  // removed.
  RunFrames(*engine, 10);
}

TEST_F(AnimatorTest, EventThatSwitchesStateDropsTheRestOfTheOldClip) {
  Use(R"({"format":1,"states":[
        {"name":"A","clip":{"length":1,"events":[{"time":0.1,"operation":"Hit"},{"time":0.1,"operation":"Count","argument":1}]}},
        {"name":"B","clip":{"length":1}}]})");
  // Switches state from inside the event call, so the animator comes back to a clip that is no
  // longer the current one.
  receiver->onHit = [this](Receiver&) { animator->Play("B"); };
  // 6 frames are 0.12 s, enough to pass 0.1 s, where both events of A are due together. Count
  // would follow in the same frame if the old clip were played on.
  RunFrames(*engine, 6);
  EXPECT_EQ(animator->CurrentStateName(), "B");
  ASSERT_EQ(receiver->calls.size(), 1u);
  EXPECT_EQ(receiver->calls[0].what, "Hit");
}

// ---- transitions and parameters ----------------------------------------------------------------------------

const char* kMachine = R"({"format":1,
  "parameters":[{"name":"on","type":"bool"},{"name":"speed","type":"float","default":0.25},
                {"name":"go","type":"trigger"},{"name":"dead","type":"bool"}],
  "states":[{"name":"Idle","clip":{"length":1,"loop":true}},
            {"name":"Run","clip":{"length":1,"loop":true}},
            {"name":"Fast","clip":{"length":1,"loop":true}},
            {"name":"Slow","clip":{"length":1,"loop":true}},
            {"name":"Jump","clip":{"length":1}},
            {"name":"Short","clip":{"length":0.2}},
            {"name":"Dead","clip":{"length":1}}],
  "transitions":[
    {"from":"AnyState","to":"Dead","conditions":[{"parameter":"dead","equals":true}]},
    {"from":"Idle","to":"Run","conditions":[{"parameter":"on","equals":true}]},
    {"from":"Run","to":"Idle","conditions":[{"parameter":"on","equals":false}]},
    {"from":"Run","to":"Fast","conditions":[{"parameter":"speed","greater":0.5}]},
    {"from":"Fast","to":"Slow","conditions":[{"parameter":"speed","less":0.1}]},
    {"from":"Idle","to":"Jump","conditions":[{"parameter":"go"}]},
    {"from":"Jump","to":"Short","conditions":[{"parameter":"go"}]},
    {"from":"Short","to":"Idle","exitTime":1}]})";

// An empty act means that nothing is changed before the frame; such a step checks that the state
// stays as it is.
struct StepCase {
  const char* name;
  std::function<void(Animator&)> act;
  const char* expectedState;
};
// ctest shows a case by its name, not by its bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }


class AnimatorTransitions : public AnimatorTest, public ::testing::WithParamInterface<std::vector<StepCase>> {};

// Each case is a short script: act, run one frame, check the state.
TEST_P(AnimatorTransitions, Script) {
  // kMachine names no default state, so the first one in its list, Idle, is where each script
  // begins.
  Use(kMachine);
  for (const StepCase& step : GetParam()) {
    // Calling an empty std::function throws, so steps written with nullptr have to be skipped.
    if (step.act) step.act(*animator);
    // One frame is enough for one transition: a value set before it is seen within it.
    engine->Frame();
    EXPECT_EQ(animator->CurrentStateName(), step.expectedState) << "at step " << step.name;
  }
}

std::function<void(Animator&)> Bool(const char* n, bool v) {
  // Copies the pointer and not the text, so the name has to outlive the test; the string literals
  // used below do.
  return [=](Animator& a) { a.SetBool(n, v); };
}
std::function<void(Animator&)> Float(const char* n, float v) {
  return [=](Animator& a) { a.SetFloat(n, v); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorTransitions,
    ::testing::Values(
        std::vector<StepCase>{{"start", nullptr, "Idle"}, {"on", Bool("on", true), "Run"}, {"stay", nullptr, "Run"},
                              {"off", Bool("on", false), "Idle"}},
        std::vector<StepCase>{{"on", Bool("on", true), "Run"},
                              {"equalIsNotGreater", Float("speed", 0.5f), "Run"},
                              {"greater", Float("speed", 0.51f), "Fast"},
                              {"notLessYet", Float("speed", 0.1f), "Fast"},
                              {"less", Float("speed", 0.05f), "Slow"}},
        // Any state reaches Dead from wherever, and does not restart Dead while it holds.
        std::vector<StepCase>{{"on", Bool("on", true), "Run"}, {"dead", Bool("dead", true), "Dead"},
                              {"stays", nullptr, "Dead"}}),
    [](const auto& info) { return "script" + std::to_string(info.index); });

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionItFires) {
  Use(kMachine);
  animator->SetTrigger("go");
  // Setting a trigger changes no state by itself; it stays readable until a frame evaluates the
  // transitions.
  EXPECT_TRUE(animator->GetTrigger("go"));
  engine->Frame();
  EXPECT_EQ(animator->CurrentStateName(), "Jump");
  EXPECT_FALSE(animator->GetTrigger("go"));
  // Consumed, so Jump -> Short (which also wants it) does not follow.
  RunFrames(*engine, 5);
  EXPECT_EQ(animator->CurrentStateName(), "Jump");
  // Only a newly set trigger moves the machine on, which shows that the first was used up and that
  // Jump was not stuck.
  animator->SetTrigger("go");
  engine->Frame();
  EXPECT_EQ(animator->CurrentStateName(), "Short");
}

TEST_F(AnimatorTest, TriggerWaitsUntilATransitionUsesIt) {
  Use(kMachine);
  animator->SetBool("on", true);
  engine->Frame();
  animator->SetTrigger("go");  // Run has no transition on it
  RunFrames(*engine, 3);
  // Frames that have no use for a trigger do not clear it.
  EXPECT_TRUE(animator->GetTrigger("go"));
  // Needed before going back: from Idle a trigger that is still set would lead on to Jump. The
  // three frames below leave time for that second transition, so ending in Idle proves the reset.
  animator->ResetTrigger("go");
  animator->SetBool("on", false);
  RunFrames(*engine, 3);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheClip) {
  Use(kMachine);
  // The exit time of 1 counts in clip lengths, not seconds: Short lasts 0.2 s and is left right
  // after that.
  animator->Play("Short");  // 0.2 s = 10 frames
  RunFrames(*engine, 10);
  // The tenth frame brings the clip to its end, but the state is left only in the frame after it.
  EXPECT_EQ(animator->CurrentStateName(), "Short");
  engine->Frame();
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, DisabledAnimatorHolds) {
  Use(R"({"format":1,"parameters":[{"name":"go","type":"trigger"}],
        "states":[{"name":"A","clip":{"length":1,"events":[{"time":0.3,"operation":"Hit"}]}},{"name":"B"}],
        "transitions":[{"from":"A","to":"B","conditions":[{"parameter":"go"}]}]})");
  // 10 frames are 0.2 s, short of the event at 0.3 s. The 20 frames below would carry a running
  // animator well past it, to 0.6 s.
  RunFrames(*engine, 10);
  const float held = animator->CurrentStateTime();
  animator->SetEnabled(false);
  animator->SetTrigger("go");
  RunFrames(*engine, 20);
  EXPECT_FLOAT_EQ(animator->CurrentStateTime(), held);
  EXPECT_EQ(animator->CurrentStateName(), "A");
  EXPECT_EQ(receiver->Hits(), 0);
  EXPECT_TRUE(animator->GetTrigger("go"));  // parameters still take values
  animator->SetEnabled(true);
  // The trigger set while the animator was disabled is still there, so the first frame after
  // enabling takes the transition.
  engine->Frame();
  EXPECT_EQ(animator->CurrentStateName(), "B");
}

TEST_F(AnimatorTest, TimeScaleZeroHoldsAndSpeedScales) {
  Use(OneEvent(1, false, 0.9f));
  engine->time().SetTimeScale(0);
  RunFrames(*engine, 20);
  // Frames still run at scale 0, but they add no game time, so the state time stays at 0.
  EXPECT_FLOAT_EQ(animator->CurrentStateTime(), 0);
  engine->time().SetTimeScale(1);
  animator->speed = 0.5f;
  RunFrames(*engine, 20);
  // 20 frames * 0.02 s * 0.5 = 0.2 s; the state's own speed is 1 here and changes nothing.
  EXPECT_NEAR(animator->CurrentStateTime(), 0.2f, 1e-5);
}

TEST_F(AnimatorTest, UnknownParametersWarnOncePerName) {
  Use(kMachine);
  LogCapture log;
  for (int i = 0; i < 5; ++i) animator->SetBool("nope", true);
  // A known name used as the wrong type is a case of its own and gives the second warning.
  animator->SetFloat("on", 1);  // a bool, not a float
  // Reading an unknown bool gives false, and without another warning, as the count of 2 below
  // shows.
  EXPECT_FALSE(animator->GetBool("nope"));
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 2);
  EXPECT_TRUE(log.Contains(LogLevel::Warning,
                           "Animator on \"Bulb\": parameter \"nope\" does not exist in animations/test.json"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Animator on \"Bulb\": parameter \"on\" is a bool, not a float"));
}

TEST_F(AnimatorTest, PlayJumpsAndUnknownStateWarns) {
  Use(kMachine);
  animator->Play("Jump");
  // Play takes effect at once, with no frame in between, and needs no transition: the trigger that
  // leads from Idle to Jump was not set.
  EXPECT_TRUE(animator->IsInState("Jump"));
  LogCapture log;
  animator->Play("Nowhere");
  // An unknown name leaves the current state alone.
  EXPECT_TRUE(animator->IsInState("Jump"));
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
}

// ---- what clips write --------------------------------------------------------------------------------------

TEST_F(AnimatorTest, PositionCurveIsAnOffsetOnTopOfOtherMovement) {
  go->transform()->SetLocalPosition({5, 0, 0});
  Use(R"({"format":1,"states":[{"name":"Bob","clip":{"length":1,
        "position":[{"time":0,"value":[0,0]},{"time":1,"value":[0,1]}]}},{"name":"Still"}]})");
  // 25 frames are 0.5 s, half of the clip, so the offset is 0.5 in y. The x of 5 was there before
  // and is kept.
  RunFrames(*engine, 25);
  EXPECT_NEAR(go->transform()->localPosition().x, 5, 1e-5);
  EXPECT_NEAR(go->transform()->localPosition().y, 0.5, 1e-4);
  // Game code moves the object meanwhile; the offset rides along instead of pinning it.
  go->transform()->SetLocalPosition({7, 0.5f, 0});
  // The new y of 0.5 contains the offset of that moment, so the object's own y is still 0. The
  // next 25 frames raise the offset to 1.
  RunFrames(*engine, 25);
  EXPECT_NEAR(go->transform()->localPosition().x, 7, 1e-5);
  EXPECT_NEAR(go->transform()->localPosition().y, 1.0, 1e-4);
  // A state without a position curve takes its offset away again.
  animator->Play("Still");
  engine->Frame();
  // The 1.0 from before, less the offset of 1, leaves the object's own 0.
  EXPECT_NEAR(go->transform()->localPosition().y, 0, 1e-4);
}

TEST_F(AnimatorTest, RotationAndScaleCurves) {
  // A start scale other than 1 shows that the curve multiplies the object's scale instead of
  // replacing it.
  go->transform()->SetLocalScale({2, 2, 1});
  Use(R"({"format":1,"states":[{"name":"Spin","clip":{"length":1,"loop":true,
        "rotation":[{"time":0,"value":0},{"time":1,"value":90}],
        "scale":{"interpolation":"step","keys":[{"time":0,"value":[1,1]},{"time":0.5,"value":[1.5,0.5]}]}}}]})");
  RunFrames(*engine, 10);  // t = 0.2
  // A fifth of the way from 0 to 90 degrees is 18.
  EXPECT_NEAR(go->transform()->localRotation().ZDegrees(), 18, 1e-3);
  // With "step" the first key holds until 0.5 s, so the factor is still 1 and not somewhere
  // between 1 and 1.5.
  EXPECT_NEAR(go->transform()->localScale().x, 2, 1e-5);
  RunFrames(*engine, 20);  // t = 0.6
  // Now the second key counts: 2 * 1.5 = 3 in x and 2 * 0.5 = 1 in y.
  EXPECT_NEAR(go->transform()->localScale().x, 3, 1e-5);
  EXPECT_NEAR(go->transform()->localScale().y, 1, 1e-5);
}

TEST_F(AnimatorTest, ColourAndSpriteGoToEveryAnimatedVisual) {
  auto dir = testing_support::TempDir("anim-sprites");
  anim_test::WriteFile(dir / "sprites/a.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>");
  anim_test::WriteFile(dir / "sprites/b.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>");
  // An engine of its own, made on the folder with the sprite files; the fixture's engine knows
  // nothing of them. Controller() gets the same folder, because sprite references are checked
  // while parsing.
  auto e = testing_support::MakeEngine(dir);
  auto* obj = e->CreateObject("Lamp");
  auto* v1 = obj->AddComponent<FakeVisual>();
  auto* v2 = obj->AddComponent<FakeVisual>();
  auto* a = obj->AddComponent<Animator>();
  a->SetController(Controller(R"({"format":1,"states":[{"name":"Glow","clip":{"length":1,
        "color":[{"time":0,"value":"#000000"},{"time":1,"value":[1,0.5,0,0.5]}],
        "sprites":[{"time":0,"sprite":"sprites/a.svg"},{"time":0.5,"sprite":"sprites/b.svg"}]}}]})",
                              dir));
  RunFrames(*e, 25);  // t = 0.5
  // Halfway between black with full alpha and (1, 0.5, 0, 0.5) lies (0.5, 0.25, 0, 0.75). The 25th
  // frame also reaches the sprite key at 0.5 s.
  for (FakeVisual* v : {v1, v2}) {
    EXPECT_NEAR(v->color.r, 0.5, 1e-3);
    EXPECT_NEAR(v->color.g, 0.25, 1e-3);
    EXPECT_NEAR(v->color.a, 0.75, 1e-3);
    // A new picture only when the key changes, not every frame.
    EXPECT_EQ(v->sprites, (std::vector<std::string>{"sprites/a.svg", "sprites/b.svg"}));
  }
  // 40 more frames go to 1.3 s, past the end of a clip that does not loop, so the last key must
  // hold exactly and no sprite may be set again.
  RunFrames(*e, 40);
  EXPECT_EQ(v1->color, (Color{1, 0.5f, 0, 0.5f}));
  EXPECT_EQ(v1->sprites.size(), 2u);
  e.reset();
  std::filesystem::remove_all(dir);
}

TEST_F(AnimatorTest, VisualsAddedOrDestroyedWhileAColourPlaysAreFollowed) {
  auto* obj = engine->CreateObject("Lamp");
  auto* first = obj->AddComponent<FakeVisual>();
  auto* a = obj->AddComponent<Animator>();
  a->SetController(Controller(R"({"format":1,"states":[{"name":"Glow","clip":{"length":1,"loop":true,
        "color":[{"time":0,"value":"#000000"},{"time":1,"value":"#FFFFFF"}]}}]})"));
  RunFrames(*engine, 10);
  // After 0.2 s the colour is about a fifth of the way to white, so the clip is known to be
  // writing before visuals come and go.
  EXPECT_GT(first->color.r, 0.1f);
  // One that joins later is coloured from its first frame on.
  auto* later = obj->AddComponent<FakeVisual>();
  engine->Frame();
  // Both are written from the same clip time, so the newcomer matches exactly and does not start
  // from black on its own.
  EXPECT_EQ(later->color, first->color);
  // One that leaves is no longer written (it may be gone from memory).
  engine->Destroy(first);
  engine->Frame();
  // Taken after the frame that follows the destruction. The colour rises steadily through the
  // loop, so one more frame has to change it, which proves that the remaining visual is still
  // written.
  const Color before = later->color;
  engine->Frame();
  EXPECT_NE(later->color, before);
  // The destroyed visual is off the object's list too; `first` must not be read from here on.
  EXPECT_EQ(obj->GetComponents<FakeVisual>().size(), 1u);
}

TEST_F(AnimatorTest, AnimatorFromSceneDataCallsItsObjectsOperations) {
  auto dir = testing_support::TempDir("anim-scene");
  anim_test::WriteFile(dir / "animations/blink.json", R"({"format":1,
    "parameters":[{"name":"blink","type":"trigger"}],
    "states":[{"name":"Off","clip":{"length":1,"loop":true}},
              {"name":"Blink","clip":{"length":0.2,"events":[{"time":0.1,"operation":"Say","argument":"blink"}]}}],
    "transitions":[{"from":"Off","to":"Blink","conditions":[{"parameter":"blink"}]},
                   {"from":"Blink","to":"Off","exitTime":1}]})");
  auto e = testing_support::MakeEngine(dir);
  // The scene names the types as registered, "AnimTestReceiver" and not the class name, and sets
  // the animator's speed as a plain field.
  auto def = testing_support::CompileScene(*e, R"({"format":1,"objects":[{"id":"idea","components":[
      {"type":"AnimTestReceiver"},
      {"type":"Animator","controller":{"asset":"animations/blink.json"},"speed":2}]}]})");
  ASSERT_TRUE(def);
  ASSERT_TRUE(e->LoadSceneNow(def));
  // Loading the scene made the objects, so the test has no pointers of its own and looks them up
  // by type.
  auto* a = e->FindObjectOfType<Animator>();
  auto* r = e->FindObjectOfType<Receiver>();
  ASSERT_TRUE(a && r);
  EXPECT_FLOAT_EQ(a->speed, 2);
  EXPECT_EQ(a->CurrentStateName(), "Off");
  a->SetTrigger("blink");
  // 10 frames at speed 2 are 0.4 s of clip time, and Blink lasts 0.2 s of that, about 5 frames.
  RunFrames(*e, 10);  // 0.2 s at speed 2: through Blink and back
  EXPECT_EQ(a->CurrentStateName(), "Off");
  // One call only: the trigger was used up on the way into Blink, so the return to Off does not
  // start it again.
  ASSERT_EQ(r->calls.size(), 1u);
  EXPECT_EQ(r->calls[0].what, "Say=blink");
  e.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
