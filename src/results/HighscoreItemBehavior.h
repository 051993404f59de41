#pragma once

#include <string>

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Text;
}

namespace quill {

class SScoreField;

// One row of a highscore list: place, name and score, each text optional. A highlighted row (the player's own
// entry) takes the game instance's ScoreHighlightColor, and ScoreNormalColor again when the highlight goes; a row
// that was never highlighted keeps the colours of its template.
class HighscoreItemBehavior : public qr::Component {
 public:
  qr::Ref<qr::Text> PlacingRef, NameRef, ScoreRef;
  bool isHighlighted = false;

  void Set(const SScoreField& scoreField);
  void Set(int placing, const std::string& name, int score);
  void ActivateHighlight(bool shouldHighlight = true);
};

}  // namespace quill
