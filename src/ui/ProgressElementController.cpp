#include "ui/ProgressElementController.h"

#include <algorithm>

#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/animation/Animator.h"
#include "runtime/canvas/Image.h"
#include "ui/InfoScreenBehavior.h"
#include "ui/IngameCanvas.h"
#include "ui/ShowInfoScreen.h"

namespace quill {

void ProgressElementController::Start() {
  // Data cannot say so: a component's "type" key names the component, which hides the image's own "type".
  if (qr::Image* image = ScalerElement.Get()) image->type = qr::ImageType::Filled;
  SetProgressValue(ProgressValue);
  showInfoScreenHelper = GetComponent<ShowInfoScreen>();
}

void ProgressElementController::SetProgressValue(float value) {
  ProgressValue = std::clamp(value, 0.0f, 1.0f);
  qr::Image* image = ScalerElement.Get();
  if (!fillOverTime) {
    if (image) image->SetFillAmount(ProgressValue);
    CurrentValue = ProgressValue;  // what it shows, so the element after it knows when to follow
  } else if (image) {
    CurrentValue = image->fillAmount;
  }
}

void ProgressElementController::TriggerInfoScreen(std::function<void()> callback) {
  ShowInfoScreen* opener = showInfoScreenHelper.Get();
  if (!opener) return;
  opener->SpawnInfoScreen();
  opener->SetResetCallback(std::move(callback));
}

bool ProgressElementController::HasInfoScreen() const {
  const ShowInfoScreen* opener = showInfoScreenHelper.Get();
  return opener && opener->InfoScreenPrefab;
}

bool ProgressElementController::IsInfoScreenOpen() const {
  const ShowInfoScreen* opener = showInfoScreenHelper.Get();
  const InfoScreenBehavior* screen = opener ? opener->infoScreen.Get() : nullptr;
  return screen && !screen->isClosed();
}

void ProgressElementController::DropInfoScreenCallback() {
  if (ShowInfoScreen* opener = showInfoScreenHelper.Get()) opener->SetResetCallback(nullptr);
}

bool ProgressElementController::ShowsFull() const {
  if (ProgressValue != 1) return false;
  if (!ScalerElement || !isActiveAndEnabled()) return true;
  return CurrentValue == 1;
}

void ProgressElementController::RunWhenFull(std::function<void()> action) {
  if (!action) return;
  if (ShowsFull()) {
    action();
    return;
  }
  whenFull_.push_back(std::move(action));
}

void ProgressElementController::RunPending() {
  if (whenFull_.empty() || !ShowsFull()) return;
  // Each action may hand out a benefit that changes the bar; take them out first.
  std::vector<std::function<void()>> due;
  due.swap(whenFull_);
  for (auto& action : due) action();
}

bool ProgressElementController::MayFill() const {
  if (!ScalerElement || !fillOverTime || CurrentValue == ProgressValue) return false;
  const ProgressElementController* previous = previousElement.Get();
  // One that is switched off shows nothing and holds nothing back.
  if (previous && previous->isActiveAndEnabled() && previous->CurrentValue != 1) return false;
  const LevelData* level = GInstance::LD(engine());
  if (qr::Alive(level) && level->IsGamePaused() && !level->ShowProgressInfoScreensOnPickup) return false;
  return true;
}

void ProgressElementController::FixedUpdate() {
  if (!MayFill()) {
    RunPending();
    return;
  }
  const float step = fillSpeed * engine().time().FixedDeltaTime();
  // A target below the fill shown is reached at once.
  if (ProgressValue - CurrentValue < step) CurrentValue = ProgressValue;
  else CurrentValue += step;
  if (qr::Image* image = ScalerElement.Get()) image->SetFillAmount(CurrentValue);
  if (CurrentValue == 1 && ProgressValue == 1) {
    // An element animation may mark the moment; the bar works without one.
    if (qr::Animator* a = GetComponent<qr::Animator>(); a && a->HasParameter("Full")) a->SetTrigger("Full");
    LevelData* level = GInstance::LD(engine());
    if (auto* hud = qr::Alive(level) ? dynamic_cast<IngameCanvas*>(level->canvas.Get()) : nullptr)
      hud->OnProgressCompletedEvent.Invoke();
  }
  RunPending();
}

}  // namespace quill
