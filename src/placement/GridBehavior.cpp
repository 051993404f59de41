/*
 * Copies the level's build mode onto the grid lines' active state through the references taken in
 * Start; if either is empty, the step does nothing.
 */
#include "placement/GridBehavior.h"

#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "placement/GridRenderer.h"
#include "runtime/GameObject.h"

namespace quill {

void GridBehavior::Start() {
  gridRenderer = GetComponent<GridRenderer>();
  ld = GInstance::LD(engine());
}

void GridBehavior::FixedUpdate() {
  GridRenderer* grid = gridRenderer.Get();
  LevelData* level = ld.Get();
  if (!grid || !level) return;
  qr::GameObject* lines = grid->GridLinesParent.Get();
  // SetActive runs only when the two states differ.
  if (lines && lines->activeInHierarchy() != level->IsInBuildMode()) lines->SetActive(level->IsInBuildMode());
}

}  // namespace quill
