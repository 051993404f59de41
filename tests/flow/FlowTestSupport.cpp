/*
 * Builds the small games that the flow tests run: it registers the fake components, assembles
 * scene JSON from text pieces, and drives an engine through the fixture. The types must be
 * registered before a scene that names them is compiled. Load then compiles and loads at once, and
 * Frames moves the game on.
 */
#include "FlowTestSupport.h"

#include "flow/FlowHooks.h"
#include "runtime/Registry.h"
#include "support/TestSupport.h"

namespace flow_test {

namespace {
void FlowTestTypes(qr::Registry& r) {
  r.Component<FakeHud>("FakeHud");
  r.Component<FakeSounds>("FakeSounds");
  r.Component<FakeGrid>("FakeGrid");
  r.Component<FakeRemovable>("FakeRemovable");
  r.Component<SlotProbe>("SlotProbe");
}
}  // namespace

void RegisterFlowTestTypes() { testing_support::UseTestTypes(&FlowTestTypes); }

std::filesystem::path FlowFixtures() { return std::filesystem::path(FLOW_FIXTURES_DIR) / "data"; }

// The extra text lands inside the GInstance component, right after the Scenes list, so it must
// start with a comma and hold only fields of that component.
std::string GameInstanceObject(const std::string& extra) {
  return R"({"id":"gi","name":"GameInstance","components":[{"type":"GInstance","MainMenuSceenName":"Menu",
    "Scenes":[{"SceneName":"L1"},{"SceneName":"L2"},{"SceneName":"L3"}])" +
         extra + "},{\"type\":\"FakeSounds\"}]}";
}

std::string LevelScene(int ideas, const std::string& levelExtra, const std::string& spawnExtra,
                       const std::string& instanceExtra) {
  // The default result scene is left out when levelExtra mentions ScoreScreenName, so the key is
  // not written twice and a test can set it to an empty name.
  return R"({"format":1,"objects":[)" + GameInstanceObject(instanceExtra) + R"(,
    {"id":"level","components":[{"type":"LevelData","IdeasToSpawn":)" +
         std::to_string(ideas) +
         (levelExtra.find("ScoreScreenName") == std::string::npos ? R"(,"ScoreScreenName":"Result")" : "") + R"(,
       "canvas":{"object":"hud","component":"FakeHud"},"grid":{"object":"grid"},"spawner":{"object":"spawner"})" +
         levelExtra + R"(},{"type":"FakeSounds"}]},
    {"id":"hud","components":[{"type":"FakeHud"}]},
    {"id":"grid","components":[{"type":"FakeGrid"}]},
    {"id":"spawner","components":[
       {"type":"Spawner","prefabToSpawn":{"template":"Idea"},"wayToSpawn":"SpawnAtPoint","spawnAt":{"object":"spawnPoint"}},
       {"type":"SpawnBehavior")" +
         spawnExtra + R"(}],
     "children":[{"id":"spawnPoint","position":[2,1]}]}
  ]})";
}

void FlowTest::SetUp() {
  RegisterFlowTestTypes();
  engine = testing_support::MakeEngine(FlowFixtures());
}

// The hooks are static and would outlive the test. One left set could hold references to the
// finished test's locals, as the address-collecting lambda in the game instance tests does.
void FlowTest::TearDown() {
  engine.reset();
  quill::FlowHooks::isInfoScreenVisible = nullptr;
  quill::FlowHooks::showInfoScreen = nullptr;
  quill::FlowHooks::openUrl = nullptr;
}

// No frame runs here, so a test that depends on a component's Start has to call Frames(1) first.
void FlowTest::Load(const std::string& json, const std::string& name) {
  auto def = testing_support::CompileScene(*engine, json, name);
  ASSERT_TRUE(def);
  ASSERT_TRUE(engine->LoadSceneNow(def));
}

void FlowTest::Frames(int n) {
  for (int i = 0; i < n; ++i) engine->Frame();
}

}  // namespace flow_test
