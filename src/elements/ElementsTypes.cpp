/*
 * Describes the level element components to the registry: the name of each type, its fields, the
 * limits on them and the operations that can be called by name. RegisterElementsTypes is the entry
 * point and passes one registry through six file-local helpers, grouped by theme. Each helper
 * builds chains in which a limit belongs to the field named just before it. The strings are
 * separate from the member pointers, so renaming a member leaves the registered name as it was.
 */
#include "GameTypes.h"

#include "elements/AcidBarrelBehaviour.h"
#include "elements/CloudManager.h"
#include "elements/ConnectionLine.h"
#include "elements/ConnectionLineMovementStarter.h"
#include "elements/FinishBehavior.h"
#include "elements/GapBehavior.h"
#include "elements/GroundBehaviour.h"
#include "elements/ImageSineMovement.h"
#include "elements/JumpingIdeaBulbController.h"
#include "elements/ObjectRotator.h"
#include "elements/PFxBehaviour.h"
#include "elements/PipeBehavior.h"
#include "elements/PipeBehaviorStarter.h"
#include "elements/PlatformBase.h"
#include "elements/ProgressHandBehavior.h"
#include "elements/Rotator.h"
#include "elements/StakeholderBehavior.h"
#include "elements/StakeholderInterconnects.h"
#include "elements/TrampolineTriggerBehavior.h"
#include "runtime/Bindings.h"
#include "runtime/Registry.h"
#include "runtime/animation/Animator.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/render/LineRenderer.h"
#include "runtime/render/SpriteRenderer.h"

