/*
 * Loads the level that the tool tests run in, then spawns tools, plays pointer gestures and looks
 * up HUD parts for them. Every gesture ends in Pointer, which queues one event and runs one frame,
 * so each press, move and release also moves the engine on. SetUp has to finish first, since the
 * helpers work on the engine and level it leaves behind.
 */
#include "placement/ToolWorld.h"

#include <fstream>
#include <sstream>

#include "placement/DraggableBehavior.h"
#include "runtime/GameObject.h"
#include "runtime/physics/Physics2D.h"
#include "runtime/render/SpriteRenderer.h"
#include "support/TestSupport.h"
#include "ui/IngameCanvas.h"
#include "ui/ToolButtonController.h"

namespace tool_test {

void ToolWorld::SetUp() {
  IdeaWorld::SetUp();
  // Derived fixtures choose the window by setting screenW and screenH before calling this; zero
  // keeps the engine's default size.
  if (screenW > 0) engine->SetScreenSize(screenW, screenH);
  std::ifstream in(std::filesystem::path(QUILLORY_TEST_FIXTURES_DIR).parent_path() / "placement/fixtures/ToolWorld.json");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  auto def = testing_support::CompileScene(*engine, text.str(), "ToolWorld");
  ASSERT_TRUE(def);
  ASSERT_TRUE(engine->LoadSceneNow(def));
  // Before the controller starts, so that it takes these as its sound player.
  engine->Find("Level")->AddComponent<idea_test::RecordingSounds>();
  engine->Frame();
  ASSERT_NE(ld(), nullptr);
  // These tests are about the tools, not their first-use explanations (the info-screen tests have those).
  if (auto* hud = engine->FindObjectOfType<quill::IngameCanvas>()) hud->gotRemoveInfoScreenShown = true;
}

qr::GameObject* ToolWorld::Spawn(const std::string& tool, qr::Vector3 position) {
  qr::GameObject* go = engine->Instantiate(qr::TemplateRef(&engine->assets(), tool), position, qr::Quaternion::Identity());
  EXPECT_NE(go, nullptr) << tool;
  engine->Frame();
  return go;
}

qr::GameObject* ToolWorld::Placed(const std::string& tool, qr::Vector3 position) {
  qr::GameObject* go = Spawn(tool, position);
  if (go) go->GetComponent<quill::IPlaceable>()->OnPlaced();
  // OnPlaced has just switched the colliders on and no frame follows, so they are synced here for
  // physics queries made right after.
  qr::Physics2D::SyncTransforms(*engine);
  return go;
}

std::string ToolWorld::SpriteOf(qr::GameObject* go) const {
  auto* r = go->GetComponent<qr::SpriteRenderer>();
  if (!r || !r->sprite) return "none";
  std::string path = r->sprite->path;
  // Without a slash rfind returns npos, and npos + 1 wraps to 0, so the whole path comes back.
  return path.substr(path.rfind('/') + 1);
}

void ToolWorld::Pointer(qr::InputEvent::Type type, qr::Vector2 at, bool world) {
  qr::InputEvent e;
  e.type = type;
  e.frame = engine->time().FrameCount();
  e.position = at;
  e.worldUnits = world;
  engine->input().Push(e);
  engine->Frame();
}

void ToolWorld::DragTool(int i, qr::Vector2 to) {
  const qr::Vector2 b = ToolButton(i);
  Down(b, false);
  Move({b.x + 30, b.y - 30}, false);  // past the drag threshold: the drag begins
  Move(to);
  // A second move to the same point gives the tool another frame to follow before the release.
  Move(to);
  Up(to);
}

void ToolWorld::ClickTool(int i, qr::Vector2 to) {
  const qr::Vector2 b = ToolButton(i);
  Down(b, false);
  Up(b, false);
  Move(to);
  Frames(2);  // the tool follows on fixed steps; the icon is under the pointer again
  Down(to);
  Up(to);
}

quill::IngameCanvas* ToolWorld::hud() const { return engine->FindObjectOfType<quill::IngameCanvas>(); }

// i must be a valid tool slot, since the index is not checked, and the HUD must already be loaded.
quill::ToolButtonController* ToolWorld::Button(int i) const { return hud()->toolBtnRefs[static_cast<size_t>(i)].Get(); }

quill::DraggableBehavior* ToolWorld::Draggable(int i) const {
  return Button(i)->GetComponent<quill::DraggableBehavior>();
}

idea_test::RecordingSounds* ToolWorld::levelSounds() const {
  return engine->Find("Level")->GetComponent<idea_test::RecordingSounds>();
}

int ToolWorld::CountTools(const std::string& name) const {
  int n = 0;
  for (auto* r : engine->FindObjectsOfType<quill::PlaceableTool>())
    if (r->gameObject()->name() == name) ++n;
  return n;
}

}  // namespace tool_test
