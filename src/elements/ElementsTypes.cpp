#include "GameTypes.h"

#include "elements/AcidBarrelBehaviour.h"
#include "elements/FinishBehavior.h"
#include "elements/GapBehavior.h"
#include "runtime/Bindings.h"
#include "runtime/Registry.h"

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

}  // namespace

void RegisterElementsTypes(qr::Registry& r) { RegisterGoalAndHazards(r); }

}  // namespace quill
