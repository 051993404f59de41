#include "GameTypes.h"

#include "elements/AcidBarrelBehaviour.h"
#include "elements/FinishBehavior.h"
#include "elements/GapBehavior.h"
#include "elements/GroundBehaviour.h"
#include "elements/PFxBehaviour.h"
#include "elements/PlatformBase.h"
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

}  // namespace

void RegisterElementsTypes(qr::Registry& r) {
  RegisterGoalAndHazards(r);
  RegisterActivatable(r);
}

}  // namespace quill
