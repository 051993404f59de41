#include "results/ResultSummaryLabel.h"

#include "flow/GInstance.h"
#include "runtime/GameObject.h"
#include "runtime/canvas/Text.h"
#include "services/LocalizationDatabase.h"

namespace quill {

std::string ResultSummaryLabel::Format(const std::string& format, const std::vector<int32_t>& ideasFinished) {
  int64_t points = 0;  // ten ideas of at most a few hundred points never overflow; int64 keeps odd data honest
  int finished = 0;
  for (int32_t p : ideasFinished) {
    points += p;
    if (p > 0) ++finished;
  }
  const std::pair<const char*, std::string> values[] = {
      {"{points}", std::to_string(points)},
      {"{finished}", std::to_string(finished)},
      {"{ideas}", std::to_string(ideasFinished.size())},
  };
  std::string out;
  out.reserve(format.size() + 8);
  for (size_t i = 0; i < format.size();) {
    bool replaced = false;
    if (format[i] == '{') {
      for (const auto& [key, value] : values) {
        if (format.compare(i, std::char_traits<char>::length(key), key) == 0) {
          out += value;
          i += std::char_traits<char>::length(key);
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += format[i++];
  }
  return out;
}

void ResultSummaryLabel::Start() {
  if (!text) text = GetComponent<qr::Text>();
  qr::Text* t = text.Get();
  if (!t) return;
  static const std::vector<int32_t> kNone;
  const GInstance* game = GInstance::Get(engine());
  // A format that is a key of the text table reads its text from there.
  t->SetText(Format(LocalizationDatabase::Get(engine(), format), game ? game->IdeasFinished : kNone));
}

}  // namespace quill
