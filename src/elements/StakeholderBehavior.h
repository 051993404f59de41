#pragma once

#include <vector>

#include "elements/IActivateable.h"
#include "elements/StakeholderInterconnects.h"
#include "runtime/Assets.h"
#include "runtime/Component.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"
#include "runtime/ProjectSettings.h"
#include "runtime/Sprite.h"
#include "runtime/Template.h"

namespace qr {
class Animator;
class Collider2D;
class SpriteRenderer;
}  // namespace qr

namespace quill {

class ConnectionLine;
class PFxBehaviour;

// A node of the level's network: a level object whose top carries the attachment points of connection lines.
// Ideas ride activated lines from stakeholder to stakeholder; at a stakeholder's top they go on on its other side.
// Each side holds at most one activated line (leftConnection, rightConnection), so the network is a chain: an idea
// arriving on one side leaves on the other, and the route is fixed by the lines the player has switched on.
//
// A stakeholder owns up to three lines of its own: a start connection on each side (LeftStartConnector,
// RightStartConnector: from a ground point beside it up to its top, boarded by ideas walking there) and, with two
// top points (UseOnePointForTopConnection false), a centre line across its top (CenterLineConnector) that ideas
// cross from one side to the other. A start connection whose ground end has nothing to stand on cannot be
// switched on until something stands there.
//
// Lines between stakeholders are made when the level loads: a level lists, per stakeholder, the stakeholders it
// is joined to (StakeholderConnections, one or two entries naming only StakeholderConnectedToRef), and when the
// stakeholder is created (Awake, before anything of the level starts) it makes the line for each entry from
// ConnectionLinePrefab, or takes the one the other stakeholder already made, and places it between the two facing
// top points. Nobody places a connection line by hand; a line neither of its stakeholders knows is destroyed when
// it starts (ConnectionLine).
//
// A stakeholder may start hidden and be revealed by a progress step (IActivateable): a hidden one refuses every
// line. The reveal fires the animator trigger "Spawn" and plays "event_levelobject_appears".
class StakeholderBehavior final : public qr::Component, public IActivateable {
 public:
  // ---- settings ----
  bool IsHidden = false;  // then internal
  bool UseHiddenSprite = true;
  bool ColliderDisabledWhenHidden = true;  // declared like the other hidden elements; nothing of the stakeholder reads it
  qr::Asset<qr::Sprite> HiddenSprite;
  qr::Asset<qr::Sprite> NormalSprite;
  qr::Ref<qr::SpriteRenderer> spriteRenderer;  // none: the first sprite renderer among its children
  bool UseOnePointForTopConnection = true;
  qr::Ref<qr::Transform> TopLeftOrCenter;  // the one top point, or the left one
  qr::Ref<qr::Transform> TopRight;         // the right top point of a two-point top
  qr::Ref<qr::GameObject> LeftStartConnector;
  qr::Ref<qr::GameObject> RightStartConnector;
  qr::Ref<qr::GameObject> CenterLineConnector;
  qr::Ref<qr::Transform> BottomLeftConnectorStart;   // ground end of the left start connection
  qr::Ref<qr::Transform> BottomRightConnectorStart;  // ground end of the right start connection
  std::vector<stakeholderInterconnects> StakeholderConnections = std::vector<stakeholderInterconnects>(2);
  qr::TemplateRef ConnectionLinePrefab;  // the line between two stakeholders
  float bottomCheckRadius = 0.1f;        // world units
  qr::LayerMask bottomCheckLayer;        // what counts as ground at a start connection's ground end
  qr::Ref<PFxBehaviour> spawnPFx;        // shown by PlaySpawnPFx

  // ---- internal ----
  qr::Ref<ConnectionLine> leftConnection;   // the activated line attached on the left
  qr::Ref<ConnectionLine> rightConnection;  // ... on the right
  qr::Ref<ConnectionLine> centerLine;       // the line of CenterLineConnector
  qr::Ref<qr::Animator> anim;

  // ---- IActivateable ----
  // Reveals a hidden stakeholder: full opacity, the trigger "Spawn", "event_levelobject_appears" through the sound
  // player on its own object, the visible look. A visible one stays as it is, silent.
  void Activate() override;
  void DeActivate() override {}
  bool IsActivated() const override { return !IsHidden; }
  bool CanBeActivated() const override { return true; }

  // ---- the network ----
  // The top point that faces world x: TopRight when x lies right of the stakeholder and the top has two points,
  // otherwise TopLeftOrCenter.
  qr::Vector3 GetConnectionPoint(float x) const;
  // Records that `connection` joins this stakeholder to `to` (in the first free entry, or the one naming `to`).
  void AddConnection(StakeholderBehavior* to, ConnectionLine* connection);
  // The line recorded for that stakeholder, or none.
  ConnectionLine* GetConnectionLine(const StakeholderBehavior* stakeholder) const;
  bool KnowsConnectionLine(const ConnectionLine* connection) const;
  // Whether the line could be attached now: not hidden, the line left of the stakeholder with the left slot empty,
  // or right of it with the right slot empty. A line level with the stakeholder never attaches.
  bool CanSetConnectionLine(const ConnectionLine* line) const;
  void SetActiveConnectionLine(ConnectionLine* line);
  void UnsetConnectionLine(const ConnectionLine* line);
  // The routing rule of a node: after arriving on oldLine at lastEndPoint, the line an idea takes next. From the
  // centre line: the left slot when lastEndPoint is strictly nearer TopLeftOrCenter than TopRight, otherwise (the
  // halfway point included) the right slot. From a side slot: the other side (one-point top) or the centre line.
  // None for a line the stakeholder does not hold, or an empty slot.
  ConnectionLine* GetConnectionLine(const ConnectionLine* oldLine, qr::Vector3 lastEndPoint) const;
  // Tests both start connections for ground now; each is switchable exactly when its ground end stands on
  // something.
  void UpdateStartConnectionGrounding();
  // Shows spawnPFx; for the "Spawn" animation's event.
  void PlaySpawnPFx();

  void Awake() override;
  void Start() override;

 private:
  // What level authoring would have made: the lines between this stakeholder and those its list names.
  void MakeConnectionLines();
  void SetupStartConnections();
  bool GroundTest(const qr::GameObject* connector, const qr::Transform* groundEnd) const;
  void RefreshLook();
  static ConnectionLine* LineOf(const qr::GameObject* connector);
  mutable std::vector<qr::Collider2D*> hits_;
};

}  // namespace quill
