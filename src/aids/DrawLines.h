#pragma once

#include "runtime/Component.h"
#include "runtime/Template.h"

namespace quill {

// A development aid for measuring and sketching paths: a primary click drops a point marker (linePointPrefab,
// tagged "PointMarker") where the pointer is in the level; a right click removes every marker; the key E draws a
// line through the markers, in the order the tag search finds them (lineGeneratorPrefab's LineRenderer), for 5
// seconds. Fewer than two markers: "Need 2 or more points to draw a line." in the log.
class DrawLines : public qr::Component {
 public:
  qr::TemplateRef lineGeneratorPrefab;
  qr::TemplateRef linePointPrefab;

  void Update() override;
};

}  // namespace quill
