// The lifecycle contract written on Component: call order, start order, destruction and scene changes.
#include <gtest/gtest.h>

#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/TestComponents.h"
#include "support/TestSupport.h"

using namespace qr;
using rt_test::Calls;
using rt_test::Probe;
using testing_support::CompileScene;
using testing_support::CompileTemplate;
using testing_support::MakeEngine;

namespace {

// Gives each test its own engine and an empty call log. Probes append "label:Method" to the list
// behind Calls(), so a test drives the engine, takes the list and compares it with the exact order
// it expects.
class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    // Scene and template texts name component types such as Probe, so the types are registered
    // before a test compiles any.
    rt_test::RegisterTestTypes();
    Calls().clear();
    engine = MakeEngine({}, false);
  }
  // The calls recorded since the last Take().
  std::vector<std::string> Take() {
    // The list is shared by all probes and outlives a test, so it is copied out and then emptied;
    // each comparison sees only what happened since the one before.
    auto c = Calls();
    Calls().clear();
    return c;
  }
  std::unique_ptr<Engine> engine;
};

using V = std::vector<std::string>;

TEST_F(Lifecycle, FreshSceneCallOrderAndStartOrder) {
  auto def = CompileScene(*engine, R"({"format":1,"objects":[
    {"id":"a","components":[{"type":"Probe","label":"a"}]},
    {"id":"b","components":[{"type":"EarlyProbe","label":"b"}],
     "children":[{"components":[{"type":"Probe","label":"b.child"}]}]}
  ]})");
  // The listener writes to the same log as the probes, so the comparison also fixes when the event
  // comes: after the last object has been enabled.
  engine->sceneLoaded.AddListener([](const std::string& name) { Calls().push_back("sceneLoaded:" + name); });
  ASSERT_TRUE(engine->LoadSceneNow(def));
  // Loading alone wakes and enables, one object after another and a parent before its child. No
  // Start appears until a frame runs.
  EXPECT_EQ(Take(), (V{"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable", "b.child:Awake", "b.child:OnEnable",
                       "sceneLoaded:Test"}));
  engine->Frame();
  // The controller-like type starts first; the rest in file order; then the fixed step, then the frame.
  EXPECT_EQ(Take(), (V{"b:Start", "a:Start", "b.child:Start", "a:FixedUpdate", "b:FixedUpdate", "b.child:FixedUpdate",
                       "a:Update", "b:Update", "b.child:Update", "a:LateUpdate", "b:LateUpdate", "b.child:LateUpdate"}));
}

TEST_F(Lifecycle, ObjectMadeMidStepStartsBeforeItsFirstCalls) {
  auto tmpl = CompileTemplate(*engine, R"({"format":1,"root":{"components":[{"type":"Probe","label":"new"}]}})");
  auto def = CompileScene(*engine, R"({"format":1,"objects":[{"components":[{"type":"Probe","label":"maker","spawnInFixed":true}]}]})");
  ASSERT_TRUE(engine->LoadSceneNow(def));
  // The template exists only as an object in memory, so it is handed to the live component after
  // loading rather than named in the scene text.
  engine->FindObjectOfType<Probe>()->spawn = TemplateRef(tmpl);
  engine->FindObjectOfType<Probe>()->spawnInFixed = true;
  Take();
  engine->Frame();
  // The new object is woken and enabled inside the maker's FixedUpdate call and started before the
  // frame's Update calls. It gets no FixedUpdate in the step that made it.
  EXPECT_EQ(Take(), (V{"maker:Start", "maker:FixedUpdate", "new:Awake", "new:OnEnable", "new:Start", "maker:Update",
                       "new:Update", "maker:LateUpdate", "new:LateUpdate"}));
}

