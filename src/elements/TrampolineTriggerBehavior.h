#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"

namespace qr {
class Collider2D;
class GameObject;
}  // namespace qr

namespace quill {

class IdeaBehavior;

// From when a trampoline's dequeue delay is counted: the release of the previous idea, or the end of its approach
// (its mini jump onto the trampoline).
enum class DequeueType : int32_t { AfterDequeue = 0, AfterJump = 1 };

// The part of a placed trampoline that makes ideas bounce. It sits on the object of the trampoline's trigger area
// (the trampoline's root in the shipped template). An idea whose own collider enters the area is sent on a
// two-stage jump: a mini jump from where it stands onto the bounce point (MiniJumpEndPoint), with this trigger's
// object as the jump's path object, and when that arc ends exactly there (SetNextJump, called by the idea), the full
// jump from the bounce point to the landing point on the side the idea walks towards, with no path object, which
// the idea ends on its own (at the end of the arc, or landing after its midpoint).
//
// With useQueue the trigger releases ideas one at a time: an entering idea waits in its JumpQueue state (still,
// colliders off) until its turn, and the next idea goes dequeueDelay seconds after the previous one was released
// (AfterDequeue) or after the previous one's mini jump ended (AfterJump). The delay is counted on the trigger's own
// clock of unpaused fixed steps, so a pause holds it still exactly, whatever its length. Ideas that enter while the
// game is paused are held back and jump (or queue) in the first fixed step after the pause, unless they left first.
// With a delay of 0 at most one idea is released per fixed step.
class TrampolineTriggerBehavior final : public qr::Component {
 public:
  // ---- settings ----
  bool IsFullJump = true;  // read by nothing: every mini jump that ends on the bounce point is followed by the full jump
  qr::Ref<qr::GameObject> MiniJumpEndPoint;   // the bounce point: end of the mini jump, start of the full jump
  qr::Ref<qr::GameObject> JumpRightEndPoint;  // landing point of a full jump to the right
  float MiniJumpBezierMultiplier = 2.0f;      // arc height of the mini jump per unit of its length
  float FullJumpBezierMultiplier = 1.0f;      // arc height of the full jump per unit of its length
  bool useQueue = false;
  float dequeueDelay = 0;  // seconds of unpaused game time
  DequeueType dequeueType = DequeueType::AfterDequeue;

  // ---- state ----
  // The mirror image of JumpRightEndPoint about the parent's vertical axis, made when the trigger starts.
  qr::Ref<qr::GameObject> JumpLeftEndPoint;
  std::vector<qr::Ref<IdeaBehavior>> ideaQueue;  // waiting for their turn, in arrival order
  qr::Ref<IdeaBehavior> previousIdea;            // released last, while the trigger still waits on it
  bool previousIdeaReachedReferencePosition = false;
  double lastTime = 0;  // on the trigger's clock (below): from when the delay is counted
  std::vector<qr::Ref<IdeaBehavior>> pauseQueue;  // entered while the game was paused

  // The control point of a jump arc: the midpoint of `from` and `to`, raised by `upDistance` along world up.
  static qr::Vector3 calcBezierPoint(qr::Vector3 from, qr::Vector3 to, float upDistance);

  // The end of a jump whose path object is this trigger's object, at `lastEndPoint`: on the bounce point (within
  // the runtime's vector equality, a squared distance below 1e-10) the full jump starts and the answer is true;
  // anywhere else nothing starts and the answer is false. A direction of exactly 0 lands on the left.
  bool SetNextJump(IdeaBehavior* idea, qr::Vector3 lastEndPoint);

  // The trampoline is going (removed by the player): every idea still waiting in the queue walks on from where it
  // stands, and the held-back ones are forgotten. Without it a removed trampoline would leave its queue standing
  // for good, and the level could never end.
  void ReleaseQueue();

  // Seconds of unpaused fixed steps since the trigger started.
  double clock() const { return clock_; }

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter2D(qr::Collider2D& other) override;
  void OnTriggerExit2D(qr::Collider2D& other) override;

 private:
  void MiniJump(IdeaBehavior* idea);
  void Enqueue(IdeaBehavior* idea);
  bool DequeueDelayOver();
  void WarnOnce(const char* what);

  double clock_ = 0;
  bool warned_ = false;
};

}  // namespace quill
