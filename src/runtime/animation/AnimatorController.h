#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/animation/AnimationClip.h"

namespace qr {

enum class AnimatorParameterType { Bool, Float, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Bool;
  bool defaultBool = false;  // also a trigger's initial state
  float defaultFloat = 0;
};

enum class AnimatorConditionMode { BoolEquals, FloatGreater, FloatLess, TriggerSet };

struct AnimatorCondition {
  int parameter = -1;  // index into AnimatorController::parameters
  AnimatorConditionMode mode = AnimatorConditionMode::BoolEquals;
  bool boolValue = true;
  float threshold = 0;
};

struct AnimatorState {
  std::string name;
  float speed = 1;  // multiplies the animator's own speed
  // Float parameters (indices, -1 = none) that multiply the speed (below 0 counts as 0), and shift the clip by a
  // fraction of its length, so copies of one animation can play at their own pace and out of step.
  int speedParameter = -1;
  int cycleOffsetParameter = -1;
  AnimationClip clip;
};

// Fires when every condition holds and, if it has one, the exit time has been reached. Transitions are instant.
struct AnimatorTransition {
  static constexpr int kAnyState = -1;
  int from = kAnyState;  // state index, or kAnyState
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 0;  // normalised state time (1 = the clip's length once)
  // Only for "any state" transitions: may it restart the state it leads to while that state plays?
  bool canTransitionToSelf = false;
};

// A state machine as authored in data/animations/*.json (format in docs/animation.md). Immutable once loaded and
// shared by every Animator that uses it. The same file serves a SkeletonAnimation, which plays its states by name.
struct AnimatorController {
  std::string path;  // as named in data, e.g. "animations/idea.json"
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;  // checked in file order; the first that holds fires
  int defaultState = 0;                          // -1 when there are no states

  int FindState(std::string_view name) const;
  int FindParameter(std::string_view name) const;
};

class Registry;

// The longest a clip, a key time or an event time may be, in seconds.
inline constexpr double kMaxClipSeconds = 3600;

// Reads and checks an animation file through the registry's records (RegisterAnimationRecords). Every problem
// becomes one line "<file>: <json path>: <reason>" in `errors`; none is returned when there was one. `dataDir`,
// when given, is where sprite paths must exist.
std::shared_ptr<AnimatorController> ParseAnimatorControllerText(std::string_view text, const std::string& file,
                                                                const Registry& registry,
                                                                std::vector<std::string>& errors,
                                                                const std::filesystem::path& dataDir = {});
void RegisterAnimationRecords(Registry& registry);

}  // namespace qr
