#pragma once

namespace quill {

// An object-click opener (the info screen a level object shows when it is clicked) that can be told to let the
// next pointer press pass: removing a tool in remove mode tells the openers on the tool and below it, so the same
// press does not also open an explanation. The info screens' click opener implements it.
class IIgnoreNextPointer {
 public:
  virtual ~IIgnoreNextPointer() = default;
  virtual void IgnoreNextPointer() = 0;
};

}  // namespace quill
