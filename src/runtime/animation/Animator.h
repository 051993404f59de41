#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/animation/AnimatorController.h"
#include "runtime/animation/ClipPlayer.h"

namespace qr {

// Runs an AnimatorController on its object. Authored fields: "controller" ({"asset": "animations/x.json"}) and
// "speed" (1). The component's enabled flag is the animator's: a disabled animator keeps its state, time and
// parameters and does not advance; parameters can still be set.
//
// Once per frame, after LateUpdate, the animation system calls Advance(Time::DeltaTime()): first the transitions
// are checked (at most one fires per frame; its trigger conditions are consumed), then the current state's clip
// advances by dt x speed x state speed, firing its events, and the pose is applied. Game time, so a time scale of
// 0 holds every animator.
class Animator : public Component {
 public:
  Asset<AnimatorController> controller;
  float speed = 1;

  // Replaces the controller: parameters back to their defaults, the default state from its start.
  void SetController(Asset<AnimatorController> c);

  // Parameters. An unknown name or a name of another type logs one warning per name and animator, then does
  // nothing; getters then return false / 0.
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetTrigger(std::string name);
  void ResetTrigger(std::string name);
  bool GetTrigger(std::string_view name) const;
  bool HasParameter(std::string_view name) const;

  // Switches to the state at once (from its start), whatever the transitions say. Unknown names log a warning.
  void Play(std::string stateName);
  void PlayAt(std::string_view stateName, float normalizedTime);

  // "" when there is no controller.
  const std::string& CurrentStateName() const;
  bool IsInState(std::string_view name) const;
  int CurrentStateIndex() const { return state_; }
  // Seconds in the current state (not wrapped) and in clip lengths.
  float CurrentStateTime() const { return static_cast<float>(player_.elapsed()); }
  float NormalizedTime() const { return player_.NormalizedTime(); }

  // One frame's work; the animation system calls it. Does nothing while disabled or without a controller.
  void Advance(float deltaSeconds);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Value {
    bool b = false;
    float f = 0;
  };
  void Bind();
  void EnterState(int index, float normalizedTime);
  bool CheckTransitions();
  bool Holds(const AnimatorTransition& t) const;
  int Param(std::string_view name, AnimatorParameterType type) const;

  const AnimatorController* bound_ = nullptr;
  std::vector<Value> values_;
  int state_ = -1;
  long long stateSerial_ = 0;  // changes whenever a state is entered, so events can tell
  float cycleOffset_ = 0;      // the cycle offset already applied to the current state
  ClipPlayer player_;
  mutable std::vector<std::string> warned_;
};

}  // namespace qr
