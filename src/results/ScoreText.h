#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qr {
class Engine;
}

namespace quill {

// How the result and highscore screens write numbers and times.
//
// A score groups its digits by thousands with the game's own separator, the text table's
// "format.digitGroupSeparator" ("," when the table has none): never the machine's locale, so a run shows and
// reports the same everywhere. Below 1 it is "0"; fractions are cut off.
std::string FormatScore(qr::Engine& engine, double value);
std::string GroupDigits(int64_t value, std::string_view separator);

// A time in seconds as minutes and seconds: whole seconds, then "m:ss" with the minutes as they come (212.4 s is
// "3:32", 59.9 s "0:59", 3600 s "60:00"). Negative times read as 0.
std::string TimeString(float seconds);

}  // namespace quill
