#include "GameTypes.h"

#include "elements/AcidBarrelBehaviour.h"
#include "elements/CloudManager.h"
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
#include "elements/TrampolineTriggerBehavior.h"
#include "runtime/Bindings.h"
#include "runtime/Registry.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/render/SpriteRenderer.h"

namespace quill {

namespace {

void RegisterGoalAndHazards(qr::Registry& r) {
  r.Component<FinishBehavior>("FinishBehavior")
      .Field("PointsPerGridHeight", &FinishBehavior::PointsPerGridHeight)
      .Field("PointsAddedAfterGridCalc", &FinishBehavior::PointsAddedAfterGridCalc);
  r.Component<GapBehavior>("GapBehavior")
      .Field("infoScreen", &GapBehavior::infoScreen)
      .Field("showOnlyOnce", &GapBehavior::showOnlyOnce);
  r.Component<AcidBarrelBehaviour>("AcidBarrelBehaviour");
}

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
  r.Component<P>("ProgressHandBehavior")
      .Field("MoveTowardSpeed", &P::MoveTowardSpeed)
      .Positive()
      .Field("FinishOnPauseEnd", &P::FinishOnPauseEnd)
      .Operation("OnFinished", &P::OnFinished)
      .Operation("OnFinishedAction", &P::OnFinishedAction);
}

void RegisterPaths(qr::Registry& r) {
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

}  // namespace

void RegisterElementsTypes(qr::Registry& r) {
  RegisterDecoration(r);
  RegisterGoalAndHazards(r);
  RegisterActivatable(r);
  RegisterProgressItems(r);
  RegisterPaths(r);
}

}  // namespace quill