TEST_F(Lifecycle, ObjectDestroyedDuringItsCreationNeverStarts) {
  auto def = CompileScene(*engine, R"({"format":1,"objects":[
    {"components":[{"type":"Probe","label":"doomed","destroySelfInAwake":true},{"type":"Probe","label":"sibling"}]},
    {"components":[{"type":"Probe","label":"other"}]}]})");
  ASSERT_TRUE(engine->LoadSceneNow(def));
  engine->Frame();
  V calls = Take();
  // The request made in Awake takes effect on the whole object at once: doomed is not enabled and
  // its sibling is not even woken. Only OnDestroy waits, until the end of the fixed step, and no
  // OnDisable comes before it because nothing was enabled.
  EXPECT_EQ(calls, (V{"doomed:Awake", "other:Awake", "other:OnEnable", "other:Start", "other:FixedUpdate",
                      "doomed:OnDestroy", "other:Update", "other:LateUpdate"}));
  EXPECT_EQ(engine->FindObjectsOfType<Probe>().size(), 1u);
}

TEST_F(Lifecycle, DisabledComponentsAndInactiveObjectsGetNoCalls) {
  auto def = CompileScene(*engine, R"({"format":1,"objects":[
    {"components":[{"type":"Probe","label":"off","enabled":false}]},
    {"id":"hidden","active":false,"components":[{"type":"Probe","label":"hidden"}]}]})");
  ASSERT_TRUE(engine->LoadSceneNow(def));
  engine->Frame();
  // A disabled component is created (Awake) but neither enabled nor started; an inactive object is not even woken.
  EXPECT_EQ(Take(), (V{"off:Awake"}));

  // Passing true includes disabled components and those on inactive objects, which the plain
  // search leaves out. The label check confirms that the first match is the intended one.
  Probe* off = engine->FindObjectOfType<Probe>(true);
  ASSERT_EQ(off->label, "off");
  // OnEnable is recorded by this call itself, while Start waits for the next frame.
  off->SetEnabled(true);
  engine->Frame();
  EXPECT_EQ(Take(), (V{"off:OnEnable", "off:Start", "off:FixedUpdate", "off:Update", "off:LateUpdate"}));
  off->SetEnabled(false);
  off->SetEnabled(true);
  EXPECT_EQ(Take(), (V{"off:OnDisable", "off:OnEnable"}));  // Start is not repeated

  GameObject* hidden = nullptr;
  for (Probe* p : engine->FindObjectsOfType<Probe>(true))
    if (p->label == "hidden") hidden = p->gameObject();
  ASSERT_NE(hidden, nullptr);
  // The object was loaded inactive, so its Awake is still owed and comes now, followed by OnEnable
  // and, in the frame, Start.
  hidden->SetActive(true);
  engine->Frame();
  V calls = Take();
  // Only the first three calls are compared, because the component labelled off is still enabled
  // and its own step calls are mixed into the rest of the frame.
  EXPECT_EQ(V(calls.begin(), calls.begin() + 3), (V{"hidden:Awake", "hidden:OnEnable", "hidden:Start"}));
  hidden->SetActive(false);
  EXPECT_EQ(Take(), (V{"hidden:OnDisable"}));
}

TEST_F(Lifecycle, DestructionIsDeferredAndHandlesReadNone) {
  auto def = CompileScene(*engine, R"({"format":1,"objects":[
    {"id":"p","components":[{"type":"Probe","label":"p"}],"children":[{"components":[{"type":"Probe","label":"kid"}]}]}]})");
  ASSERT_TRUE(engine->LoadSceneNow(def));
  engine->Frame();
  Take();
  Probe* p = engine->FindObjectOfType<Probe>();
  // All three handles are taken while the object lives. Ref should turn empty once the destruction
  // is carried out, while Keep holds on to the component's data.
  Ref<GameObject> obj(p->gameObject());
  Ref<Probe> ref(p);
  Keep<Probe> kept(p);
  p->number = 42;

  engine->Destroy(p->gameObject());
  // Requested only: still there until the end of the step or frame.
  EXPECT_TRUE(ref);
  EXPECT_TRUE(obj);
  engine->Frame();
  // Requested outside a frame: the first fixed step still runs it, and carries out the destruction at its end.
  EXPECT_EQ(Take(), (V{"p:FixedUpdate", "kid:FixedUpdate", "p:OnDisable", "kid:OnDisable", "p:OnDestroy",
                       "kid:OnDestroy"}));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(obj);
  EXPECT_EQ(ref.Get(), nullptr);
  // The kept handle still reads the data of the destroyed component, and says it is destroyed.
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept.IsDestroyed());
  EXPECT_EQ(kept->number, 42);
  EXPECT_EQ(kept->label, "p");
  EXPECT_TRUE(engine->FindObjectsOfType<Probe>().empty());
  // A second frame proves that the destroyed pair has left the step lists and that neither
  // OnDisable nor OnDestroy is repeated.
  engine->Frame();
  EXPECT_TRUE(Take().empty());
}

