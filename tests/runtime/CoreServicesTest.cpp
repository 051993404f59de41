// Events, the log capture, lookups, transforms, the input queue, replays, text assets, libraries opened at run time
// and the system opener.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/Assets.h"
#include "runtime/Engine.h"
#include "runtime/Event.h"
#include "runtime/Log.h"
#include "runtime/Replay.h"
#include "runtime/SharedLibrary.h"
#include "runtime/SystemOpener.h"
#include "runtime/TestComponents.h"
#include "support/TestSupport.h"

using namespace qr;

namespace {

TEST(Events, AddRemoveRemoveAllAndRaise) {
  Event<> plain;
  Event<int, const std::string&> withArgs;
  int calls = 0;
  std::string seen;
  // The id returned here is what RemoveListener takes later. The id of the next listener is
  // dropped, so only RemoveAllListeners can take that one off.
  int id = plain.AddListener([&] { ++calls; });
  // The listeners add different amounts so that the sum shows which of them ran: 1 + 10 = 11 on
  // the first raise, then 11 + 10 = 21 once the first is removed.
  plain.AddListener([&] { calls += 10; });
  withArgs.AddListener([&](int n, const std::string& s) { seen = s + std::to_string(n); });
  plain.Invoke();
  withArgs.Invoke(3, "x");
  EXPECT_EQ(calls, 11);
  EXPECT_EQ(seen, "x3");
  plain.RemoveListener(id);
  plain.Invoke();
  EXPECT_EQ(calls, 21);
  plain.RemoveAllListeners();
  plain.Invoke();
  EXPECT_EQ(calls, 21);
  EXPECT_FALSE(plain.HasListeners());
}

TEST(Events, OneShotRaiseThatClearsItsListenersWhileRaising) {
  // The game's one-shot events: raised, then every listener removed, also from inside a listener.
  Event<> e;
  int a = 0, b = 0;
  e.AddListener([&] {
    ++a;
    // Empties the list while it is being walked, and the listener now running is one of those
    // removed. The raise must cope with that and stop before it reaches the second listener.
    e.RemoveAllListeners();
  });
  e.AddListener([&] { ++b; });
  e.Invoke();
  e.Invoke();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);  // removed before its turn came
  // A listener added while raising runs from the next raise on.
  int late = 0;
  // The outer listener stays registered, so each raise adds one more inner listener. The first
  // raise only adds one (late stays 0). The second runs that one and adds another, which waits for
  // a third raise, so late is 1 and not 2.
  e.AddListener([&] { e.AddListener([&] { ++late; }); });
  e.Invoke();
  EXPECT_EQ(late, 0);
  e.Invoke();
  EXPECT_EQ(late, 1);
}

// The current engine is the newest live one, whatever order engines end in: a test that replaces its engine makes
// the new one before the old one is destroyed.
TEST(CurrentEngine, IsTheNewestLiveEngineWhateverOrderTheyEnd) {
  auto first = testing_support::MakeEngine({}, false);
  EXPECT_EQ(Engine::Current(), first.get());
  auto second = testing_support::MakeEngine({}, false);
  EXPECT_EQ(Engine::Current(), second.get());
  // Ends an engine that isn't the newest. Its destruction must leave the current engine alone, or
  // the replacement would lose its place as soon as the old engine goes.
  first.reset();
  EXPECT_EQ(Engine::Current(), second.get());
  auto third = testing_support::MakeEngine({}, false);
  // The same with a newer engine made in between: second was current until third was made, and
  // ending it now must not bring back an older pointer.
  second.reset();
  EXPECT_EQ(Engine::Current(), third.get());
  third.reset();
  EXPECT_EQ(Engine::Current(), nullptr);
}

TEST(LogTest, CaptureSeesExactTextsByLevel) {
  // The capture has to exist before the first Log call, because the counts below expect it to have
  // seen all four lines.
  LogCapture log;
  Log::Info("one");
  Log::Warning("two");
  Log::Error("three");
  Log::Error("three");
  EXPECT_TRUE(log.Contains(LogLevel::Info, "one"));
  EXPECT_FALSE(log.Contains(LogLevel::Error, "one"));
  // Repeated lines count one by one and aren't folded together. The level is part of the match,
  // which is why "one" isn't found among the errors above.
  EXPECT_EQ(log.Count(LogLevel::Error, "three"), 2);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
}

