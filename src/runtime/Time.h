#pragma once

namespace qr {

// Game time (scaled) and real time (unscaled), in seconds. Inside a fixed step DeltaTime() is the fixed step length
// and Time() the fixed-step clock, so gameplay code reads the same names in either place.
class Time {
 public:
  float FixedDeltaTime() const { return fixedDeltaTime_; }
  void SetFixedDeltaTime(float seconds) { fixedDeltaTime_ = seconds; }
  // The real time one fixed step stands for at the current time scale (0 when the scale is 0).
  float FixedUnscaledDeltaTime() const { return timeScale_ > 0 ? fixedDeltaTime_ / timeScale_ : 0.0f; }

  float TimeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }

  float DeltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  float UnscaledDeltaTime() const { return inFixedStep_ ? FixedUnscaledDeltaTime() : unscaledDeltaTime_; }
  double GameTime() const { return inFixedStep_ ? fixedTime_ : time_; }
  double FixedTime() const { return fixedTime_; }
  double RealTime() const { return unscaledTime_; }

  long long FrameCount() const { return frameCount_; }
  long long FixedStepCount() const { return fixedStepCount_; }
  bool InFixedStep() const { return inFixedStep_; }

  // Longest frame the engine accounts for; a longer stall (a debugger, a dragged window) is cut to this so the
  // game does not run a burst of catch-up steps.
  float MaximumDeltaTime() const { return maximumDeltaTime_; }
  void SetMaximumDeltaTime(float seconds) { maximumDeltaTime_ = seconds; }

 private:
  friend class Engine;
  float fixedDeltaTime_ = 0.02f;
  float timeScale_ = 1.0f;
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  float maximumDeltaTime_ = 1.0f / 3.0f;
  double time_ = 0;
  double fixedTime_ = 0;
  double unscaledTime_ = 0;
  double accumulator_ = 0;
  long long frameCount_ = 0;
  long long fixedStepCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace qr
