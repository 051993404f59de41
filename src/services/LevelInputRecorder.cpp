#include "services/LevelInputRecorder.h"

#include <algorithm>
#include <cmath>

#include "GameTypes.h"
#include "flow/GInstance.h"

namespace quill {

LevelInputRecorder& LevelInputRecorder::In(qr::Engine& engine) {
  if (auto* r = engine.GetSystem<LevelInputRecorder>()) return *r;
  return engine.AddSystem<LevelInputRecorder>(engine);
}

std::optional<qr::Replay> LevelInputRecorder::Recording(const std::string& level) const {
  for (const std::optional<Take>* t : {&running_, &last_})
    if (*t && (*t)->level == level) {
      qr::Replay r = (*t)->replay;
      r.endFrame = engine_.time().FrameCount() - (*t)->loadFrame;
      if (t == &last_) r.endFrame = (*t)->replay.endFrame;
      return r;
    }
  return std::nullopt;
}

bool LevelInputRecorder::SkippedTutorials(const std::string& level) const {
  for (const std::optional<Take>* t : {&running_, &last_})
    if (*t && (*t)->level == level) return (*t)->skipTutorials;
  return false;
}

void LevelInputRecorder::DeliverInput(const std::vector<qr::InputEvent>& events) {
  if (!running_) return;
  const long long frame = engine_.time().FrameCount() - running_->loadFrame;
  for (qr::InputEvent e : events) {
    e.frame = frame;
    running_->replay.events.push_back(std::move(e));
  }
}

void LevelInputRecorder::Frame() {
  const double now = engine_.time().RealTime();
  const double dt = now - lastRealTime_;
  lastRealTime_ = now;
  if (!running_) return;
  const long long frame = engine_.time().FrameCount() - running_->loadFrame;
  // A window measures frames in whole microseconds, which the sum of real time gives back exactly; a frame of the
  // fixed step's length (headless runs) needs no line at all.
  if (std::abs(dt - static_cast<double>(engine_.time().FixedDeltaTime())) < 1e-12) return;
  running_->replay.frameDeltas[frame] = std::max(1.0, std::round(dt * 1e6)) / 1e6;
}

void LevelInputRecorder::SceneUnloading(qr::Scene&) {
  if (!running_) return;
  running_->replay.endFrame = engine_.time().FrameCount() - running_->loadFrame + 1;
  last_ = std::move(running_);
  running_.reset();
}

void LevelInputRecorder::SceneLoaded(qr::Scene&) {
  const std::string& name = engine_.ActiveSceneName();
  const std::vector<std::string> levels = LevelNames(engine_);
  if (std::find(levels.begin(), levels.end(), name) == levels.end()) return;
  Take t;
  t.level = name;
  t.loadFrame = engine_.time().FrameCount();
  t.replay.screenWidth = engine_.screenWidth();
  t.replay.screenHeight = engine_.screenHeight();
  t.replay.seed = engine_.config().seed;
  t.replay.scene = name;
  if (GInstance* game = GInstance::Get(engine_)) t.skipTutorials = game->SkipTutorials();
  // How far into a fixed step the clock stands: the game time not yet stepped. The replay's boot frame is made
  // that long, so its level starts at the same point of a step (a replay frame must last above 0 s).
  const double phase = engine_.time().GameTime() - engine_.time().FixedTime();
  t.replay.frameDeltas[0] = std::clamp(phase, 1e-9, static_cast<double>(engine_.time().FixedDeltaTime()) * 0.999999);
  running_ = std::move(t);
}

}  // namespace quill