TEST(Lookups, ComponentsTagsChildrenAndAncestors) {
  // The scene below names the type "Probe", so the test types are registered before it is
  // compiled.
  rt_test::RegisterTestTypes();
  auto engine = testing_support::MakeEngine({}, false);
  // The tree is root (Probe) over mid (no Probe) and off (inactive, Probe), with leaf (Probe)
  // under mid. Each lookup below has a different answer depending on its direction and on whether
  // inactive objects count.
  auto def = testing_support::CompileScene(*engine, R"({"format":1,"objects":[
    {"id":"root","tag":"Player","components":[{"type":"Probe","label":"root"}],"children":[
      {"id":"mid","children":[{"id":"leaf","tag":"Finish","components":[{"type":"Probe","label":"leaf"}]}]},
      {"id":"off","active":false,"components":[{"type":"Probe","label":"off"}]}]}]})");
  ASSERT_TRUE(engine->LoadSceneNow(def));
  GameObject* root = engine->FindWithTag("Player");
  GameObject* leaf = engine->FindWithTag("Finish");
  ASSERT_TRUE(root && leaf);
  GameObject* mid = leaf->parentObject();
  EXPECT_EQ(mid->name(), "mid");
  EXPECT_EQ(mid->GetComponent<rt_test::Probe>(), nullptr);
  EXPECT_EQ(mid->GetComponentInChildren<rt_test::Probe>()->label, "leaf");
  // A lookup towards the parents starts at the object itself. mid has no Probe and climbs to root,
  // while leaf finds its own and goes no further.
  EXPECT_EQ(mid->GetComponentInParent<rt_test::Probe>()->label, "root");
  EXPECT_EQ(leaf->GetComponentInParent<rt_test::Probe>()->label, "leaf");
  // Without the flag only active objects count: root and leaf make 2. Passing true adds the
  // inactive "off" and makes 3. The engine-wide searches follow the same rule.
  EXPECT_EQ(root->GetComponentsInChildren<rt_test::Probe>().size(), 2u);
  EXPECT_EQ(root->GetComponentsInChildren<rt_test::Probe>(true).size(), 3u);
  EXPECT_EQ(engine->FindObjectsOfType<rt_test::Probe>().size(), 2u);
  EXPECT_EQ(engine->FindObjectsOfType<rt_test::Probe>(true).size(), 3u);
  EXPECT_EQ(engine->FindGameObjectsWithTag("Untagged").size(), 1u);  // mid; "off" is inactive
  EXPECT_FALSE(leaf->activeInHierarchy() == false);
  // Switching root off leaves leaf's own flag set but makes it inactive in the hierarchy, and the
  // tag search then passes over it.
  root->SetActive(false);
  EXPECT_FALSE(leaf->activeInHierarchy());
  EXPECT_TRUE(leaf->activeSelf());
  EXPECT_EQ(engine->FindWithTag("Finish"), nullptr);
}

