#include "GameTypes.h"

#include "aids/FixedAspectRatio.h"
#include "aids/PositionAccordingScreenWidth.h"
#include "runtime/Bindings.h"

namespace quill {

void RegisterAidsTypes(qr::Registry& r) {
  // Fitted before anything else of a scene starts, so that whatever reads the picture in its Start sees it fitted.
  r.Component<FixedAspectRatio>("FixedAspectRatio").Order(-200);
  r.Component<PositionAccordingScreenWidth>("PositionAccordingScreenWidth");
}

}  // namespace quill
