#include "elements/TrampolineTriggerBehavior.h"

#include <algorithm>
#include <string>

#include "agent/IdeaBehavior.h"
#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/physics/Collider2D.h"

namespace quill {

namespace {

bool Contains(const std::vector<qr::Ref<IdeaBehavior>>& list, const IdeaBehavior* idea) {
  return std::any_of(list.begin(), list.end(), [&](const qr::Ref<IdeaBehavior>& r) { return r.Get() == idea; });
}

float Distance(qr::Vector3 a, qr::Vector3 b) { return (a - b).Magnitude(); }

}  // namespace

qr::Vector3 TrampolineTriggerBehavior::calcBezierPoint(qr::Vector3 from, qr::Vector3 to, float upDistance) {
  return (from + to) * 0.5f + qr::Vector3(0, upDistance, 0);
}

void TrampolineTriggerBehavior::WarnOnce(const char* what) {
  if (warned_) return;
  warned_ = true;
  qr::Log::Warning("TrampolineTriggerBehavior on '" + gameObject()->name() + "' has no " + what +
                   "; its ideas do not jump.");
}

void TrampolineTriggerBehavior::Start() {
  qr::GameObject* right = JumpRightEndPoint.Get();
  if (!right) return;
  qr::Transform* parent = right->transform()->parent();
  qr::GameObject* left = engine().CreateObject(right->name() + " (left)", parent);
  left->SetLayer(right->layer());
  const qr::Vector3 p = right->transform()->localPosition();
  left->transform()->SetLocalPosition({-p.x, p.y, p.z});
  JumpLeftEndPoint = left;
}

void TrampolineTriggerBehavior::MiniJump(IdeaBehavior* idea) {
  if (!idea) return;
  qr::GameObject* bounce = MiniJumpEndPoint.Get();
  if (!bounce) {
    WarnOnce("MiniJumpEndPoint");
    return;
  }
  const qr::Vector3 to = bounce->transform()->position();
  const qr::Vector3 from = idea->transform()->position();
  const qr::Vector3 control = calcBezierPoint(from, to, Distance(from, to) * MiniJumpBezierMultiplier);
  idea->StartJump(from, to, control, gameObject());
}

bool TrampolineTriggerBehavior::SetNextJump(IdeaBehavior* idea, qr::Vector3 lastEndPoint) {
  qr::GameObject* bounce = MiniJumpEndPoint.Get();
  if (!idea || !bounce) return false;
  if (lastEndPoint != bounce->transform()->position()) return false;  // the runtime's vector equality
  qr::GameObject* landing = idea->MovementDirection() > 0 ? JumpRightEndPoint.Get() : JumpLeftEndPoint.Get();
  if (!landing) {
    WarnOnce("JumpRightEndPoint");
    return false;
  }
  const qr::Vector3 to = landing->transform()->position();
  const qr::Vector3 control =
      calcBezierPoint(lastEndPoint, to, Distance(lastEndPoint, to) * FullJumpBezierMultiplier);
  idea->StartJump(lastEndPoint, to, control, nullptr);
  return true;
}

void TrampolineTriggerBehavior::Enqueue(IdeaBehavior* idea) {
  if (Contains(ideaQueue, idea)) return;
  ideaQueue.emplace_back(idea);
  idea->StartJumpQueue();
}

void TrampolineTriggerBehavior::OnTriggerEnter2D(qr::Collider2D& other) {
  // Only the idea's own collider: its sensor and blocker children carry no IdeaBehavior.
  IdeaBehavior* idea = other.gameObject()->GetComponent<IdeaBehavior>();
  if (!idea) return;
  LevelData* ld = GInstance::LD(engine());
  if (ld && ld->IsGamePaused()) {
    if (!Contains(pauseQueue, idea)) pauseQueue.emplace_back(idea);
    return;
  }
  if (!useQueue) MiniJump(idea);
  else Enqueue(idea);
}

void TrampolineTriggerBehavior::OnTriggerExit2D(qr::Collider2D& other) {
  IdeaBehavior* idea = other.gameObject()->GetComponent<IdeaBehavior>();
  if (!idea) return;
  LevelData* ld = GInstance::LD(engine());
  if (!ld || !ld->IsGamePaused()) return;  // while the game runs, leaving changes nothing
  std::erase_if(pauseQueue, [&](const qr::Ref<IdeaBehavior>& r) { return r.Get() == idea; });
}

void TrampolineTriggerBehavior::ReleaseQueue() {
  std::vector<qr::Ref<IdeaBehavior>> queued;
  queued.swap(ideaQueue);
  pauseQueue.clear();
  for (auto& ref : queued)
    if (IdeaBehavior* idea = ref.Get(); idea && idea->state() == IdeaStates::JumpQueue) idea->SetState(IdeaStates::Walking);
}

bool TrampolineTriggerBehavior::DequeueDelayOver() {
  IdeaBehavior* previous = previousIdea.Get();
  if (!previous) return true;
  // A microsecond's grace, so that a delay of a whole number of steps lasts exactly that many steps instead of one
  // more when the steps' sum falls a rounding error short.
  if (dequeueType == DequeueType::AfterDequeue || previousIdeaReachedReferencePosition)
    return clock_ - lastTime >= static_cast<double>(dequeueDelay) - 1e-6;
  // AfterJump: the delay starts in the step in which the approach is first seen to have ended.
  if (!previous->approachesTrampoline()) {
    previousIdeaReachedReferencePosition = true;
    lastTime = clock_;
  }
  return false;
}

void TrampolineTriggerBehavior::FixedUpdate() {
  LevelData* ld = GInstance::LD(engine());
  if (!ld) return;
  const bool paused = ld->IsGamePaused();
  // The delay runs only while the game does: the clock stands still through a pause, however long.
  if (!paused) clock_ += engine().time().FixedDeltaTime();

  if (!paused && !pauseQueue.empty()) {
    // Moved out first: a release may make an idea's colliders leave the area, which must not touch the list.
    std::vector<qr::Ref<IdeaBehavior>> held;
    held.swap(pauseQueue);
    for (auto& ref : held) {
      IdeaBehavior* idea = ref.Get();
      if (!idea) continue;
      if (useQueue) Enqueue(idea);
      else MiniJump(idea);
    }
  }

  if (previousIdea.Get() && DequeueDelayOver()) previousIdea = nullptr;

  // Still runs while paused: an idea released then waits, frozen, for the pause to end.
  if (!previousIdea.Get() && !ideaQueue.empty()) {
    qr::Ref<IdeaBehavior> next = ideaQueue.front();
    ideaQueue.erase(ideaQueue.begin());
    previousIdea = next;
    lastTime = clock_;
    previousIdeaReachedReferencePosition = false;
    MiniJump(next.Get());
  }
}

}  // namespace quill
