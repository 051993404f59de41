/*
 * Adds the result screen's score state to the run report and leaves the report untouched when no
 * such screen is found; installing is repeatable, because an engine that already has the system
 * keeps it.
 */
#include "results/ResultRunReport.h"

#include <nlohmann/json.hpp>

#include "results/ScoreSubmitScreen.h"
#include "runtime/GameObject.h"

namespace quill {

void ResultRunReport::InstallInto(qr::Engine& engine) {
  if (!engine.GetSystem<ResultRunReport>()) engine.AddSystem<ResultRunReport>(engine);
}

void ResultRunReport::AddToReport(nlohmann::json& report) {
  ScoreSubmitScreen* screen = engine_.FindObjectOfType<ScoreSubmitScreen>(true);
  if (!screen) return;
  report["levelScore"] = screen->levelScore;
  report["scoreCountFinished"] = screen->CalculateScoreOnStart || screen->ScoreCalculationFinished;
  report["scorePosted"] = screen->scorePosted;
}

}  // namespace quill