TEST_F(Lifecycle, DelayedDestroyAndDelayedCallsFollowGameTime) {
  auto def = CompileScene(*engine, R"({"format":1,"objects":[{"components":[{"type":"Probe","label":"p"}]}]})");
  ASSERT_TRUE(engine->LoadSceneNow(def));
  Probe* p = engine->FindObjectOfType<Probe>();
  Ref<Probe> ref(p);
  // The times are chosen around the cancel at frame 10, which is 0.2 s: the call due at 0.1 s has
  // been made by then and the one due at 0.3 s has not.
  p->Invoke("Ping", 0.1f);
  p->Invoke("Ping", 0.3f);
  engine->Destroy(p->gameObject(), 0.5f);
  int frames = 0;
  // The frame limit keeps the test from looping forever if the delayed destruction never comes.
  while (ref && frames < 100) {
    engine->Frame();
    ++frames;
    if (frames == 10) p->CancelInvoke("Ping");  // after the first call, before the second
  }
  EXPECT_EQ(ref.Get(), nullptr);
  // 0.5 s at 0.02 s a frame.
  EXPECT_EQ(frames, 25);
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "p:Ping"), 1);

  LogCapture log;
  auto def2 = CompileScene(*engine, R"({"format":1,"objects":[{"components":[{"type":"Probe","label":"q"}]}]})");
  ASSERT_TRUE(engine->LoadSceneNow(def2));
  // The error is expected from this call directly, since no frame runs between it and the check of
  // the log.
  engine->FindObjectOfType<Probe>()->Invoke("NoSuchOperation", 0);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Trying to Invoke method: Probe.NoSuchOperation couldn't be called."));
}

TEST_F(Lifecycle, SceneLoadReplacesTheSceneAndKeepsSurvivors) {
  auto menu = CompileScene(*engine, R"({"format":1,"objects":[
    {"id":"keeper","components":[{"type":"Probe","label":"keeper"}]},
    {"components":[{"type":"Probe","label":"menuThing"}]}]})", "Menu");
  ASSERT_TRUE(engine->LoadSceneNow(menu));
  // The search returns the first match in file order, which is the keeper. It has to be marked as
  // a survivor before the next scene is loaded.
  GameObject* keeper = engine->FindObjectOfType<Probe>()->gameObject();
  engine->DontDestroyOnLoad(keeper);
  engine->Frame();
  Take();

  auto level = CompileScene(*engine, R"({"format":1,"objects":[{"components":[{"type":"Probe","label":"levelThing"}]}]})",
                            "Level");
  ASSERT_TRUE(engine->LoadSceneNow(level));
  EXPECT_EQ(engine->ActiveSceneName(), "Level");
  // The old scene is torn down completely before the new one wakes. The keeper has no entry at
  // all: it is neither disabled nor woken a second time by the change.
  EXPECT_EQ(Take(), (V{"menuThing:OnDisable", "menuThing:OnDestroy", "levelThing:Awake", "levelThing:OnEnable"}));
  EXPECT_TRUE(Alive(keeper));
  EXPECT_EQ(keeper->scene(), engine->persistentScene());
  EXPECT_EQ(engine->FindObjectsOfType<Probe>().size(), 2u);
}

TEST_F(Lifecycle, RequestedSceneLoadTakesEffectAtTheEndOfTheFrame) {
  // Scenes from the fixture data folder, loaded by name.
  engine = MakeEngine(testing_support::FixturesDir() / "data", false);
  ASSERT_TRUE(engine->LoadSceneNow("First"));
  engine->Frame();
  Take();
  engine->LoadScene("Second");
  // The request by itself changes nothing; the old scene stays active and still gets its calls in
  // the coming frame.
  EXPECT_EQ(engine->ActiveSceneName(), "First");
  engine->Frame();
  V calls = Take();
  ASSERT_GE(calls.size(), 5u);
  // Only the last four calls are compared. Requiring at least five above makes sure that something
  // of the old scene ran in this frame before the change.
  EXPECT_EQ(V(calls.end() - 4, calls.end()), (V{"first:OnDisable", "first:OnDestroy", "second:Awake", "second:OnEnable"}));
  EXPECT_EQ(engine->ActiveSceneName(), "Second");
}

