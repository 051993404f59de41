#pragma once

namespace quill {

// A level element that can be revealed, and switched on and off, after the level has started: hidden platforms,
// stakeholders and pipes (revealed once, never hidden again) and connection lines (both ways). Progress steps
// reveal them, tool removal switches them off, and object clicks ask whether they are on. Found on an object with
// GetComponent<IActivateable>(); the operations are in the order every implementer lists them.
class IActivateable {
 public:
  virtual ~IActivateable() = default;
  virtual void Activate() = 0;
  virtual void DeActivate() = 0;
  virtual bool IsActivated() const = 0;
  // Whether Activate() would succeed now.
  virtual bool CanBeActivated() const = 0;
};

}  // namespace quill
