#pragma once

#include <cstdint>
#include <vector>

#include "flow/SelectableSortingLayer.h"
#include "runtime/Assets.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"
#include "runtime/Sprite.h"
#include "runtime/Template.h"

namespace quill {

// Index into a level's tool table: HUD tool button i, LevelData::placeables[i] and value i are the same tool.
// NetworkTool is always the connection tool; what sits at the other indices is authored per level.
enum class EToolIndex : int32_t { ResearchTool = 0, DevelopTool = 1, NetworkTool = 2, AdvertiseTool = 3 };

// What the player is doing in build mode. BM_Remove selects placed tools for removal; BM_ToolPlace2 is set while
// the connection tool is dragged; BM_None whenever build mode ends.
enum class EBuildMode : int32_t {
  BM_None = -2,
  BM_Remove = -1,
  BM_ToolPlace0 = 0,
  BM_ToolPlace1 = 1,
  BM_ToolPlace2 = 2,
  BM_ToolPlace3 = 3,
};

// One entry of the tool table.
struct SPlaceableTool {
  qr::TemplateRef prefab;  // none: the tool cannot be placed
  qr::Asset<qr::Sprite> uiSpriteEnabled;
  qr::Asset<qr::Sprite> uiSpriteDisabled;
  bool enabledOnStart = false;
  int32_t startAmmount = 0;
  // Set at level start; placing takes one, progress steps add; removing a placed tool gives nothing back.
  int32_t currentAmmount = 0;
};

struct SToolAmmount {
  EToolIndex ToolType = EToolIndex::ResearchTool;
  int32_t Ammount = 0;
};

// What one progress step unlocks. An empty record unlocks nothing.
struct SProgressBenefits {
  std::vector<qr::Ref<qr::GameObject>> ObjectsToActivate;
  std::vector<SToolAmmount> ToolAmmounts;
};

// How one idea ended, in the order the ideas ended (LevelData::ideaOutcomes): what a level's result is made of,
// play time aside. slot is the idea's spawn slot (-1 for an idea the level did not release).
struct IdeaOutcome {
  int32_t slot = -1;
  bool finished = false;  // reached the goal; otherwise died
  int32_t points = 0;     // finish points
  bool operator==(const IdeaOutcome&) const = default;
};

// The optional explanation shown once when a level is done.
struct LevelDoneInfoScreenData {
  qr::TemplateRef infoScreenPrefab;  // none disables it
  std::vector<qr::Ref<qr::GameObject>> objectsToHighlight;
  qr::Ref<qr::GameObject> mainHighlight;
  SelectableSortingLayer normalLayer = SelectableSortingLayer::Default;
  SelectableSortingLayer highlightLayer = SelectableSortingLayer::GameInfoLayer;
};

}  // namespace quill