TEST(Transforms, WorldAndLocalValues) {
  auto engine = testing_support::MakeEngine({}, false);
  GameObject* parent = engine->CreateObject("parent");
  GameObject* child = engine->CreateObject("child", parent->transform());
  parent->transform()->SetLocalPosition({2, 1, 0});
  parent->transform()->SetLocalRotation(Quaternion::FromZDegrees(90));
  parent->transform()->SetLocalScale({2, 2, 1});
  child->transform()->SetLocalPosition({1, 0, 0});
  // Scale applies first, then rotation, then the parent's position: (1, 0) doubled is (2, 0),
  // turned by 90 degrees is (0, 2), and moved by (2, 1) is (2, 3).
  Vector3 p = child->transform()->position();
  EXPECT_NEAR(p.x, 2, 1e-5);
  EXPECT_NEAR(p.y, 3, 1e-5);
  EXPECT_NEAR(child->transform()->rotation().ZDegrees(), 90, 1e-4);
  // Setting a world position runs the same steps backwards: (0, 0) minus (2, 1) is (-2, -1),
  // turned back by 90 degrees is (-1, 2), and halved is (-0.5, 1).
  child->transform()->SetPosition({0, 0, 0});
  Vector3 l = child->transform()->localPosition();
  EXPECT_NEAR(l.x, -0.5, 1e-5);
  EXPECT_NEAR(l.y, 1, 1e-5);
  // Flipping by a negative x scale mirrors children.
  parent->transform()->SetLocalRotation(Quaternion::Identity());
  parent->transform()->SetLocalScale({-1, 1, 1});
  child->transform()->SetLocalPosition({1, 0, 0});
  // The child's local x of 1 is mirrored to -1 and moved by the parent's x of 2, which gives 1.
  EXPECT_NEAR(child->transform()->position().x, 1, 1e-5);
  // Re-parenting keeps the world position.
  child->transform()->SetParent(nullptr);
  EXPECT_NEAR(child->transform()->localPosition().x, 1, 1e-5);
  EXPECT_EQ(parent->transform()->childCount(), 0);
  // Vectors compare with a tolerance: a difference of 1e-6 counts as equal and one of 1e-4
  // doesn't. Code that needs exact equality can't rely on this operator.
  EXPECT_EQ(Vector2(1, 1), Vector2(1 + 1e-6f, 1));
  EXPECT_NE(Vector2(1, 1), Vector2(1 + 1e-4f, 1));
}

TEST(InputQueueTest, EventsAreDeliveredAtTheirFrameInPushOrder) {
  InputQueue q;
  // The pushes are deliberately not in frame order: an event for frame 3 comes before the one for
  // frame 1.
  q.Push({InputEvent::Type::PointerDown, 3, {1, 1}, 0, ""});
  q.Push({InputEvent::Type::KeyDown, 1, {}, 0, "Escape"});
  q.Push({InputEvent::Type::PointerUp, 3, {2, 2}, 0, ""});
  EXPECT_TRUE(q.Take(0).empty());
  // Take returns the events of the frame asked for, so the key press comes out although an event
  // for a later frame was pushed first.
  auto f1 = q.Take(1);
  ASSERT_EQ(f1.size(), 1u);
  q.BeginFrame(f1);
  EXPECT_TRUE(q.GetKeyDown("Escape"));
  // A frame without events ends the "went down" state, but the key still counts as held because no
  // KeyUp has arrived.
  q.BeginFrame({});
  EXPECT_FALSE(q.GetKeyDown("Escape"));
  EXPECT_TRUE(q.GetKey("Escape"));
  auto f3 = q.Take(3);
  ASSERT_EQ(f3.size(), 2u);
  EXPECT_EQ(f3[0].type, InputEvent::Type::PointerDown);
  EXPECT_EQ(f3[1].type, InputEvent::Type::PointerUp);
}

TEST(ReplayFormat, ParsesWritesAndRejectsWithLineNumbers) {
  const std::string text =
      "quillory-replay 1\nscreen 1280 720\nseed 7\nscene Level01\n# a comment\n12 down 640 360\n14 up 640.5 360\n"
      "20 keydown Escape\ndt 30 0.0167\nend 400\n";
  Replay r;
  std::vector<std::string> errors;
  ASSERT_TRUE(Replay::Parse(text, "a.replay", r, errors));
  EXPECT_EQ(r.seed, 7u);
  EXPECT_EQ(r.scene, "Level01");
  // Only the down, up and keydown lines become events. The comment is skipped and the dt line goes
  // to frameDeltas, keyed by its frame.
  ASSERT_EQ(r.events.size(), 3u);
  EXPECT_EQ(r.events[1].frame, 14);
  EXPECT_FLOAT_EQ(r.events[1].position.x, 640.5f);
  EXPECT_EQ(r.events[2].key, "Escape");
  EXPECT_EQ(r.endFrame, 400);
  EXPECT_DOUBLE_EQ(r.frameDeltas.at(30), 0.0167);
  Replay again;
  ASSERT_TRUE(Replay::Parse(r.Serialize(), "b.replay", again, errors));
  // Writing, reading and writing again must give the same text, so nothing that Serialize writes
  // is lost or changed by Parse.
  EXPECT_EQ(again.Serialize(), r.Serialize());

  struct Bad {
    const char* text;
    const char* error;
  } bad[] = {
      {"quillory-replay 2\n", "x:1: unsupported replay version 2"},
      {"hello\n", "x:1: expected the header line \"quillory-replay 1\""},
      {"quillory-replay 1\n5 jump 1 2\n", "x:2: unknown event \"jump\" (down, up, move, keydown, keyup, text, wheel, clipboard)"},
      {"quillory-replay 1\n5 down 1\n", "x:2: expected \"down X Y\" in screen pixels"},
      {"quillory-replay 1\n5 up 1 1\n4 down 1 1\n", "x:3: events must be in frame order"},
  };
  for (auto& b : bad) {
    std::vector<std::string> errs;
    EXPECT_FALSE(Replay::Parse(b.text, "x", r, errs));
    ASSERT_FALSE(errs.empty());
    EXPECT_EQ(errs[0], b.error);
  }
}

