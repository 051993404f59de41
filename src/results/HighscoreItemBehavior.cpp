/*
 * Fills the texts of one list row and switches them between the highlight and normal colours,
 * using isHighlighted to skip calls that would change nothing.
 */
#include "results/HighscoreItemBehavior.h"

#include <algorithm>
#include <cmath>

#include "flow/GInstance.h"
#include "flow/SceneDatas.h"
#include "runtime/canvas/Text.h"

namespace quill {

void HighscoreItemBehavior::Set(const SScoreField& scoreField) { Set(scoreField.Placing, scoreField.Name, scoreField.Score); }

void HighscoreItemBehavior::Set(int placing, const std::string& name, int score) {
  if (qr::Text* t = PlacingRef.Get()) t->SetText(std::to_string(placing));
  if (qr::Text* t = NameRef.Get()) t->SetText(name);
  if (qr::Text* t = ScoreRef.Get()) t->SetText(std::to_string(score));
}

void HighscoreItemBehavior::ActivateHighlight(bool shouldHighlight) {
  GInstance* gi = GInstance::Get(engine());
  // Without a game instance isHighlighted is left as it was, so a later call can still apply the
  // colour.
  if (!gi || shouldHighlight == isHighlighted) return;
  qr::Color c = shouldHighlight ? gi->ScoreHighlightColor : gi->ScoreNormalColor;
  // The colours are kept as 8 bits a channel, as the screen shows them.
  auto to8 = [](float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; };
  // A channel of 0.5 becomes 127.5, rounds to 128 and is stored as 128/255, about 0.502.
  c = qr::Color{to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
  for (qr::Text* t : {PlacingRef.Get(), NameRef.Get(), ScoreRef.Get()})
    if (t) t->color = c;
  isHighlighted = shouldHighlight;
}

}  // namespace quill
