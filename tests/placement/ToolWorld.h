#pragma once

// The tools' test world: tests/placement/fixtures/ToolWorld.json over the shipped data (the shipped Ladder, Stopper,
// Grid and HUD templates), with the level's sounds recorded. Tools are spawned as the placement spawns them (their
// colliders off until placed), and pointer gestures go through the engine's input queue and the event system, as
// the mouse and replays do.

#include <string>

#include "agent/IdeaTestSupport.h"
#include "placement/LadderBehavior.h"
#include "placement/StopperBehavior.h"
#include "runtime/Input.h"

namespace quill {
class DraggableBehavior;
class IngameCanvas;
class ToolButtonController;
}  // namespace quill

namespace tool_test {

class ToolWorld : public idea_test::IdeaWorld {
 protected:
  void SetUp() override;
  // The screen the world is loaded on (0: the headless default).
  int screenW = 0, screenH = 0;

  // A tool from its template at `position`, started (as positioning leaves it: placing look, colliders off).
  qr::GameObject* Spawn(const std::string& tool, qr::Vector3 position);
  // Spawned and made live where it stands, as a successful placement does.
  qr::GameObject* Placed(const std::string& tool, qr::Vector3 position);
  quill::LadderBehavior* Ladder(qr::GameObject* go) const { return go->GetComponent<quill::LadderBehavior>(); }
  quill::StopperBehavior* Stopper(qr::GameObject* go) const { return go->GetComponent<quill::StopperBehavior>(); }
  std::string SpriteOf(qr::GameObject* go) const;

  // One pointer event now, delivered at the start of the next frame, which then runs.
  void Pointer(qr::InputEvent::Type type, qr::Vector2 at, bool world);
  void Down(qr::Vector2 at, bool world = true) { Pointer(qr::InputEvent::Type::PointerDown, at, world); }
  void Up(qr::Vector2 at, bool world = true) { Pointer(qr::InputEvent::Type::PointerUp, at, world); }
  void Move(qr::Vector2 at, bool world = true) { Pointer(qr::InputEvent::Type::PointerMove, at, world); }
  // The centre of tool button i of the shipped HUD, in window pixels.
  static qr::Vector2 ToolButton(int i) { return {66.0f + 112.0f * static_cast<float>(i), 662.0f}; }
  // Press on tool button i and drag to the world point, releasing there.
  void DragTool(int i, qr::Vector2 to);
  // Click tool button i, move the pointer to the world point, click there.
  void ClickTool(int i, qr::Vector2 to);

  quill::IngameCanvas* hud() const;
  quill::ToolButtonController* Button(int i) const;
  quill::DraggableBehavior* Draggable(int i) const;
  idea_test::RecordingSounds* levelSounds() const;
  int CountTools(const std::string& name) const;
};

}  // namespace tool_test
