#pragma once

#include <string>

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Animator;
class Button;
class Image;
class Text;
}  // namespace qr

namespace quill {

class OutlinedText;

// One button of the HUD's tool bar. The HUD gives it its tool index (its entry in the level's tool table) when the
// HUD starts; the level controller then pushes the stock into it every fixed step. It shows the amount as "3x",
// the level's enabled or disabled button picture for its tool, and is clickable exactly while the stock is above
// 0 and the level has a template at its index (a level that gives no tool there shows the button disabled). Its
// DraggableBehavior (on the same object) takes the tool into the level.
class ToolButtonController : public qr::Component {
 public:
  // ---- settings ----
  qr::Ref<OutlinedText> TitleElement;
  qr::Ref<qr::Text> AmountElement;
  std::string ToolTitle;
  qr::Ref<qr::Image> btnImage;  // shows the tool table's uiSpriteEnabled / uiSpriteDisabled

  // ---- state ----
  int toolIndex = -1;  // assigned by the HUD
  int ToolAmount = 0;
  qr::Ref<qr::Button> button;
  qr::Ref<qr::Animator> anim;

  int toolAmount() const { return ToolAmount; }
  // Shows the amount and switches the button by it. The same non-zero amount again changes nothing; 0 is always
  // applied in full.
  void SetToolAmount(int v);
  // Clickable exactly when `active` (and the level has a template here); the picture follows.
  void SetEnabledImage(bool active = true);
  void SetDisabled(bool value);
  void PlayIncreaseAnimation();
  // Whether the current level puts a template at this button's index.
  bool HasTool() const;

  void Awake() override;
  void Start() override;
};

}  // namespace quill
