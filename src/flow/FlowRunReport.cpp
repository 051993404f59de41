/*
 * Writes the level's counters and the game instance's totals into the run report, reading them
 * only when the report is made, so the system holds nothing but its engine.
 */
#include <nlohmann/json.hpp>

#include "flow/FlowRunReport.h"

#include "flow/GInstance.h"
#include "flow/LevelData.h"

namespace quill {

void FlowRunReport::InstallInto(qr::Engine& engine) {
  // A second call for the same engine keeps the system already there, so the keys are not written
  // twice.
  if (!engine.GetSystem<FlowRunReport>()) engine.AddSystem<FlowRunReport>(engine);
}

void FlowRunReport::AddToReport(nlohmann::json& report) {
  GInstance* gi = GInstance::Get(engine_);
  // Without a game instance the report gets none of these keys, not even a null resultScene.
  if (!gi) return;
  // The controller stays readable after its scene is gone, so a run that ended on the result scene still
  // reports the level it played.
  if (LevelData* ld = gi->currentLevelData()) {
    report["ideasToSpawn"] = ld->IdeasToSpawn;
    report["ideasSpawned"] = ld->IdeasSpawned;
    report["ideasFinished"] = ld->IdeasFinished;
    report["ideasDied"] = ld->IdeasDied;
    report["ideasActive"] = ld->IdeasActive;
    report["scorePoints"] = ld->ScorePoints;
    // Started as an explicit array so that a level without outcomes reports [] and not null.
    nlohmann::json outcomes = nlohmann::json::array();
    for (const IdeaOutcome& o : ld->ideaOutcomes)
      outcomes.push_back({{"slot", o.slot}, {"outcome", o.finished ? "finished" : "died"}, {"points", o.points}});
    report["ideaOutcomes"] = outcomes;
    report["toolsPlaced"] = ld->toolsPlaced;
    report["toolsRemoved"] = ld->toolsRemoved;
    report["placementsRefused"] = ld->placementsRefused;
    report["progressSteps"] = ld->CurrentNSBProgress;
    report["elementsRevealed"] = ld->elementsRevealed;
  }
  report["playTime"] = gi->PlayTime;
  report["ideasFinishedPoints"] = gi->IdeasFinished;
  report["toolsOnFinish"] = gi->ToolsOnFinish;
  if (gi->requestedResultScene().empty()) report["resultScene"] = nullptr;
  else report["resultScene"] = gi->requestedResultScene();
}

}  // namespace quill