TEST_F(Lifecycle, TemplateInstancesPointAtTheirOwnCopies) {
  auto tmpl = CompileTemplate(*engine, R"({"format":1,"root":{"id":"root","name":"Idea","components":[
      {"type":"Probe","label":"root","other":{"object":"eye"},"otherProbe":{"object":"eye"},"point":{"object":"eye"}}],
    "children":[{"id":"eye","name":"Eye","position":[0.5,1],"components":[{"type":"Probe","label":"eye"}]}]}})");
  auto def = CompileScene(*engine, R"({"format":1,"objects":[{"id":"holder","position":[10,0]}]})");
  ASSERT_TRUE(engine->LoadSceneNow(def));
  TemplateRef t(tmpl);
  // One instance is placed without a parent and one under holder, to show that both the references
  // and the pose come out right in either case.
  GameObject* a = engine->Instantiate(t, Vector3{1, 2, 0}, Quaternion::Identity());
  GameObject* holder = engine->Find("holder");
  GameObject* b = engine->Instantiate(t, Vector3{3, 4, 0}, Quaternion::FromZDegrees(90), holder->transform());
  ASSERT_TRUE(a && b);
  Probe* pa = a->GetComponent<Probe>();
  Probe* pb = b->GetComponent<Probe>();
  EXPECT_EQ(pa->other.Get(), a->transform()->GetChild(0)->gameObject());
  EXPECT_EQ(pb->other.Get(), b->transform()->GetChild(0)->gameObject());
  EXPECT_EQ(pb->otherProbe->label, "eye");
  // Two instances sharing one eye, whether the template's own or the first copy's, would fail
  // here.
  EXPECT_NE(pa->otherProbe.Get(), pb->otherProbe.Get());
  EXPECT_EQ(b->transform()->parent(), holder->transform());
  // The position passed to Instantiate is in world space. Taken as an offset from holder at (10,
  // 0), it would have come out as (13, 4, 0).
  EXPECT_EQ(b->transform()->position(), (Vector3{3, 4, 0}));
  // The child keeps its local offset, turned with its rotated parent.
  Vector3 eye = pb->point->position();
  // The local offset (0.5, 1) turned by 90 degrees about Z becomes (-1, 0.5); added to the
  // parent's (3, 4) that gives (2, 4.5).
  EXPECT_NEAR(eye.x, 3 - 1, 1e-5);
  EXPECT_NEAR(eye.y, 4 + 0.5, 1e-5);
}

TEST_F(Lifecycle, NestedTemplateInstancesTakeOverrides) {
  engine = MakeEngine(testing_support::FixturesDir() / "data", false);
  ASSERT_TRUE(engine->LoadSceneNow("WithInstances"));
  auto probes = engine->FindObjectsOfType<Probe>();
  std::vector<std::string> labels;
  for (Probe* p : probes) labels.push_back(p->label + "/" + std::to_string(p->number));
  // The checks below pick probes by index and so depend on this order. The two crates share a
  // label but differ in number, as their instances are set up separately.
  EXPECT_EQ(labels, (V{"crate/7", "crate/1", "pointer/0"}));
  // The scene's reference to an instance points at that instance's root.
  EXPECT_EQ(probes[2]->otherProbe.Get(), probes[0]);
  EXPECT_EQ(probes[0]->gameObject()->name(), "BigCrate");
  EXPECT_EQ(probes[1]->gameObject()->name(), "Crate");
  EXPECT_EQ(probes[1]->transform()->position(), (Vector3{4, 0, 0}));
}

