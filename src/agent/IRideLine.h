#pragma once

#include "runtime/Math.h"

namespace quill {

class IdeaBehavior;

// What a riding idea needs of the connection line it rides: the line component implements it on the line's own
// object, and the idea finds it there (GetComponent<IRideLine>() on the ride's path object, the object passed to
// StartConnectionMovement). An object without one ends the ride at its end.
//
// Every ride step first asks IsActivated(): a line switched off under a riding idea (by the player in remove mode,
// or a reset) ends the ride at once, where the idea is, without the exit jump. At the end of the line (progress 1)
// the idea calls SetNextLine with the end point it reached; the line either starts the next ride on the idea (the
// five-argument StartConnectionMovement, which the idea may decline within its wait after a stop: the line is then
// asked again in the next step, the idea still at the end of this line), or ends the ride itself
// (StopConnectionMovement) and answers true; false lets the idea end the ride (and make its exit jump when it has
// one).
class IRideLine {
 public:
  virtual ~IRideLine() = default;
  virtual bool IsActivated() const = 0;
  virtual bool SetNextLine(IdeaBehavior* idea, qr::Vector3 lastEndPoint) = 0;
};

}  // namespace quill
