#include "results/ScoreText.h"

#include <cmath>

#include "services/LocalizationDatabase.h"

namespace quill {

std::string GroupDigits(int64_t value, std::string_view separator) {
  const bool negative = value < 0;
  // Through unsigned, so the smallest int64 has a magnitude too.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 * separator.size() + 1);
  if (negative) out += '-';
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

std::string FormatScore(qr::Engine& engine, double value) {
  if (!(value >= 1)) return "0";
  // Scores are 32-bit; anything beyond is odd data, shown at the limit rather than overflowing.
  const double capped = std::min(value, 9.2e18);
  return GroupDigits(static_cast<int64_t>(capped), LocalizationDatabase::Get(engine, "format.digitGroupSeparator", ","));
}

std::string TimeString(float seconds) {
  long long s = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0;
  std::string secs = std::to_string(s % 60);
  if (secs.size() < 2) secs.insert(secs.begin(), '0');
  return std::to_string(s / 60) + ":" + secs;
}

}  // namespace quill
