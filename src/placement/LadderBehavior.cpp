#include "placement/LadderBehavior.h"

#include <algorithm>

#include "agent/IdeaBehavior.h"
#include "elements/PlatformBase.h"
#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "placement/StopperBehavior.h"
#include "placement/TrampolineBehavior.h"
#include "runtime/Engine.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/PhysicsWorld.h"

namespace quill {

namespace {

// Whether a collider found by the top test stops a ladder there: no stopper or trampoline may stand at a ladder's
// top (both reach into their support with a collider for this test).
bool IsToolThatForbidsLadderTop(const qr::GameObject* go) {
  return PlaceableTool::FindInParents<StopperBehavior>(go) != nullptr ||
         PlaceableTool::FindInParents<TrampolineBehavior>(go) != nullptr;
}

bool IsRevealedPlatform(const qr::GameObject* go) {
  const PlatformBase* p = PlaceableTool::FindInParents<PlatformBase>(go);
  return p && p->IsActivated();
}

}  // namespace

void LadderBehavior::Start() {
  collider2d = GetComponent<qr::Collider2D>();
  StartLook();
  if (qr::Collider2D* c = collider2d.Get()) c->SetEnabled(false);
  if (qr::Collider2D* c = blockingCollider.Get()) c->SetEnabled(false);
}

bool LadderBehavior::IsPlaceable() {
  qr::Transform* bottom = bottomCheck.Get();
  qr::Transform* top = topCheck.Get();
  if (!bottom || !top) return false;
  qr::PhysicsWorld* world = World();
  if (!world) return false;

  const qr::Vector3 at = transform()->position();
  if (ForeignInBox(*world, {at.x, at.y}, HalfSpriteSize(), PlacingCheckLayerMask)) {
    Show(NotPlaceableSprite);
    return false;
  }

  const qr::Vector3 foot = bottom->position();
  world->OverlapCircle({foot.x, foot.y}, checkRadius, BottomTopMask, hits_);
  // Unlike the clearance test, the ladder's own children count as something to stand on here.
  const bool footSupported =
      std::any_of(hits_.begin(), hits_.end(), [&](qr::Collider2D* c) { return c->gameObject() != gameObject(); });

  const qr::Vector3 head = top->position();
  world->OverlapCircle({head.x, head.y}, checkRadius, BottomTopMask, hits_);
  bool topSupported = false;
  for (qr::Collider2D* c : hits_) {
    if (IsToolThatForbidsLadderTop(c->gameObject())) {
      Show(NotPlaceableSprite);
      return false;
    }
    if (IsRevealedPlatform(c->gameObject())) topSupported = true;
  }

  if (footSupported && topSupported) {
    Show(PlacingSprite);
    return true;
  }
  Show(NotPlaceableSprite);
  return false;
}

void LadderBehavior::OnPlaced() {
  Show(NormalSprite);
  if (qr::Collider2D* c = collider2d.Get()) c->SetEnabled(true);
  if (qr::Collider2D* c = blockingCollider.Get()) c->SetEnabled(true);
  topSupports_.clear();
  qr::Transform* top = topCheck.Get();
  qr::PhysicsWorld* world = World();
  if (!top || !world) return;
  const qr::Vector3 head = top->position();
  world->OverlapCircle({head.x, head.y}, checkRadius, BottomTopMask, hits_);
  for (qr::Collider2D* c : hits_)
    if (IsRevealedPlatform(c->gameObject()) && !c->isTrigger()) topSupports_.emplace_back(c);
}

void LadderBehavior::OnRemove() {
  for (auto& ref : ideas)
    if (IdeaBehavior* idea = ref.Get()) {
      PassThroughTop(*idea, false);
      idea->StopClimb();
    }
  ideas.clear();
}

void LadderBehavior::OnDestroy() {
  // A ladder destroyed some other way (a scene change, a test) must not leave ideas passing through platforms.
  for (auto& ref : ideas)
    if (IdeaBehavior* idea = ref.Get()) PassThroughTop(*idea, false);
}

void LadderBehavior::PassThroughTop(IdeaBehavior& idea, bool pass) {
  qr::PhysicsWorld* world = World();
  if (!world) return;
  for (auto& support : topSupports_) {
    qr::Collider2D* s = support.Get();
    if (!s) continue;
    if (qr::Collider2D* c = idea.collider2d.Get()) world->SetIgnoreCollision(c, s, pass);
    if (qr::Collider2D* c = idea.BlockingCollider.Get()) world->SetIgnoreCollision(c, s, pass);
  }
}

void LadderBehavior::StartClimbing(IdeaBehavior& idea) {
  PassThroughTop(idea, true);
  idea.StartClimb();
}

void LadderBehavior::OnTriggerStay2D(qr::Collider2D& other) {
  IdeaBehavior* idea = other.gameObject()->GetComponent<IdeaBehavior>();
  qr::Collider2D* area = collider2d.Get();
  if (!idea || !area) return;

  // The centre strip: the area's bounds with a tenth of its width, down its middle.
  qr::Bounds strip = area->bounds();
  strip.extents.x *= 0.1f;
  const qr::Vector3 p = idea->transform()->position();
  if (!(p.y < strip.center.y)) return;  // only the lower half of the area catches ideas

  auto listed = std::find_if(ideas.begin(), ideas.end(), [&](const qr::Ref<IdeaBehavior>& r) { return r.Get() == idea; });
  if (listed == ideas.end()) ideas.emplace_back(idea);

  if (p.x > strip.Min().x && p.x < strip.Max().x) {
    StartClimbing(*idea);
    return;
  }

  // Beside the strip: a newcomer pulls the idea that arrived before it onto the ladder, if that one waits there.
  if (ideas.size() < 2) return;
  IdeaBehavior* last = ideas[ideas.size() - 1].Get();
  IdeaBehavior* previous = ideas[ideas.size() - 2].Get();
  if (!last || !previous || last->IsInClimbState() || previous->IsInClimbState()) return;
  qr::Vector3 q = previous->transform()->position();
  q.x = area->bounds().center.x;
  previous->transform()->SetPosition(q);
  StartClimbing(*previous);
}

void LadderBehavior::OnTriggerExit2D(qr::Collider2D& other) {
  IdeaBehavior* idea = other.gameObject()->GetComponent<IdeaBehavior>();
  if (!idea) return;
  if (ignoreTriggerExitOnPause) {
    LevelData* ld = GInstance::LD(engine());
    qr::Collider2D* area = collider2d.Get();
    // Pausing takes the ideas' bodies out of the world, which ends their contacts: an idea still deep inside the
    // area has not really left it.
    if (ld && area && ld->IsGamePaused() && other.Distance(*area).distance < -0.1f) return;
  }
  std::erase_if(ideas, [&](const qr::Ref<IdeaBehavior>& r) { return r.Get() == idea; });
  PassThroughTop(*idea, false);
  idea->StopClimb();
}

}  // namespace quill
