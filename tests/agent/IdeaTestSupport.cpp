/*
 * Builds an engine, compiles a JSON scene into it and steps it frame by frame. The order is SetUp,
 * LoadFixture, AddHud or PlaceIdea, then Play: AddHud and Play use the level controller without a
 * null check, and it registers only during LoadFixture's frame.
 */
#include "agent/IdeaTestSupport.h"

#include <fstream>
#include <sstream>

#include "runtime/GameObject.h"
#include "support/TestSupport.h"

namespace idea_test {

// Called again within a test, this builds the new engine first and then destroys the old one.
void IdeaWorld::SetUp() { engine = testing_support::MakeEngine(); }

void IdeaWorld::TearDown() { engine.reset(); }

void IdeaWorld::LoadFixture(const std::filesystem::path& file) {
  std::ifstream in(std::filesystem::path(QUILLORY_TEST_FIXTURES_DIR).parent_path() / file);
  // A failed assertion returns from this function only; the caller runs on without a loaded level.
  ASSERT_TRUE(in) << "no fixture " << file;
  std::stringstream text;
  text << in.rdbuf();
  auto def = testing_support::CompileScene(*engine, text.str(), file.stem().string());
  ASSERT_TRUE(def);
  ASSERT_TRUE(engine->LoadSceneNow(def));
  engine->Frame();  // the level controller starts and registers
  ASSERT_NE(ld(), nullptr);
}

quill::IdeaBehavior* IdeaWorld::PlaceIdea(qr::Vector3 position, int slot, float direction) {
  qr::GameObject* go =
      engine->Instantiate(qr::TemplateRef(&engine->assets(), "Idea"), position, qr::Quaternion::Identity());
  EXPECT_NE(go, nullptr);
  if (!go) return nullptr;
  auto* idea = go->GetComponent<quill::IdeaBehavior>();
  idea->movementDirection = direction;
  idea->sounds = go->AddComponent<RecordingSounds>();
  if (quill::LevelData* level = ld(); level && slot >= 0) {
    // Slot 2 on an empty list grows it to three entries, with 0 and 1 left empty; the counts still
    // rise by one.
    if (slot >= static_cast<int>(level->Ideas.size())) level->Ideas.resize(slot + 1);
    level->Ideas[slot] = go;
    level->IdeasSpawned += 1;
    level->IdeasActive += 1;
    idea->OnSpawned(slot);
  }
  return idea;
}

RecordingSounds* IdeaWorld::SoundsOf(quill::IdeaBehavior* idea) const {
  return idea->gameObject()->GetComponent<RecordingSounds>();
}

CountingHud* IdeaWorld::AddHud() {
  auto* hud = engine->CreateObject("Hud")->AddComponent<CountingHud>();
  ld()->canvas = hud;
  return hud;
}

void IdeaWorld::Play() {
  ld()->SetGamePaused(false);
  engine->Frame();
}

void IdeaWorld::Frames(int n) {
  for (int i = 0; i < n; ++i) engine->Frame();
}

}  // namespace idea_test
