#pragma once

#include <vector>

#include "runtime/Handle.h"
#include "runtime/Registry.h"

namespace qr {

// A list of operation calls bound in data, such as a button's click:
// [{"target": {"object": "id", "component": "Type"}, "operation": "Name", "argument": value}].
class ActionList {
 public:
  struct Call {
    Ref<Component> target;
    const OperationInfo* operation = nullptr;
    OpArg argument;
  };
  std::vector<Call> calls;
  // Runs every call whose target still exists, in order.
  void Invoke() const;
  bool empty() const { return calls.empty(); }
};

}  // namespace qr
