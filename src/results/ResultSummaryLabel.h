#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Text;
}

namespace quill {

// A result-scene label that shows the totals of the level just played, read once from the game instance when it
// starts (the level controller filled them before the result scene was loaded):
//
//   {points}    the finish points of every idea added up (GInstance::IdeasFinished)
//   {finished}  how many ideas reached the goal (entries above 0)
//   {ideas}     how many ideas the level released (entries in all)
//
// Authored: "text" (the Text to write; default the Text on the own object) and "format" (default "{points}"), which
// may also be a key of the text table ("result.ideasLine"), whose text is then the format.
// Without a game instance, or opened without a level before it, every number reads 0.
class ResultSummaryLabel : public qr::Component {
 public:
  qr::Ref<qr::Text> text;
  std::string format = "{points}";

  // `format` with each placeholder replaced; unknown braces are left as written.
  static std::string Format(const std::string& format, const std::vector<int32_t>& ideasFinished);

  void Start() override;
};

}  // namespace quill
