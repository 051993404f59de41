#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/Input.h"

namespace qr {

// Scripted input: a versioned text file, one item a line (docs/replay-format.md):
//
//   quillory-replay 1
//   screen 1280 720
//   seed 7
//   scene Level01
//   12 down 640 360        frame, event, pointer position in screen pixels (origin top left)
//   14 up 640 360
//   15 move 700 360
//   16 down world 2.5 -3.5 a world point, turned into pixels through the main camera when it is delivered
//   20 keydown Escape      SDL key names
//   22 text Ada%20L        typed text, spaces and '%' as %XX (also "clipboard TEXT", before a paste key)
//   23 wheel 0 -1          the mouse wheel, in notches
//   dt 30 0.0167           real length of frame 30 in seconds (window recordings; headless frames are 0.02)
//   end 400                the run lasts until this frame
//
// Lines starting with # are comments.
struct Replay {
  // The largest screen side a run takes, from a replay's "screen" line or --size: a picture of 16384 x 16384
  // pixels is already a gigabyte.
  static constexpr int kMaxScreenSide = 16384;
  // The longest real frame a "dt" line may give, in seconds.
  static constexpr double kMaxFrameSeconds = 60;

  int version = 1;
  int screenWidth = 1280, screenHeight = 720;
  uint64_t seed = 0;  // 0 = the project's seed
  std::string scene;
  std::vector<InputEvent> events;
  std::map<long long, double> frameDeltas;
  long long endFrame = -1;

  // False with one error line per problem ("<file>:<line>: <reason>").
  static bool Parse(const std::string& text, const std::string& fileName, Replay& out, std::vector<std::string>& errors);
  static bool Load(const std::string& file, Replay& out, std::vector<std::string>& errors);
  std::string Serialize() const;
  // Writes the file and checks that all of it reached the disk; false with the reason otherwise.
  bool Save(const std::string& file, std::string& error) const;
  bool Save(const std::string& file) const;
};

}  // namespace qr