// Typed text may hold anything a keyboard or a clipboard gives (spaces, '%', line breaks, UTF-8): written as one
// word and read back byte for byte, so a recorded name entry replays exactly.
TEST(ReplayFormat, TextWheelAndClipboardEventsRoundTrip) {
  Replay r;
  auto add = [&](InputEvent::Type t, long long frame, std::string text, Vector2 scroll = {}) {
    InputEvent e;
    e.type = t;
    e.frame = frame;
    e.text = std::move(text);
    e.scroll = scroll;
    r.events.push_back(e);
  };
  add(InputEvent::Type::Text, 3, "Ada Lovelace");
  // Holds a literal '%', two-byte UTF-8 letters, a tab and a '#'. When editing it, mind that a \x
  // escape swallows every hex digit after it; it ends here because 't' isn't one.
  add(InputEvent::Type::Text, 3, "100% \xC3\xA9t\xC3\xA9\t#1");
  add(InputEvent::Type::Clipboard, 4, "line one\nline two");
  // An empty clipboard is still an event. It must come back as one with empty text, not vanish or
  // be refused.
  add(InputEvent::Type::Clipboard, 4, "");
  add(InputEvent::Type::Wheel, 5, "", {0, -1.5f});
  const std::string text = r.Serialize();
  EXPECT_NE(text.find("3 text Ada%20Lovelace\n"), std::string::npos) << text;
  EXPECT_NE(text.find("5 wheel 0 -1.5\n"), std::string::npos) << text;
  Replay back;
  std::vector<std::string> errors;
  ASSERT_TRUE(Replay::Parse(text, "r.replay", back, errors)) << errors[0];
  // Stops on a different count, because the loop below indexes both lists by the size of the
  // first.
  ASSERT_EQ(back.events.size(), r.events.size());
  for (size_t i = 0; i < r.events.size(); ++i) {
    EXPECT_EQ(back.events[i].type, r.events[i].type) << i;
    EXPECT_EQ(back.events[i].text, r.events[i].text) << i;
    EXPECT_EQ(back.events[i].scroll, r.events[i].scroll) << i;
  }

  struct Bad {
    const char* text;
    const char* error;
  } bad[] = {
      {"quillory-replay 1\n5 text two words\n", "x:2: expected \"text TEXT\" with spaces and '%' written as %20 and %25"},
      {"quillory-replay 1\n5 text 50%\n", "x:2: expected \"text TEXT\" with spaces and '%' written as %20 and %25"},
      {"quillory-replay 1\n5 clipboard %G1\n", "x:2: expected \"clipboard TEXT\" with spaces and '%' written as %20 and %25"},
      {"quillory-replay 1\n5 wheel 1\n", "x:2: expected \"wheel DX DY\" in notches"},
  };
  // Text must be a single word, and each '%' needs two hex digits after it: "50%" has none and
  // "%G1" starts with a letter that isn't a hex digit. A wheel line needs both of its numbers.
  for (auto& b : bad) {
    std::vector<std::string> errs;
    EXPECT_FALSE(Replay::Parse(b.text, "x", back, errs)) << b.text;
    ASSERT_FALSE(errs.empty());
    EXPECT_EQ(errs[0], b.error);
  }
}

