#include "GameTypes.h"

#include "elements/AcidBarrelBehaviour.h"
#include "elements/FinishBehavior.h"
#include "elements/GapBehavior.h"
#include "runtime/Codec.h"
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

void RegisterElementsTypes() { RegisterGoalAndHazards(qr::Registry::Global()); }

}  // namespace quill
