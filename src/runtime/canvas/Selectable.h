#pragma once

#include "runtime/Handle.h"
#include "runtime/Sprite.h"
#include "runtime/canvas/Graphic.h"

namespace qr {

enum class Transition { None, ColorTint, SpriteSwap };

struct ColorBlock {
  Color normalColor = Color::White();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color selectedColor{0.96f, 0.96f, 0.96f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

// The four looks of a sprite-swap control besides the target image's own sprite (the normal look).
struct SpriteState {
  Asset<Sprite> highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
};

// Base of controls: interactable, and the look of its target graphic for normal / highlighted (pointer over it) /
// pressed / disabled. A CanvasGroup above it with interactable false makes it not interactable as well.
// ColorTint multiplies the target's colour as it draws (the target's own colour field is left alone); SpriteSwap
// shows the state's sprite instead of the image's (the image's sprite field is the normal look).
class Selectable : public Component {
 public:
  bool interactable = true;
  Transition transition = Transition::ColorTint;
  Ref<Graphic> targetGraphic;  // none = the Graphic on its own object
  ColorBlock colors;
  SpriteState spriteState;

  void SetInteractable(bool v) { interactable = v; }
  // Its own flag and every CanvasGroup above it.
  bool IsInteractable() const;
  bool isPointerInside() const { return inside_; }
  bool isPointerDown() const { return down_; }

  Graphic* target() const;
  // What the target draws with right now.
  Color CurrentTint() const;
  const Sprite* CurrentSprite() const;  // none = the image's own sprite

  void Awake() override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnDisable() override;

 private:
  bool inside_ = false, down_ = false;
};

}  // namespace qr