// Polled pointer buttons: "went down this frame" lasts one frame and tells the buttons apart.
TEST(InputQueueTest, PointerButtonsDownThisFrame) {
  InputQueue q;
  InputEvent down;
  down.type = InputEvent::Type::PointerDown;
  down.button = 1;
  q.BeginFrame({down});
  EXPECT_TRUE(q.GetPointerButtonDown(1));
  EXPECT_FALSE(q.GetPointerButtonDown(0));
  // No PointerUp is sent, so the button stops being "down this frame" because a new frame began
  // and not because of a release.
  q.BeginFrame({});
  EXPECT_FALSE(q.GetPointerButtonDown(1));
}

TEST(TextAssets, LoadByPathWithoutExtension) {
  auto engine = testing_support::MakeEngine(testing_support::FixturesDir() / "data", false);
  auto t = engine->assets().LoadText("Loca/texts");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->text, "KEY;EN\nhello;Hello\n");
  EXPECT_FALSE(engine->assets().LoadText("Loca/missing"));
  // A path that climbs out of the data folder gives no asset, just like a name that doesn't exist.
  EXPECT_FALSE(engine->assets().LoadText("../project"));
}

// The first name that loads wins; a missing library or function is named in the error, so a player whose SDL
// install is broken is told which piece is missing.
TEST(SharedLibraries, OpenTheFirstNameThatLoadsAndNameWhatIsMissing) {
  std::string error;
  SharedLibrary missing;
  EXPECT_FALSE(missing.Open({"libquillory-no-such-library.so.7", "libquillory-nor-this.so"}, error));
  EXPECT_NE(error.find("libquillory-no-such-library.so.7"), std::string::npos) << error;
  EXPECT_NE(error.find("libquillory-nor-this.so"), std::string::npos) << error;
  double (*cosine)(double) = nullptr;
  // Binding from a library that never opened reports failure instead of reaching for a symbol.
  EXPECT_FALSE(missing.Bind(cosine, "cos", error));

  SharedLibrary math;
  // The first name fails and the second loads, so Open succeeds, and name() tells which of the two
  // it was.
  ASSERT_TRUE(math.Open({"libquillory-no-such-library.so.7", "libm.so.6"}, error)) << error;
  EXPECT_EQ(math.name(), "libm.so.6");
  ASSERT_TRUE(math.Bind(cosine, "cos", error)) << error;
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  void (*nothing)() = nullptr;
  EXPECT_FALSE(math.Bind(nothing, "quillory_no_such_function", error));
  EXPECT_EQ(error, "libm.so.6 has no function quillory_no_such_function");
}