TEST_F(Lifecycle, ActionListsCallBoundOperations) {
  // The button names the receiver before the receiver appears in the list, so a reference must
  // resolve whatever the order of the objects.
  auto def = CompileScene(*engine, R"({"format":1,"objects":[
    {"id":"button","components":[{"type":"Probe","label":"button","onPing":[
      {"target":{"object":"receiver","component":"Probe"},"operation":"Ping"},
      {"target":{"object":"receiver","component":"Probe"},"operation":"PingWith","argument":"hello"}]}]},
    {"id":"receiver","components":[{"type":"Probe","label":"receiver"}]}]})");
  ASSERT_TRUE(engine->LoadSceneNow(def));
  auto probes = engine->FindObjectsOfType<Probe>();
  probes[0]->onPing.Invoke();
  // Both entries ran: the first raised the count, and the second passed its argument on without
  // raising it.
  EXPECT_EQ(probes[1]->pings, 1);
  EXPECT_EQ(probes[1]->lastArg, "hello");
  // A destroyed target is skipped.
  engine->Destroy(probes[1]->gameObject());
  engine->Frame();
  // Nothing is compared after this call; it only has to get through with both targets gone. The
  // pointer in probes[1] must not be used any more either.
  probes[0]->onPing.Invoke();
}

// Only the per-step calls a class overrides are made, so the walks skip the others; what a class inherits from a
// base that overrides counts as overridden, and a component of a class the engine cannot see into gets every call.
class OnlyUpdates : public Component {
 public:
  std::string label;
  void Update() override { Calls().push_back(label + ":Update"); }
};
// It declares no Update of its own, so a check that looked only at the class itself would wrongly
// leave it out of the Update walk.
class InheritsUpdates : public OnlyUpdates {};
class OnlyFixed : public Component {
 public:
  std::string label;
  void FixedUpdate() override { Calls().push_back(label + ":FixedUpdate"); }
};
// Reaches the engine only as a shared_ptr to Component, so AddComponent is not told the concrete
// class as it is in the templated form.
class Unregistered : public Component {
 public:
  std::string label;
  void FixedUpdate() override { Calls().push_back(label + ":FixedUpdate"); }
  void LateUpdate() override { Calls().push_back(label + ":LateUpdate"); }
};

TEST_F(Lifecycle, StepCallsKeepCreationOrderAcrossKindsAndDestructions) {
  std::vector<GameObject*> objects;
  for (int i = 0; i < 200; ++i) {
    GameObject* go = engine->CreateObject("o" + std::to_string(i));
    const std::string label = std::to_string(i);
    // The four kinds alternate, so calls grouped by kind instead of by creation would show up as a
    // wrong order.
    switch (i % 4) {
      case 0: go->AddComponent<OnlyUpdates>()->label = label; break;
      case 1: go->AddComponent<InheritsUpdates>()->label = label; break;
      case 2: go->AddComponent<OnlyFixed>()->label = label; break;
      default: {
        auto unknown = std::make_shared<Unregistered>();
        unknown->label = label;
        go->AddComponent(std::shared_ptr<Component>(unknown));
      }
    }
    objects.push_back(go);
  }
  // Builds the calls of one frame for the objects from index from onward, one pass per phase
  // because a phase covers all objects before the next begins. From 0 the list opens with
  // 2:FixedUpdate, 3:FixedUpdate, 6:FixedUpdate; the updates then run 0, 1, 4, 5, and the late
  // updates 3, 7, 11.
  auto expected = [&](int from) {
    V want;
    for (int i = from; i < 200; ++i)
      if (i % 4 == 2 || i % 4 == 3) want.push_back(std::to_string(i) + ":FixedUpdate");
    for (int i = from; i < 200; ++i)
      if (i % 4 <= 1) want.push_back(std::to_string(i) + ":Update");
    for (int i = from; i < 200; ++i)
      if (i % 4 == 3) want.push_back(std::to_string(i) + ":LateUpdate");
    return want;
  };
  engine->Frame();
  EXPECT_EQ(Take(), expected(0));
  // Most of them go at once (the lists are compacted), the rest keep their order.
  for (int i = 0; i < 150; ++i) engine->Destroy(objects[static_cast<size_t>(i)]);
  // This frame carries out the destructions but may still call the doomed objects first, so its
  // calls are dropped and the next frame is the one compared.
  engine->Frame();
  Take();
  engine->Frame();
  EXPECT_EQ(Take(), expected(150));
}

}  // namespace