namespace quill {

namespace {

// Neither point setting has a limit, and CalculateScore accepts any 32-bit value by wrapping. With
// the defaults of 10 and 10, an entry 3.4 units up scores 10 + 10 * 3 = 40, and one at 7.2 falls
// in the top band and scores 10 + 10 * 9 = 100. goalHeight and collObj are left out because the
// first is fixed and the second is found in Start.
void RegisterGoalAndHazards(qr::Registry& r) {
  r.Component<FinishBehavior>("FinishBehavior")
      .Field("PointsPerGridHeight", &FinishBehavior::PointsPerGridHeight)
      .Field("PointsAddedAfterGridCalc", &FinishBehavior::PointsAddedAfterGridCalc);
  r.Component<GapBehavior>("GapBehavior")
      .Field("infoScreen", &GapBehavior::infoScreen)
      .Field("showOnlyOnce", &GapBehavior::showOnlyOnce);
  r.Component<AcidBarrelBehaviour>("AcidBarrelBehaviour");
}

// The six fields IsHidden, UseHiddenSprite, ColliderDisabledWhenHidden, HiddenSprite, NormalSprite
// and spriteRenderer are listed again for PipeBehavior and StakeholderBehavior, each time through
// that class's own members. No chain takes over another's fields, so a change to this set has to
// be repeated in all three.
void RegisterActivatable(qr::Registry& r) {
  r.Component<PlatformBase>("PlatformBase")
      .Field("IsHidden", &PlatformBase::IsHidden)
      .Field("UseHiddenSprite", &PlatformBase::UseHiddenSprite)
      .Field("ColliderDisabledWhenHidden", &PlatformBase::ColliderDisabledWhenHidden)
      .Field("HiddenSprite", &PlatformBase::HiddenSprite)
      .Field("NormalSprite", &PlatformBase::NormalSprite)
      .Field("spawnPFx", &PlatformBase::spawnPFx)
      .Field("spriteRenderer", &PlatformBase::spriteRenderer)
      .Operation("Activate", &PlatformBase::Activate)
      .Operation("DeActivate", &PlatformBase::DeActivate);
  r.Component<PFxBehaviour>("PFxBehaviour").Operation("DestroyPFx", &PFxBehaviour::DestroyPFx);
  r.Component<GroundBehaviour>("GroundBehaviour");
}

// Decoration: nothing here touches ideas, tools or the score.
void RegisterDecoration(qr::Registry& r) {
  // Keep each limit directly under its field: NotNegative here covers AnimSpeedFactor and Range
  // covers AnimCycleOffset. A field inserted between the two lines of a pair would take over the
  // limit and leave the intended field without one.
  r.Component<JumpingIdeaBulbController>("JumpingIdeaBulbController")
      .Field("AnimSpeedFactor", &JumpingIdeaBulbController::AnimSpeedFactor)
      .NotNegative()
      .Field("AnimCycleOffset", &JumpingIdeaBulbController::AnimCycleOffset)
      .Range(0, 1);
  r.Component<CloudManager>("CloudManager")
      .Field("cloudSize", &CloudManager::cloudSize)
      .Field("cloudSpeed", &CloudManager::cloudSpeed)
      .NotNegative()
      .Field("cloudOffset", &CloudManager::cloudOffset)
      .Range(0, 1)
      .Field("cloudAnimProperties", &CloudManager::cloudAnimProperties)
      .Field("cloudObject", &CloudManager::cloudObject);
  r.Component<Rotator>("Rotator");
  r.Component<ObjectRotator>("ObjectRotator")
      .Field("RotationRate", &ObjectRotator::RotationRate)
      .Field("RotationAxis", &ObjectRotator::RotationAxis);
  // None of the six values has a limit, so distances, speeds and axes may be given with either
  // sign.
  r.Component<ImageSineMovement>("ImageSineMovement")
      .Field("MoveDistanceX", &ImageSineMovement::MoveDistanceX)
      .Field("MoveDistanceY", &ImageSineMovement::MoveDistanceY)
      .Field("MoveSpeedX", &ImageSineMovement::MoveSpeedX)
      .Field("MoveSpeedY", &ImageSineMovement::MoveSpeedY)
      .Field("MoveAxisX", &ImageSineMovement::MoveAxisX)
      .Field("MoveAxisY", &ImageSineMovement::MoveAxisY);
}

void RegisterProgressItems(qr::Registry& r) {
  using P = ProgressHandBehavior;
  // Positive rules out zero as well, where NotNegative would let it through. OnFinished and
  // OnFinishedAction are bound to two different methods, so neither name can stand in for the
  // other.
  r.Component<P>("ProgressHandBehavior")
      .Field("MoveTowardSpeed", &P::MoveTowardSpeed)
      .Positive()
      .Field("FinishOnPauseEnd", &P::FinishOnPauseEnd)
      .Operation("OnFinished", &P::OnFinished)
      .Operation("OnFinishedAction", &P::OnFinishedAction);
}

void RegisterPaths(qr::Registry& r) {
  // Pairs each text name with its enumerator for the dequeueType field registered below. An
  // enumerator added to DequeueType needs a pair here too, or the registry has no name for it.
  r.Enum<DequeueType>("DequeueType",
                      {{"AfterDequeue", DequeueType::AfterDequeue}, {"AfterJump", DequeueType::AfterJump}});
  r.Component<TrampolineTriggerBehavior>("TrampolineTriggerBehavior")
      .Field("IsFullJump", &TrampolineTriggerBehavior::IsFullJump)
      .Field("MiniJumpEndPoint", &TrampolineTriggerBehavior::MiniJumpEndPoint)
      .Field("JumpRightEndPoint", &TrampolineTriggerBehavior::JumpRightEndPoint)
      .Field("MiniJumpBezierMultiplier", &TrampolineTriggerBehavior::MiniJumpBezierMultiplier)
      .Field("FullJumpBezierMultiplier", &TrampolineTriggerBehavior::FullJumpBezierMultiplier)
      .Field("useQueue", &TrampolineTriggerBehavior::useQueue)
      .Field("dequeueDelay", &TrampolineTriggerBehavior::dequeueDelay)
      .NotNegative()
      .Field("dequeueType", &TrampolineTriggerBehavior::dequeueType);
  r.Component<PipeBehavior>("PipeBehavior")
      .Field("IsHidden", &PipeBehavior::IsHidden)
      .Field("UseHiddenSprite", &PipeBehavior::UseHiddenSprite)
      .Field("ColliderDisabledWhenHidden", &PipeBehavior::ColliderDisabledWhenHidden)
      .Field("HiddenSprite", &PipeBehavior::HiddenSprite)
      .Field("NormalSprite", &PipeBehavior::NormalSprite)
      .Field("spriteRenderer", &PipeBehavior::spriteRenderer)
      .Field("nextPipe", &PipeBehavior::nextPipe)
      .Field("exitVector", &PipeBehavior::exitVector)
      .Field("FanModules", &PipeBehavior::FanModules)
      .Field("IsTurboPipe", &PipeBehavior::IsTurboPipe)
      .Operation("Activate", &PipeBehavior::Activate)
      .Operation("DeActivate", &PipeBehavior::DeActivate);
  r.Component<PipeBehaviorStarter>("PipeBehaviorStarter").Field("pipeBehavior", &PipeBehaviorStarter::pipeBehavior);
}

// The network: stakeholders, the lines between them and the triggers that put ideas on the lines. Stakeholders
// start before the lines, which fit themselves to the ends their stakeholder gives them.
void RegisterNetwork(qr::Registry& r) {
  // A record, not a component: a plain group of fields, described ahead of the stakeholder type
  // that makes its lines from connection lists.
  r.Record<stakeholderInterconnects>("stakeholderInterconnects")
      .Field("StakeholderConnectedToRef", &stakeholderInterconnects::StakeholderConnectedToRef)
      .Field("ConnectionLineRef", &stakeholderInterconnects::ConnectionLineRef);
  using S = StakeholderBehavior;
  // ConnectionLine sets no order of its own, so the negative value here is what puts stakeholders
  // first. Without it a line could run its Start, and so Strech, before its ends were set, and its
  // object, collider and blocker would be fitted to the wrong place.
  r.Component<S>("StakeholderBehavior")
      .Order(-10)
      .Field("IsHidden", &S::IsHidden)
      .Field("UseHiddenSprite", &S::UseHiddenSprite)
      .Field("ColliderDisabledWhenHidden", &S::ColliderDisabledWhenHidden)
      .Field("HiddenSprite", &S::HiddenSprite)
      .Field("NormalSprite", &S::NormalSprite)
      .Field("spriteRenderer", &S::spriteRenderer)
      .Field("UseOnePointForTopConnection", &S::UseOnePointForTopConnection)
      .Field("TopLeftOrCenter", &S::TopLeftOrCenter)
      .Field("TopRight", &S::TopRight)
      .Field("LeftStartConnector", &S::LeftStartConnector)
      .Field("RightStartConnector", &S::RightStartConnector)
      .Field("CenterLineConnector", &S::CenterLineConnector)
      .Field("BottomLeftConnectorStart", &S::BottomLeftConnectorStart)
      .Field("BottomRightConnectorStart", &S::BottomRightConnectorStart)
      .Field("StakeholderConnections", &S::StakeholderConnections)
      .Field("ConnectionLinePrefab", &S::ConnectionLinePrefab)
      .Field("bottomCheckRadius", &S::bottomCheckRadius)
      .Positive()
      .Field("bottomCheckLayer", &S::bottomCheckLayer)
      .Field("spawnPFx", &S::spawnPFx)
      .Operation("Activate", &S::Activate)
      .Operation("DeActivate", &S::DeActivate)
      .Operation("UpdateStartConnectionGrounding", &S::UpdateStartConnectionGrounding)
      .Operation("PlaySpawnPFx", &S::PlaySpawnPFx);
  using L = ConnectionLine;
  // The line's internal members (lineRenderer, isStartConnection, isLineActivated, isActivatable)
  // are left out, since they are worked out or switched at run time. LineRenderSegments starts at
  // 1 because the drawn curve needs at least one straight piece. The operations listed take no
  // arguments; SetStartEnd and the hover form of CanBeActivated need some and are reached from
  // code only.
  r.Component<L>("ConnectionLine")
      .Field("spriteRenderer", &L::spriteRenderer)
      .Field("BezierPoint", &L::BezierPoint)
      .Field("placementBlocker", &L::placementBlocker)
      .Field("EditorRenderMaterial", &L::EditorRenderMaterial)
      .Field("IngameRenderMaterial", &L::IngameRenderMaterial)
      .Field("ShadowRenderMaterial", &L::ShadowRenderMaterial)
      .Field("PlaceableRenderMaterial", &L::PlaceableRenderMaterial)
      .Field("DisabledOnStart", &L::DisabledOnStart)
      .Field("UseLineRenderer", &L::UseLineRenderer)
      .Field("IsLineVisible", &L::IsLineVisible)
      .Field("normalSprite", &L::normalSprite)
      .Field("PlaceableSprite", &L::PlaceableSprite)
      .Field("ShadowSprite", &L::ShadowSprite)
      .Field("normalBlendColor", &L::normalBlendColor)
      .Field("ShadowBlendColor", &L::ShadowBlendColor)
      .Field("LineRenderOffset", &L::LineRenderOffset)
      .Range(-100, 100)
      .Field("LineRenderSegments", &L::LineRenderSegments)
      .Range(1, 256)
      .Field("StartPosition", &L::StartPosition)
      .Field("EndPosition", &L::EndPosition)
      .Field("startStakeholder", &L::startStakeholder)
      .Field("endStakeholder", &L::endStakeholder)
      .Field("parentStakeholder", &L::parentStakeholder)
      .Operation("Activate", &L::Activate)
      .Operation("DeActivate", &L::DeActivate)
      .Operation("StopHover", &L::StopHover)
      .Operation("Strech", &L::Strech);
  using M = ConnectionLineMovementStarter;
  // Zero passes both proximity limits, but the starter compares with a strict less-than, so a zero
  // proximity never matches; with both at zero no idea boards. StartConnectionDotThreshold has no
  // limit: below zero it would refuse even a level line, whose normal has an x of 0, when a
  // stakeholder is set and StartOnlyInMovementDirection is on.
  r.Component<M>("ConnectionLineMovementStarter")
      .Field("stakeholder", &M::stakeholder)
      .Field("line", &M::line)
      .Field("StartOnlyInMovementDirection", &M::StartOnlyInMovementDirection)
      .Field("StartConnectionDotThreshold", &M::StartConnectionDotThreshold)
      .Field("StartMovementPositionProximity", &M::StartMovementPositionProximity)
      .NotNegative()
      .Field("StartMovemetnPositionStartProximity", &M::StartMovemetnPositionStartProximity)
      .NotNegative();
}

}  // namespace

// The helpers are local to this file, so a new one registers nothing until it is called from here.
void RegisterElementsTypes(qr::Registry& r) {
  RegisterDecoration(r);
  RegisterGoalAndHazards(r);
  RegisterActivatable(r);
  RegisterProgressItems(r);
  RegisterPaths(r);
  RegisterNetwork(r);
}

}  // namespace quill
