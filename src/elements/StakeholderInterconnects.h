#pragma once

#include "runtime/Handle.h"

namespace quill {

class ConnectionLine;
class StakeholderBehavior;

// One entry of a stakeholder's connection list: the stakeholder at the other end and the line joining the two.
// An author writes only the stakeholder; the line is made when the level loads (StakeholderBehavior).
struct stakeholderInterconnects {
  qr::Ref<StakeholderBehavior> StakeholderConnectedToRef;
  qr::Ref<ConnectionLine> ConnectionLineRef;
};

}  // namespace quill
