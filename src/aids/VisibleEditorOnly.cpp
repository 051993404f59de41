/*
 * Switches off just the sprite renderer; the object itself stays active.
 */
#include "aids/VisibleEditorOnly.h"

#include "runtime/GameObject.h"
#include "runtime/render/SpriteRenderer.h"

namespace quill {

void VisibleEditorOnly::Start() {
  if (auto* sprite = GetComponent<qr::SpriteRenderer>()) sprite->SetEnabled(false);
}

}  // namespace quill
