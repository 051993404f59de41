#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/audio/AudioClip.h"
#include "support/TestSupport.h"

namespace audio_test {

// A clip from a description; on errors, fails the test with them.
inline std::shared_ptr<qr::AudioClip> Synth(const std::string& json) {
  std::vector<std::string> errors;
  auto c = qr::SynthesizeAudioClipText(json, "sounds/test.json", testing_support::TestRegistry(), errors);
  for (auto& e : errors) ADD_FAILURE() << e;
  return c;
}

inline std::string Tone(float hz, float seconds, float volume = 0.8f) {
  return R"({"format":1,"wave":"sine","frequency":)" + std::to_string(hz) + R"(,"duration":)" +
         std::to_string(seconds) + R"(,"volume":)" + std::to_string(volume) + "}";
}

// Sign changes, ignoring samples within `floor` of zero so that noise around silence does not count.
template <class T>
int ZeroCrossings(const std::vector<T>& s, double floor = 0) {
  int n = 0, sign = 0;
  for (T v : s) {
    double d = static_cast<double>(v);
    if (std::abs(d) <= floor) continue;
    int now = d > 0 ? 1 : -1;
    if (sign != 0 && now != sign) ++n;
    sign = now;
  }
  return n;
}

template <class T>
double Rms(const std::vector<T>& s, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, s.size());
  if (to <= from) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * static_cast<double>(s[i]);
  return std::sqrt(sum / static_cast<double>(to - from));
}

}  // namespace audio_test
