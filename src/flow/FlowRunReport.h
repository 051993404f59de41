#pragma once

#include "runtime/Engine.h"

namespace quill {

// Adds the game's side of a run to the engine's run report (--report): the level's idea counters and score, the
// game instance's play time, per-idea finish points and tool stock at the level end, and the result scene once one
// has been requested. The game instance installs it into its engine when it is created (once per engine), since
// game registration runs once per process while reports are per run.
//
// Keys: ideasToSpawn, ideasSpawned, ideasFinished, ideasDied, ideasActive, scorePoints, ideaOutcomes, toolsPlaced,
// toolsRemoved, placementsRefused, progressSteps, elementsRevealed (only while a level controller is known),
// playTime, ideasFinishedPoints, toolsOnFinish, resultScene (null until requested).
class FlowRunReport : public qr::EngineSystem {
 public:
  explicit FlowRunReport(qr::Engine& engine) : engine_(engine) {}
  void AddToReport(nlohmann::json& report) override;

  static void InstallInto(qr::Engine& engine);

 private:
  qr::Engine& engine_;
};

}  // namespace quill
