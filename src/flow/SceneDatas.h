#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quill {

// One highscore entry. Shared by reference: the level list and the highscore screens hold the same entries.
class SScoreField {
 public:
  int32_t ID = 0;
  int32_t Placing = 0;
  std::string Name;
  int32_t Score = 0;
};

// One entry of the level list, in play order. JSON keys are the member names.
struct SceneDatas {
  std::string SceneName;        // scene to load; also the level's display name
  bool SceneCompleted = false;  // authored start value; the game instance also reads it back from the settings store
  std::shared_ptr<SScoreField> lastInserted;  // cleared when the game instance starts
  std::vector<std::shared_ptr<SScoreField>> scores;
};

}  // namespace quill
