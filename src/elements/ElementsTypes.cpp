#include "GameTypes.h"

#include "elements/AcidBarrelBehaviour.h"
#include "elements/FinishBehavior.h"
#include "elements/GapBehavior.h"
#include "elements/GroundBehaviour.h"
#include "elements/PFxBehaviour.h"
#include "elements/PipeBehavior.h"
#include "elements/PipeBehaviorStarter.h"
#include "elements/PlatformBase.h"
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
  RegisterGoalAndHazards(r);
  RegisterActivatable(r);
  RegisterPaths(r);
}

}  // namespace quill
