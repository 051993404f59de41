#pragma once

#include "runtime/Engine.h"

namespace quill {

// Adds what the result screen of the active scene shows to the run report: "levelScore" (what its count has
// reached; the whole score once "scoreCountFinished"), "scoreCountFinished" and "scorePosted" (the games service
// kept the score). Installed by the first result screen an engine makes.
class ResultRunReport : public qr::EngineSystem {
 public:
  explicit ResultRunReport(qr::Engine& engine) : engine_(engine) {}
  static void InstallInto(qr::Engine& engine);
  void AddToReport(nlohmann::json& report) override;

 private:
  qr::Engine& engine_;
};

}  // namespace quill