// A partner address is a setting a level author writes; whatever it holds must reach the browser as one argument
// and never run anything. A stand-in opener writes down the arguments it was given.
TEST(SystemOpener, PassesTheAddressAsOneArgumentAndNeverThroughAShell) {
  namespace fs = std::filesystem;
  fs::path dir = testing_support::TempDir("opener");
  fs::path opener = dir / "fake-open", args = dir / "args.txt", pwned = dir / "pwned";
  {
    std::ofstream script(opener);
    // The script writes its argument count and then each argument on a line of its own. It writes
    // to a ".part" file and renames it at the end, so once args.txt exists it is complete.
    script << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" << args.string() << ".part'\n"
           << "mv '" << args.string() << ".part' '" << args.string() << "'\n";
  }
  // The script can only be started once it is executable. The block above has closed the stream by
  // then, since Linux refuses to run a file that is still open for writing.
  fs::permissions(opener, fs::perms::owner_all);
  // The spaces, '&', ';', quotes and $( ) would make a shell split this text or run one of the
  // touch commands, and each of those would create the "pwned" file.
  const std::string address = "https://partner.example/a page?x=1&y=2;touch '" + pwned.string() + "' $(touch " +
                              pwned.string() + ")";
  std::string error;
  ASSERT_TRUE(OpenWithSystem(address, error, opener.string())) << error;
  // The opener may still be running when OpenWithSystem returns, so this polls for its result, for
  // up to 500 waits of 10 ms, or about 5 seconds.
  for (int i = 0; i < 500 && !fs::exists(args); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::string got;
  EXPECT_TRUE(ReadFileText(args, got));
  // The leading 1 is the argument count: the whole address arrived as one argument, unchanged.
  EXPECT_EQ(got, "1\n" + address + "\n");
  EXPECT_FALSE(fs::exists(pwned));

  EXPECT_FALSE(OpenWithSystem(address, error, (dir / "no-such-opener").string()));
  EXPECT_NE(error.find("no-such-opener"), std::string::npos) << error;
  // An empty address is refused even though this opener works.
  EXPECT_FALSE(OpenWithSystem("", error, opener.string()));
  fs::remove_all(dir);
}

// Component lookups remember per class whether it is the type asked for and where that part of it lies; every
// answer must stay dynamic_cast's, whatever the layout (an interface before the component base moves it) and however
// many classes share the few remembered slots.
class Talker {
 public:
  // The virtual functions make Talker polymorphic, which dynamic_cast needs. It doesn't derive
  // from Component, so finding it means casting across to another base.
  virtual ~Talker() = default;
  virtual std::string Say() const = 0;
};
// Each N is a class of its own, and Say returns that N, so a wrong answer shows up by its number.
// With Talker as the first base, a Talker pointer and a Component pointer to one object differ.
template <int N>
class Many : public Talker, public Component {
 public:
  std::string Say() const override { return std::to_string(N); }
};
class Quiet : public Component {};

// The fold over the comma operator runs left to right, so the components are added in the order of
// N. The index sums in the test below depend on that.
template <int... N>
void AddMany(GameObject* go, std::integer_sequence<int, N...>) {
  (go->AddComponent<Many<N>>(), ...);
}

TEST(Lookups, ComponentsFoundByTypeAreWhatACastFinds) {
  // More classes than a scan remembers (64) and than GetComponent's slots (8).
  constexpr size_t kClasses = 70;
  auto engine = testing_support::MakeEngine({}, false);
  GameObject* go = engine->CreateObject("crowd");
  // Added before the crowd, so the components are the Transform at 0, Quiet at 1 and Many<N> at N
  // + 2. That puts Many<17> at 19 and Many<69> at 71.
  go->AddComponent<Quiet>();
  AddMany(go, std::make_integer_sequence<int, kClasses>{});
  // Later rounds repeat the questions after many other classes have been looked up, so answers are
  // checked both when first worked out and when something may be remembered.
  for (int round = 0; round < 3; ++round) {
    std::vector<Talker*> talkers = go->GetComponents<Talker>();
    ASSERT_EQ(talkers.size(), kClasses);
    for (size_t i = 0; i < talkers.size(); ++i) {
      EXPECT_EQ(talkers[i]->Say(), std::to_string(i));
      EXPECT_EQ(dynamic_cast<Talker*>(go->components()[i + 2].get()), talkers[i]);
    }
    EXPECT_EQ(go->GetComponent<Many<17>>()->Say(), "17");
    EXPECT_EQ(go->GetComponent<Many<17>>(), dynamic_cast<Many<17>*>(go->components()[19].get()));
    EXPECT_NE(go->GetComponent<Quiet>(), nullptr);
    // "Not found" has to stay correct too: no Probe is on this object, and the answer must be null
    // in every round.
    EXPECT_EQ(go->GetComponent<rt_test::Probe>(), nullptr);
    EXPECT_EQ(go->GetComponents<Transform>().size(), 1u);
    EXPECT_EQ(engine->FindObjectsOfType<Talker>(), talkers);
    EXPECT_EQ(engine->FindObjectOfType<Talker>(), talkers.front());
    EXPECT_EQ(engine->FindObjectOfType<Many<69>>(), dynamic_cast<Many<69>*>(go->components()[71].get()));
    EXPECT_EQ(engine->FindObjectsOfType<Quiet>().size(), 1u);
    EXPECT_EQ(engine->FindObjectOfType<rt_test::Probe>(), nullptr);
  }
}

}  // namespace
