/*
 * Keeps a line that ideas ride, either between two stakeholders or from one parent stakeholder.
 * Start picks the renderer, fits the line to its ends and makes sure both stakeholders know it.
 * While the line is off, FixedUpdate shows it as a shadow in the placing mode, CanBeActivated
 * tests whether it may be placed, and Activate and DeActivate attach it to its stakeholders and
 * detach it. SetNextLine passes a riding idea on to a following line. Fitting, drawing and riding
 * share StartPosition and EndPosition, so these must be set before any of them.
 */
#include "elements/ConnectionLine.h"

#include <algorithm>
#include <cmath>

#include "agent/IdeaBehavior.h"
#include "elements/StakeholderBehavior.h"
#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "placement/IPlaceable.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/render/SpriteRenderer.h"

namespace quill {

namespace {

// The tool being dragged is named so; it never blocks the line it is dropped on.
constexpr const char* kConnectionToolName = "ConnectionPlacable";
// Every layer but 2: the connection lines themselves are searched on layer 2 by the connection tool.
constexpr qr::LayerMask kBlockerSearch{~(1u << 2)};

// Climbs the parent chain from go, so root itself counts as a match and a null go gives false.
bool IsAtOrBelow(const qr::GameObject* go, const qr::GameObject* root) {
  for (; go; go = go->parentObject())
    if (go == root) return true;
  return false;
}

// The world box around a collider's shape, also while the collider is switched off (its own bounds are then an
// empty box at its position): the blocker is off exactly while the test that measures it matters.
qr::Bounds ShapeBounds(const qr::Collider2D& c) {
  if (c.isInWorld()) return c.bounds();
  const qr::ColliderGeometry g = c.Geometry();
  qr::Transform* t = c.transform();
  std::vector<qr::Vector2> pts;
  if (g.kind == qr::ColliderGeometry::Kind::Circle) {
    const qr::Vector3 s = t->lossyScale();
    // The larger axis scale sets the radius, and abs keeps it positive for a mirrored object:
    // radius 0.5 at scale (-3, 2) gives 1.5.
    const float r = g.radius * std::max(std::abs(s.x), std::abs(s.y));
    const qr::Vector2 at(t->TransformPoint({g.center.x, g.center.y, 0}));
    pts = {at - qr::Vector2{r, r}, at + qr::Vector2{r, r}};
  } else {
    for (qr::Vector2 p : g.points) pts.push_back(qr::Vector2(t->TransformPoint({p.x, p.y, 0})));
  }
  if (pts.empty()) return {qr::Vector2(t->position()), {}};
  // Seeded with the first point, not with zero, which would stretch the box to the world's origin.
  qr::Vector2 lo = pts[0], hi = pts[0];
  for (qr::Vector2 p : pts) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // Centre and half size: corners (1, 2) and (5, 4) give centre (3, 3) and extents (2, 1).
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

}  // namespace

// Both the drawn curve and the ride take their control point from here, so they bend alike.
qr::Vector3 ConnectionLine::MovementBezierPoint() const {
  if (const qr::GameObject* p = BezierPoint.Get()) return p->transform()->position();
  // Without a control point the ride is straight: the midpoint of the ends (rather than the world's origin,
  // which would swing the idea across the level).
  return (StartPosition + EndPosition) * 0.5f;
}

// Fills in just the references that are unset; one assigned beforehand is kept.
void ConnectionLine::TakeRenderers() {
  if (!lineRenderer) lineRenderer = GetComponent<qr::LineRenderer>();
  if (!spriteRenderer) spriteRenderer = gameObject()->GetComponentInChildren<qr::SpriteRenderer>(true);
}

// May be null when the chosen kind of renderer is absent, so callers check the result.
qr::Renderer* ConnectionLine::DrawingRenderer() const {
  if (UseLineRenderer) return lineRenderer.Get();
  return spriteRenderer.Get();
}

void ConnectionLine::SetDrawn(bool on) {
  if (qr::Renderer* r = DrawingRenderer()) r->SetEnabled(on);
}

void ConnectionLine::Start() {
  if (DisabledOnStart)
    if (qr::Collider2D* b = placementBlocker.Get()) b->SetEnabled(false);
  // Must precede the branches below, which read both renderer references.
  TakeRenderers();
  const bool hidden = DisabledOnStart || !IsLineVisible;
  if (UseLineRenderer) {
    if (qr::LineRenderer* l = lineRenderer.Get()) {
      if (hidden) l->SetEnabled(false);
      if (IngameRenderMaterial) l->SetMaterial(*IngameRenderMaterial);
    }
    // Fitted like a sprite line as soon as its ends are known, so that its object lies along what it draws.
    if (startStakeholder || endStakeholder || parentStakeholder) Strech();
  } else {
    if (qr::SpriteRenderer* s = spriteRenderer.Get()) {
      if (hidden) s->SetEnabled(false);
      s->color.a = 1;
    }
    Strech();
  }

  StakeholderBehavior* from = startStakeholder.Get();
  StakeholderBehavior* to = endStakeholder.Get();
  if (from && to) {
    // A connection has to be known at both ends. If one stakeholder has it, the other is told; if
    // neither has, the line is removed.
    const bool fromKnows = from->KnowsConnectionLine(this), toKnows = to->KnowsConnectionLine(this);
    if (!fromKnows && !toKnows) {
      // A stale line: its stakeholders were joined otherwise since it was made.
      engine().Destroy(gameObject());
      return;
    }
    if (!fromKnows) from->AddConnection(to, this);
    else if (!toKnows) to->AddConnection(from, this);
  } else if (parentStakeholder) {
    isStartConnection = true;
  }
  // From here FixedUpdate leaves a line that started enabled alone, and IsActivated reports it as
  // on while its object is active.
  isLineActivated = !DisabledOnStart;
}

// Lays the object along its ends: centred between them, turned to their slope and scaled in x to
// half their distance. SetNextLine later hands that x scale to the riding idea.
void ConnectionLine::Strech() {
  qr::Transform* t = transform();
  const qr::Vector3 a = StartPosition, b = EndPosition;
  const qr::Vector3 d = b - a;
  const float length = d.Magnitude();
  // Ends (4, 0) and (0, 0) give 180 degrees; the correction below makes it 360, which is no turn
  // at all, so the art is not upside down.
  float angle = length > 0 ? std::atan2(d.y, d.x) * qr::kRad2Deg : 0;
  // The local x axis never points towards decreasing x.
  if (a.x > b.x) angle += 180;
  t->SetPosition((a + b) * 0.5f);
  t->SetRotation(qr::Quaternion::FromZDegrees(angle));
  t->SetLocalScale({length * 0.5f, 1, 1});
  // Last, because a control point parented under this object has just moved with it.
  RedrawLine();
}

void ConnectionLine::RedrawLine() {
  qr::LineRenderer* l = lineRenderer ? lineRenderer.Get() : GetComponent<qr::LineRenderer>();
  if (!l || !UseLineRenderer) return;
  lineRenderer = l;
  // At least 1, since the loop divides by n. One segment yields just the two ends; n segments need
  // n + 1 points.
  const int n = std::clamp(LineRenderSegments, 1, 256);
  const qr::Vector3 control = MovementBezierPoint();
  std::vector<qr::Vector3> points;
  points.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i)
    points.push_back(IdeaBehavior::BezierPoint(StartPosition, control, EndPosition,
                                               static_cast<float>(i) / static_cast<float>(n)) +
                     LineRenderOffset);
  // The points are world positions; taken as local ones, they would be moved, turned and scaled
  // again by what Strech set.
  l->useWorldSpace = true;
  l->SetPositions(std::move(points));
}

void ConnectionLine::SetStartEnd(StakeholderBehavior* from, StakeholderBehavior* to) {
  // A line with both ends set keeps them, so a second call changes nothing.
  if (!from || !to || (startStakeholder && endStakeholder)) return;
  // The start is the stakeholder with the smaller x; at equal x, it is the one passed as to. Each
  // connection point is then asked for with the other stakeholder's x.
  StakeholderBehavior* left = from->transform()->position().x < to->transform()->position().x ? from : to;
  StakeholderBehavior* right = left == from ? to : from;
  StartPosition = left->GetConnectionPoint(right->transform()->position().x);
  EndPosition = right->GetConnectionPoint(left->transform()->position().x);
  startStakeholder = left;
  endStakeholder = right;
  Strech();
}

// Changes sprite, tint and material but not whether the line is drawn. A look without its own
// sprite or material keeps the present one, and Hover shares the normal tint.
void ConnectionLine::ShowLook(Look look) {
  if (qr::SpriteRenderer* r = spriteRenderer.Get()) {
    const qr::Asset<qr::Sprite>& sprite =
        look == Look::Normal ? normalSprite : (look == Look::Shadow ? ShadowSprite : PlaceableSprite);
    const qr::Color tint = look == Look::Shadow ? ShadowBlendColor : normalBlendColor;
    if (sprite && !(r->sprite == sprite)) r->sprite = sprite;
    if (!(r->color == tint)) r->color = tint;
  }
  if (!UseLineRenderer) return;
  if (qr::LineRenderer* l = lineRenderer.Get()) {
    const std::shared_ptr<qr::LineMaterial>& m =
        look == Look::Normal ? IngameRenderMaterial : (look == Look::Shadow ? ShadowRenderMaterial : PlaceableRenderMaterial);
    if (m && !(l->material == *m)) l->SetMaterial(*m);
  }
}

void ConnectionLine::FixedUpdate() {
  LevelData* ld = GInstance::LD(engine());
  if (!ld || !IsLineVisible || isLineActivated) return;
  qr::Renderer* r = DrawingRenderer();
  if (ld->IsInBuildMode() && ld->buildMode() == EBuildMode::BM_ToolPlace2) {
    // The overlap search inside CanBeActivated comes last and runs just while the renderer is
    // hidden. A shadow already shown is not tested again here.
    if (r && !r->enabled() && AllParentsActive() && CanBeActivated(false)) {
      r->SetEnabled(true);
      ShowLook(Look::Shadow);
    }
    return;
  }
  // Outside the placing mode an inactive line is hidden, and its normal look is put back for the
  // next time it is drawn.
  if (r && r->enabled()) {
    r->SetEnabled(false);
    ShowLook(Look::Normal);
  }
}

bool ConnectionLine::AllParentsActive() const {
  StakeholderBehavior* from = startStakeholder.Get();
  StakeholderBehavior* to = endStakeholder.Get();
  // A line without ends depends on its parent's consent alone. With two ends, both must be
  // activated and agree; with just one end set, the answer is false.
  if (!from && !to) {
    StakeholderBehavior* parent = parentStakeholder.Get();
    return parent && parent->CanSetConnectionLine(this);
  }
  if (from && to)
    return from->IsActivated() && to->IsActivated() && from->CanSetConnectionLine(this) &&
           to->CanSetConnectionLine(this);
  return false;
}

bool ConnectionLine::BlockedByPlacedTool() {
  // Without a blocker or a physics world there is nothing to search, which counts as not blocked.
  qr::Collider2D* blocker = placementBlocker.Get();
  if (!blocker) return false;
  qr::PhysicsWorld* world = engine().GetSystem<qr::PhysicsWorld>();
  if (!world) return false;
  const qr::Bounds box = ShapeBounds(*blocker);
  // The box is upright: the parent's rotation enters only as its quaternion's z component read as degrees, which
  // is never more than one degree, so the half-sized box of the blocker's upright bounds is what is searched.
  const qr::Transform* parent = blocker->transform()->parent();
  const float angle = parent ? parent->rotation().z : 0;
  const qr::Vector3 at = blocker->transform()->position();
  world->OverlapBox({at.x, at.y}, box.extents, angle, kBlockerSearch, hits_);
  // The line's own objects are skipped, then the dragged tool, matched by part of its name so that
  // a suffix does not matter. Of the rest, a collider blocks if an IPlaceable sits on its object
  // or a parent.
  for (const qr::Collider2D* c : hits_) {
    const qr::GameObject* go = c->gameObject();
    if (IsAtOrBelow(go, gameObject())) continue;
    if (go->name().find(kConnectionToolName) != std::string::npos) continue;
    if (go->GetComponentInParent<IPlaceable>()) return true;
  }
  return false;
}

bool ConnectionLine::CanBeActivated(bool setPlaceableSprite) {
  // An active line is refused before anything below can change its look.
  if (IsActivated()) return false;
  // Refreshed before the tests below, so that they do not judge by an earlier grounding.
  if (StakeholderBehavior* parent = parentStakeholder.Get()) parent->UpdateStartConnectionGrounding();
  if (!isActivatable || !IsLineVisible) return false;
  // A refusal here also resets a hovered line to its shadow look. Success without
  // setPlaceableSprite leaves the look alone, which is why FixedUpdate sets the shadow itself.
  if (BlockedByPlacedTool() || !AllParentsActive()) {
    ShowLook(Look::Shadow);
    return false;
  }
  if (setPlaceableSprite) ShowLook(Look::Hover);
  return true;
}

bool ConnectionLine::CanBeActivated() const {
  // The test refreshes a start connection's grounding and the line's look; neither is what callers of the
  // const interface ask about.
  return const_cast<ConnectionLine*>(this)->CanBeActivated(false);
}

void ConnectionLine::StopHover() {
  if (IsLineVisible && !IsActivated()) ShowLook(Look::Shadow);
}

bool ConnectionLine::IsActivated() const {
  // An invisible line counts as on whenever its object is active, so CanBeActivated turns it down.
  return gameObject()->activeInHierarchy() && (!IsLineVisible || isLineActivated);
}

// Checks the stakeholders again but not the blocker; a caller that cares about placed tools must
// ask CanBeActivated first.
void ConnectionLine::Activate() {
  if (!isActivatable || !IsLineVisible) return;
  isLineActivated = true;
  StakeholderBehavior* from = startStakeholder.Get();
  StakeholderBehavior* to = endStakeholder.Get();
  StakeholderBehavior* parent = parentStakeholder.Get();
  if (!from && !to && parent && parent->CanSetConnectionLine(this)) {
    SetDrawn(true);
    ShowLook(Look::Normal);
    parent->SetActiveConnectionLine(this);
  } else if (from && to && from->IsActivated() && to->IsActivated() && from->CanSetConnectionLine(this) &&
             to->CanSetConnectionLine(this)) {
    SetDrawn(true);
    ShowLook(Look::Normal);
    from->SetActiveConnectionLine(this);
    to->SetActiveConnectionLine(this);
  } else {
    return;  // marked as on, attached nowhere
  }
  // Reached just when the line was attached, so a line attached nowhere does not switch its
  // blocker on.
  if (qr::Collider2D* b = placementBlocker.Get()) b->SetEnabled(true);
}

void ConnectionLine::DeActivate() {
  if (!isActivatable || !IsLineVisible) return;
  isLineActivated = false;
  SetDrawn(false);
  if (qr::Collider2D* b = placementBlocker.Get()) b->SetEnabled(false);
  // All three possible holders are told, so this need not know which way the line was attached.
  for (StakeholderBehavior* s : {parentStakeholder.Get(), startStakeholder.Get(), endStakeholder.Get()})
    if (s) s->UnsetConnectionLine(this);
}

qr::Vector3 ConnectionLine::GetStart(qr::Vector3 basePosition) const {
  // The nearer end is where a ride begins. With ends (0, 0) and (4, 0), a base of (3, 0) compares
  // 9 with 1 and picks (4, 0).
  return (basePosition - StartPosition).SqrMagnitude() < (basePosition - EndPosition).SqrMagnitude() ? StartPosition
                                                                                                      : EndPosition;
}

qr::Vector3 ConnectionLine::GetEnd(qr::Vector3 basePosition) const {
  // Repeats GetStart's comparison with the results swapped, so the two return opposite ends even
  // on a tie.
  return (basePosition - StartPosition).SqrMagnitude() < (basePosition - EndPosition).SqrMagnitude() ? EndPosition
                                                                                                      : StartPosition;
}

// True when the idea can ride on or has reached the ground, false when nothing follows. A null
// idea makes it a pure query: the same answer, with no movement started or stopped.
bool ConnectionLine::SetNextLine(IdeaBehavior* idea, qr::Vector3 lastEndPoint) {
  ConnectionLine* next = nullptr;
  StakeholderBehavior* from = startStakeholder.Get();
  StakeholderBehavior* to = endStakeholder.Get();
  if (from || to) {
    // lastEndPoint must equal one of the stored ends, as GetEnd returns them; another point finds
    // no next line.
    if (lastEndPoint == StartPosition) next = from ? from->GetConnectionLine(this, lastEndPoint) : nullptr;
    else if (lastEndPoint == EndPosition) next = to ? to->GetConnectionLine(this, lastEndPoint) : nullptr;
  } else {
    StakeholderBehavior* parent = parentStakeholder.Get();
    if (!parent) return false;
    next = parent->GetConnectionLine(this, lastEndPoint);
    // Tested after the lookup but decisive: at a ground point the ride ends even if the parent
    // offered another line.
    for (const qr::Ref<qr::Transform>& ground : {parent->BottomLeftConnectorStart, parent->BottomRightConnectorStart})
      if (ground && lastEndPoint == ground->position()) {
        // Ridden down to the ground: the idea walks on from there.
        if (idea) idea->StopConnectionMovement();
        return true;
      }
  }
  if (!next) return false;
  // GetStart picks the next line's end nearest to where this ride stopped, so a line stored in the
  // opposite direction is ridden the right way round.
  if (idea)
    idea->StartConnectionMovement(next->GetStart(lastEndPoint), next->GetEnd(lastEndPoint), next->MovementBezierPoint(),
                                  next->gameObject(), transform()->localScale().x);
  return true;
}

}  // namespace quill
