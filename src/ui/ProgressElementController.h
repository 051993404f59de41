#pragma once

#include <functional>
#include <vector>

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Image;
}  // namespace qr

namespace quill {

class ShowInfoScreen;

// One element of the HUD's progress bar: a filled image whose fill (0 to 1) shows one progress step. The HUD
// sets its target (full for a collected step, a first fill of 0.2 for the next one) and links it to the element
// before it; the element then fills towards the target at `fillSpeed` per second of fixed steps, but only once the
// element before it is full, so the bar fills one element after another. On the step that reaches full it raises
// the HUD's OnProgressCompletedEvent (the HUD plays "ui_progress_complete").
//
// The step's benefit waits for its element (RunWhenFull): it is handed out in the fixed step in which the element
// shows full. So that a benefit never comes earlier or later for a pause, the fill advances only while the level
// runs, unless the level explains its steps (ShowProgressInfoScreensOnPickup: then each step's benefit comes when
// its explanation closes and the fill is only a picture, free to run behind the screen).
//
// An element without fillOverTime shows its target at once (and reports it as the fill it shows), and never raises
// the completion event.
class ProgressElementController : public qr::Component {
 public:
  // ---- settings ----
  qr::Ref<qr::Image> ScalerElement;  // the filled image
  bool fillOverTime = false;
  float fillSpeed = 0.2f;  // fill per second: a whole element in 5 s

  // ---- state ----
  float ProgressValue = 0;  // the target fill; property progressValue
  float CurrentValue = 0;   // the fill shown
  qr::Ref<ProgressElementController> previousElement;  // set by the HUD
  qr::Ref<ShowInfoScreen> showInfoScreenHelper;        // the opener on its own object, taken when it starts

  float progressValue() const { return ProgressValue; }
  // Clamped to 0..1. Without fillOverTime the image shows it at once; with it the fill animates from what the image
  // shows now.
  void SetProgressValue(float value);
  // Opens the element's explanation through its opener and runs `callback` when that closes. Without an opener
  // nothing happens and `callback` does not run.
  void TriggerInfoScreen(std::function<void()> callback);
  bool IsFull() const { return CurrentValue == 1; }
  bool IsFilling() const { return CurrentValue < ProgressValue; }

  // Whether the element has an explanation to open (an opener with a screen template), and whether it is open now.
  bool HasInfoScreen() const;
  bool IsInfoScreenOpen() const;
  // Forgets the callback TriggerInfoScreen gave the opener (when the opener did not open a screen after all).
  void DropInfoScreenCallback();
  // Its target is full and so is what it shows; an element that cannot show a fill (no image, switched off) shows
  // its target as soon as it has it.
  bool ShowsFull() const;
  // Runs `action` once the element ShowsFull(): at once if it does, else in the fixed step its fill reaches full.
  void RunWhenFull(std::function<void()> action);

  void Start() override;
  void FixedUpdate() override;

 private:
  bool MayFill() const;
  void RunPending();
  std::vector<std::function<void()>> whenFull_;
};

}  // namespace quill
