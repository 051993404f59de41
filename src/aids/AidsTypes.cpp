/*
 * Tells the type registry which aid components exist, under which names, and which of their
 * members data can reach. Fields and the one operation are bound by member pointer, so renaming a
 * member needs a change here, while the quoted names can stay as they are.
 */
#include "GameTypes.h"

#include "aids/DebugOut.h"
#include "aids/DrawLines.h"
#include "aids/FPScounter.h"
#include "aids/FixedAspectRatio.h"
#include "aids/OnHoverBtn.h"
#include "aids/PortraitHint.h"
#include "aids/PositionAccordingScreenWidth.h"
#include "aids/RichTextHyperlinks.h"
#include "aids/VisibleEditorOnly.h"
#include "runtime/canvas/RichText.h"
#include "runtime/canvas/Text.h"
#include "runtime/Bindings.h"

namespace quill {

void RegisterAidsTypes(qr::Registry& r) {
  // Fitted before anything else of a scene starts, so that whatever reads the picture in its Start sees it fitted.
  r.Component<FixedAspectRatio>("FixedAspectRatio").Order(-200);
  // No field is bound: its state is private and worked out from the camera.
  r.Component<PositionAccordingScreenWidth>("PositionAccordingScreenWidth");
  r.Component<PortraitHint>("PortraitHint").Field("hint", &PortraitHint::hint);
  r.Component<OnHoverBtn>("OnHoverBtn")
      .Field("UseOverlayObject", &OnHoverBtn::UseOverlayObject)
      .Field("EnableOverlayOnHover", &OnHoverBtn::EnableOverlayOnHover)
      .Field("OverlayObject", &OnHoverBtn::OverlayObject);
  // richText is public but not bound, since Awake overwrites it with the label on its own object.
  r.Component<RichTextHyperlinks>("RichTextHyperlinks");
  r.Component<VisibleEditorOnly>("VisibleEditorOnly")
      .Field("VisibleInEditorPlay", &VisibleEditorOnly::VisibleInEditorPlay)
      .Field("InEditorPlayAlpha", &VisibleEditorOnly::InEditorPlayAlpha);
  // logCount and lastString are running state and stay unbound. The operation uses LogFromData
  // because the static Log also needs an engine.
  r.Component<DebugOut>("DebugOut")
      .Field("textObj", &DebugOut::textObj)
      .Field("mirrorLog", &DebugOut::mirrorLog)
      .Operation("Log", &DebugOut::LogFromData);
  r.Component<FPScounter>("FPScounter").Field("fpsText", &FPScounter::fpsText);
  r.Component<DrawLines>("DrawLines")
      .Field("lineGeneratorPrefab", &DrawLines::lineGeneratorPrefab)
      .Field("linePointPrefab", &DrawLines::linePointPrefab);
}

}  // namespace quill
