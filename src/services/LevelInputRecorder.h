#pragma once

#include <optional>
#include <string>

#include "runtime/Engine.h"
#include "runtime/Replay.h"

namespace quill {

// Keeps the input of each level as it is played, as a replay of that level alone, so a score can be sent with the
// play that made it (the online leaderboards play it again before they count it).
//
// A recording starts when a level of the level list loads and runs to the next scene change. Its frames count from
// the load: frame 1 is the level's first frame, as in a run that boots the first scene and loads the level from a
// replay's "scene" line. Frame 0, the boot frame of such a run, is given the length that leaves its fixed-step
// clock as far into a step as the game's was when the level loaded, so that the level's fixed steps fall in the
// same frames. Each frame's real length is kept, in whole microseconds as the window measures them.
//
// One per engine (In); costs a copy of each input event and one map entry per frame while a level runs.
class LevelInputRecorder : public qr::EngineSystem {
 public:
  static LevelInputRecorder& In(qr::Engine& engine);
  explicit LevelInputRecorder(qr::Engine& engine) : engine_(engine) {}

  // The recording of `level`: the one running, or the last one finished; none when that level was not played.
  std::optional<qr::Replay> Recording(const std::string& level) const;
  // Whether the level opened with its tutorials skipped (the player skipped one earlier in this run).
  bool SkippedTutorials(const std::string& level) const;

  void DeliverInput(const std::vector<qr::InputEvent>& events) override;
  void Frame() override;
  void SceneUnloading(qr::Scene& scene) override;
  void SceneLoaded(qr::Scene& scene) override;

 private:
  struct Take {
    std::string level;
    qr::Replay replay;
    long long loadFrame = 0;
    bool skipTutorials = false;
  };
  qr::Engine& engine_;
  std::optional<Take> running_, last_;
  double lastRealTime_ = 0;
};

}  // namespace quill
