// Feeds arbitrary bytes to the replay reader. A replay that reads must write out as text that reads back as the same
// replay (that is how --record keeps a run), and its events go through an input queue.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "FuzzSupport.h"
#include "runtime/Input.h"
#include "runtime/Replay.h"

namespace {

bool SameEvents(const qr::Replay& a, const qr::Replay& b) {
  if (a.events.size() != b.events.size()) return false;
  for (size_t i = 0; i < a.events.size(); ++i) {
    const qr::InputEvent& x = a.events[i];
    const qr::InputEvent& y = b.events[i];
    if (x.type != y.type || x.frame != y.frame || x.button != y.button || x.key != y.key ||
        x.position.x != y.position.x || x.position.y != y.position.y)
      return false;
  }
  return true;
}

// Frame lengths are written with nine digits: a window recording's whole microseconds come back exact, any double
// comes back within that precision.
bool SameDeltas(const qr::Replay& a, const qr::Replay& b) {
  if (a.frameDeltas.size() != b.frameDeltas.size()) return false;
  for (auto ia = a.frameDeltas.begin(), ib = b.frameDeltas.begin(); ia != a.frameDeltas.end(); ++ia, ++ib)
    if (ia->first != ib->first || std::abs(ia->second - ib->second) > 1e-8 * ia->second) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qr::Replay replay;
  std::vector<std::string> errors;
  if (!qr::Replay::Parse(std::string(fuzz_support::Text(data, size)), "fuzz.replay", replay, errors)) return 0;
  qr::Replay again;
  std::vector<std::string> againErrors;
  if (!qr::Replay::Parse(replay.Serialize(), "fuzz.replay", again, againErrors)) __builtin_trap();
  if (again.screenWidth != replay.screenWidth || again.screenHeight != replay.screenHeight ||
      again.seed != replay.seed || again.scene != replay.scene || again.endFrame != replay.endFrame ||
      !SameEvents(replay, again) || !SameDeltas(replay, again))
    __builtin_trap();
  qr::InputQueue queue;
  for (const qr::InputEvent& e : replay.events) queue.Push(e);
  // Taken a frame at a time, with gaps growing the way a long run's do, until nothing is left.
  size_t taken = 0;
  for (long long frame = 0; !queue.empty();
       frame = frame > std::numeric_limits<long long>::max() / 2 ? std::numeric_limits<long long>::max() : frame + 1 + frame / 2)
    taken += queue.Take(frame).size();
  if (taken != replay.events.size()) __builtin_trap();
  return 0;
}
