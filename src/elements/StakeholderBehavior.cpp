/*
 * Joins stakeholders with connection lines and answers which line follows which across a
 * stakeholder's top. Awake makes or adopts a line for each listed neighbour; Start then places the
 * stakeholder's own start lines and centre line. StakeholderConnections records the lines that
 * join it to its neighbours, while leftConnection and rightConnection hold the line in use on each
 * side, filled by SetActiveConnectionLine and emptied by UnsetConnectionLine. Both of those ignore
 * a stakeholder that is still hidden, so Activate has to come first.
 */
#include "elements/StakeholderBehavior.h"

#include "elements/ConnectionLine.h"
#include "elements/PFxBehaviour.h"
#include "flow/ISoundPlayer.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/animation/Animator.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/render/SpriteRenderer.h"

namespace quill {

namespace {
// An unset end point counts as the world origin.
qr::Vector3 PositionOf(const qr::Ref<qr::Transform>& t) { return t ? t->position() : qr::Vector3{}; }
}  // namespace

ConnectionLine* StakeholderBehavior::LineOf(const qr::GameObject* connector) {
  return connector ? connector->GetComponent<ConnectionLine>() : nullptr;
}

void StakeholderBehavior::Awake() {
  // Awake runs for every object of the level before anything starts, so the lines exist, placed and listed by
  // both of their stakeholders, by the time the lines start and check who knows them.
  MakeConnectionLines();
}

// Works whichever of two neighbours wakes first: the first makes the line and the second finds it.
// Nothing is made unless the list has one or two entries and the prefab is set.
void StakeholderBehavior::MakeConnectionLines() {
  if (StakeholderConnections.empty() || StakeholderConnections.size() > 2 || !ConnectionLinePrefab) return;
  for (stakeholderInterconnects& entry : StakeholderConnections) {
    StakeholderBehavior* other = entry.StakeholderConnectedToRef.Get();
    if (!other || other == this) continue;
    ConnectionLine* line = entry.ConnectionLineRef.Get();
    // If the neighbour has already stored a line to this stakeholder, it is shared, so that the
    // pair does not end up with two.
    if (!line) line = other->GetConnectionLine(this);
    if (!line) {
      qr::GameObject* go = engine().Instantiate(ConnectionLinePrefab);
      line = go ? go->GetComponent<ConnectionLine>() : nullptr;
      if (!line) {
        qr::Log::Error("StakeholderBehavior on '" + gameObject()->name() + "': ConnectionLinePrefab '" +
                       ConnectionLinePrefab.name() + "' has no ConnectionLine");
        if (go) engine().Destroy(go);
        return;
      }
    }
    entry.ConnectionLineRef = line;
    line->SetStartEnd(this, other);
    // Named after what it joins, so that a level's report and its tests can find it.
    if (line->startStakeholder && line->endStakeholder)
      line->gameObject()->SetName("ConnectionLine " + line->startStakeholder->gameObject()->name() + "-" +
                                  line->endStakeholder->gameObject()->name());
  }
}

void StakeholderBehavior::Start() {
  anim = GetComponent<qr::Animator>();
  if (!spriteRenderer) spriteRenderer = gameObject()->GetComponentInChildren<qr::SpriteRenderer>(true);
  SetupStartConnections();
  if (ConnectionLine* line = LineOf(CenterLineConnector.Get())) centerLine = line;
  RefreshLook();
}

// Each side line runs from its ground point up to the top. With UseOnePointForTopConnection both
// meet at TopLeftOrCenter and the centre line is not placed, as it would have no length.
void StakeholderBehavior::SetupStartConnections() {
  const qr::Vector3 topLeft = PositionOf(TopLeftOrCenter);
  const qr::Vector3 topRight = UseOnePointForTopConnection ? topLeft : PositionOf(TopRight);
  struct Side {
    qr::GameObject* connector;
    qr::Transform* ground;
    qr::Vector3 top;
  };
  for (const Side& side : {Side{LeftStartConnector.Get(), BottomLeftConnectorStart.Get(), topLeft},
                           Side{RightStartConnector.Get(), BottomRightConnectorStart.Get(), topRight}}) {
    ConnectionLine* line = LineOf(side.connector);
    if (!line) continue;
    // Without a ground end the line keeps its StartPosition, and GroundTest then fails, so it is
    // also marked as not activatable.
    if (side.ground) line->StartPosition = side.ground->position();
    line->EndPosition = side.top;
    if (GroundTest(side.connector, side.ground)) side.connector->SetActive(true);
    else line->SetIsActivatable(false);
  }
  ConnectionLine* centre = LineOf(CenterLineConnector.Get());
  if (centre && !UseOnePointForTopConnection) {
    centre->StartPosition = topLeft;
    centre->EndPosition = topRight;
  }
}

// True when the circle around the ground end touches a collider on an object other than the
// connector itself, whose own collider would otherwise count as ground. A missing connector,
// ground end or physics world counts as no ground.
bool StakeholderBehavior::GroundTest(const qr::GameObject* connector, const qr::Transform* groundEnd) const {
  if (!connector || !groundEnd) return false;
  qr::PhysicsWorld* world = engine().GetSystem<qr::PhysicsWorld>();
  if (!world) return false;
  const qr::Vector3 at = groundEnd->position();
  world->OverlapCircle({at.x, at.y}, bottomCheckRadius, bottomCheckLayer, hits_);
  for (const qr::Collider2D* c : hits_)
    if (c->gameObject() != connector) return true;
  return false;
}

// Repeats the ground test and sets the flag both ways, whereas SetupStartConnections only ever
// clears it.
void StakeholderBehavior::UpdateStartConnectionGrounding() {
  if (ConnectionLine* line = LineOf(LeftStartConnector.Get()))
    line->SetIsActivatable(GroundTest(LeftStartConnector.Get(), BottomLeftConnectorStart.Get()));
  if (ConnectionLine* line = LineOf(RightStartConnector.Get()))
    line->SetIsActivatable(GroundTest(RightStartConnector.Get(), BottomRightConnectorStart.Get()));
}

void StakeholderBehavior::RefreshLook() {
  qr::SpriteRenderer* r = spriteRenderer.Get();
  if (!r) return;
  if (UseHiddenSprite) {
    const qr::Asset<qr::Sprite>& s = IsHidden ? HiddenSprite : NormalSprite;
    if (s) r->sprite = s;
  } else {
    r->SetEnabled(!IsHidden);
  }
}

// Acts only on the first call, so the trigger and the sound are not repeated. The spawn effect is
// not started here; that takes a call to PlaySpawnPFx.
void StakeholderBehavior::Activate() {
  if (!IsHidden) return;
  IsHidden = false;
  if (qr::SpriteRenderer* r = spriteRenderer.Get()) r->color.a = 1;
  if (qr::Animator* a = anim.Get()) a->SetTrigger("Spawn");
  if (ISoundPlayer* s = GetComponent<ISoundPlayer>()) s->PlaySound("event_levelobject_appears");
  RefreshLook();
}

void StakeholderBehavior::PlaySpawnPFx() {
  if (PFxBehaviour* fx = spawnPFx.Get()) fx->gameObject()->SetActive(true);
}

// Picks the top point on the side where x lies. For a stakeholder at x = 5, an x of 7 gives
// TopRight, while 5 or less gives TopLeftOrCenter.
qr::Vector3 StakeholderBehavior::GetConnectionPoint(float x) const {
  if (x > transform()->position().x && !UseOnePointForTopConnection) return PositionOf(TopRight);
  return PositionOf(TopLeftOrCenter);
}

// Stores the line in the entry that names the neighbour, claiming the first free entry if none
// does. Adding the same neighbour again replaces its line; with no matching or free entry, nothing
// is stored.
void StakeholderBehavior::AddConnection(StakeholderBehavior* to, ConnectionLine* connection) {
  if (StakeholderConnections.empty() || StakeholderConnections.size() > 2 || !ConnectionLinePrefab) {
    qr::Log::Error("Please Set the number of Stakeholder Connections to a valid number (1/2)");
    return;
  }
  auto names = [&](const stakeholderInterconnects& e) { return e.StakeholderConnectedToRef.Get() == to; };
  // The whole list is searched before a free entry is claimed: with entries (free, B), adding B
  // must update the second and not list B twice.
  bool known = false;
  for (const stakeholderInterconnects& e : StakeholderConnections) known = known || names(e);
  if (!known)
    for (stakeholderInterconnects& e : StakeholderConnections)
      if (!e.StakeholderConnectedToRef) {
        e.StakeholderConnectedToRef = to;
        break;
      }
  for (stakeholderInterconnects& e : StakeholderConnections)
    if (names(e)) {
      e.ConnectionLineRef = connection;
      return;
    }
}

ConnectionLine* StakeholderBehavior::GetConnectionLine(const StakeholderBehavior* stakeholder) const {
  // A list longer than two is an authoring error (AddConnection says so); only the first two entries count.
  for (size_t i = 0; i < StakeholderConnections.size() && i < 2; ++i)
    if (StakeholderConnections[i].StakeholderConnectedToRef.Get() == stakeholder)
      return StakeholderConnections[i].ConnectionLineRef.Get();
  return nullptr;
}

bool StakeholderBehavior::KnowsConnectionLine(const ConnectionLine* connection) const {
  // A null connection would otherwise match an entry whose line is not set.
  if (!connection) return false;
  for (size_t i = 0; i < StakeholderConnections.size() && i < 2; ++i)
    if (StakeholderConnections[i].ConnectionLineRef.Get() == connection) return true;
  return false;
}

// The line object's x decides the side, and that side must be free. For a stakeholder at x = 4, a
// line at 2 needs the left side empty, one at 6 the right; a line at exactly 4 is refused.
bool StakeholderBehavior::CanSetConnectionLine(const ConnectionLine* line) const {
  if (IsHidden || !line) return false;
  const float x = line->transform()->position().x, own = transform()->position().x;
  if (x < own && !leftConnection) return true;
  return x > own && !rightConnection;
}

// A line never displaces another: the side has to be emptied with UnsetConnectionLine first.
void StakeholderBehavior::SetActiveConnectionLine(ConnectionLine* line) {
  if (IsHidden || !CanSetConnectionLine(line)) return;
  // Equal x was refused above, so the else branch really is the right side.
  if (line->transform()->position().x < transform()->position().x) leftConnection = line;
  else rightConnection = line;
}

void StakeholderBehavior::UnsetConnectionLine(const ConnectionLine* line) {
  if (IsHidden || !line) return;
  // Compared by identity and not by position, so a line is still found if it has moved since it
  // was set.
  if (leftConnection.Get() == line) leftConnection = nullptr;
  else if (rightConnection.Get() == line) rightConnection = nullptr;
}

// Gives the line that continues from oldLine over this stakeholder: side, centre, other side, or
// straight from side to side when the top is one point. Null when oldLine is not one of the three
// or the line that should follow is unset.
ConnectionLine* StakeholderBehavior::GetConnectionLine(const ConnectionLine* oldLine, qr::Vector3 lastEndPoint) const {
  // Without this check a null oldLine would equal an unset centerLine and wrongly yield a side
  // line.
  if (!oldLine) return nullptr;
  if (oldLine == centerLine.Get()) {
    // Leaving the centre line, the nearer top point picks the side. With tops at x = 0 and 4 and
    // an end point at 1, all at one height, 1 is less than 9, so left; a tie goes right.
    const float toLeft = (lastEndPoint - PositionOf(TopLeftOrCenter)).SqrMagnitude();
    const float toRight = (lastEndPoint - PositionOf(TopRight)).SqrMagnitude();
    return toLeft < toRight ? leftConnection.Get() : rightConnection.Get();
  }
  if (oldLine == leftConnection.Get()) return UseOnePointForTopConnection ? rightConnection.Get() : centerLine.Get();
  if (oldLine == rightConnection.Get()) return UseOnePointForTopConnection ? leftConnection.Get() : centerLine.Get();
  return nullptr;
}

}  // namespace quill
