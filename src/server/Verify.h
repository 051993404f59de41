#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quill {

// What the server's copy of the game says about itself: its version text (as the menus show it, and as a client
// sends it with every score) and its levels in play order. Read once at start-up by booting the first scene.
struct GameFacts {
  std::string version;
  std::vector<std::string> levels;
};

struct VerifyConfig {
  std::filesystem::path dataDir;
  std::vector<std::filesystem::path> resourceFolders;
  // The most frames a replay may run before its level must have handed over to its result. Frames, not seconds:
  // whether a replay passes never depends on how fast the machine is.
  long long frameLimit = 60000;
};

// The outcome of playing a replay: either the level's result (`code` empty, `score` the result screen's score) or
// why there is none, as one of the stable codes below and a sentence for people.
//
//   malformed_replay   the text is not a replay (the parser's first error is the message)
//   wrong_level        the replay starts another scene than the level it is sent for
//   level_unfinished   the level had not handed over to its result within the frame limit
//   no_idea_finished   the level ended with no idea in the goal (the game posts no score then)
//   level_broken       the server's own data did not load (an operator's problem, not the player's)
struct Verdict {
  std::string code;
  std::string message;
  int32_t score = 0;
  long long frames = 0;
  bool ok() const { return code.empty(); }
};

GameFacts ReadGameFacts(const VerifyConfig& config, std::string& error);

// Plays `replayText` headless on `level` of the configured data, in a fresh engine of its own with its settings in
// memory, from the first scene's boot as the game does, and reads the level's result from the game instance.
// The same text always gives the same verdict. Not safe to call from two threads at once: the runtime keeps its
// current engine and its log sinks process-wide (the server runs one verification per worker process).
// `skipTutorials`: the player had skipped a tutorial earlier in the same run of the game, so the level opens without
// it (the game keeps that for the length of a run only).
Verdict VerifyReplay(const VerifyConfig& config, const std::string& level, const std::string& replayText,
                     bool skipTutorials = false);

}  // namespace quill
